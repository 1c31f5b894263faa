#pragma once
// What the tests read of JanelaDesktop: test support, outside the product class.
#include "app/shell/janela_desktop.hpp"

namespace narvo::shell::test {

struct JanelaDesktopTestAccess {
  static bool inicializada(const JanelaDesktop& t) { return t.inicializada_; }
  static bool maximizada(const JanelaDesktop& t) { return t.maximizada_; }
  static bool savePending(const JanelaDesktop& t) { return t.salvamento_.isActive(); }
  static const CloseGuard& closeGuard(const JanelaDesktop& t) { return t.guarda_; }
};

}  // namespace narvo::shell::test
