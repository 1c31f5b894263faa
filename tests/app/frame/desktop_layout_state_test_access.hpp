#pragma once
// What the tests read of DesktopLayoutState: test support, outside the product class.
#include "app/frame/desktop_layout_state.hpp"

namespace narvo::frame::test {

struct DesktopLayoutStateTestAccess {
  // How many rebuilds were started.
  static int rebuilds(const DesktopLayoutState& t) { return t.rebuilds_; }
  static bool rebuildPending(const DesktopLayoutState& t) { return t.temporizadorDoIndice_.isActive(); }
  static bool guidePending(const DesktopLayoutState& t) { return t.temporizadorDoGuia_.isActive(); }
  static const std::optional<OrdensDasCategorias>& ordensAplicadas(const DesktopLayoutState& t) { return t.ordensAplicadas_; }
};

}  // namespace narvo::frame::test
