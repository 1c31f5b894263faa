#pragma once
// What the tests read of CampoDeTextoDesktop: test support, outside the product class.
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"

namespace narvo::ui_kit::test {

struct CampoDeTextoDesktopTestAccess {
  static BotaoDeIconeDesktop* clearButton(CampoDeTextoDesktop& t) { return t.limpar_; }
  static BotaoDeIconeDesktop* revealButton(CampoDeTextoDesktop& t) { return t.revelar_; }
  static bool errorLineVisible(const CampoDeTextoDesktop& t) { return t.erro_.get_visible(); }
};

}  // namespace narvo::ui_kit::test
