#pragma once
// What the tests read of BarraSuperiorDesktop: test support, outside the product class.
#include "app/frame/ui/barra_superior_desktop.hpp"

namespace narvo::frame::test {

struct BarraSuperiorDesktopTestAccess {
  static ui_kit::BotaoDeIconeDesktop& sidebarButton(BarraSuperiorDesktop& t) { return t.lateral_; }
  static ui_kit::BotaoDeIconeDesktop& backButton(BarraSuperiorDesktop& t) { return t.voltar_; }
};

}  // namespace narvo::frame::test
