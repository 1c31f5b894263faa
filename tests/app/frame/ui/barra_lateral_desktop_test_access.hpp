#pragma once
// What the tests read of BarraLateralDesktop: test support, outside the product class.
#include "app/frame/ui/barra_lateral_desktop.hpp"

namespace narvo::frame::test {

struct BarraLateralDesktopTestAccess {
  static bool expanded(const BarraLateralDesktop& t) { return t.expandida_; }
};

}  // namespace narvo::frame::test
