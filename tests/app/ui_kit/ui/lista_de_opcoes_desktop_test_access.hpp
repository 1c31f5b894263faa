#pragma once
// What the tests read of ListaDeOpcoesDesktop: test support, outside the product class.
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"

namespace narvo::ui_kit::test {

struct ListaDeOpcoesDesktopTestAccess {
  static int highlighted(const ListaDeOpcoesDesktop& t) { return t.destaque_; }
};

}  // namespace narvo::ui_kit::test
