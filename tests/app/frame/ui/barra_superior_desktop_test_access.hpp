#pragma once
// What the tests read of BarraSuperiorDesktop: test support, outside the product class.
#include "app/frame/ui/barra_superior_desktop.hpp"

namespace narvo::frame::test {

struct BarraSuperiorDesktopTestAccess {
  static ui_kit::BotaoDeIconeDesktop& sidebarButton(BarraSuperiorDesktop& t) { return t.lateral_; }
};

}  // namespace narvo::frame::test
