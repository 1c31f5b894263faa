#pragma once
// What the tests read of BarraDeProgressoDesktop: test support, outside the product class.
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"

namespace narvo::ui_kit::test {

struct BarraDeProgressoDesktopTestAccess {
  static std::string shownPercentText(const BarraDeProgressoDesktop& t) { return t.porcentagem_.get_visible() ? t.porcentagem_.get_text() : ""; }
};

}  // namespace narvo::ui_kit::test
