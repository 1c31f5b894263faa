#include "app/shell/ui/desktop_content_navigator.hpp"


#include "app/ui_kit/curva.hpp"
#include "app/shell/ui/desktop_page_route.hpp"

namespace narvo::shell {

core::Task<std::any> DesktopContentNavigator::empurrarPagina(PaginaPtr pagina) {
  ui_kit::PageOptions opcoes;
  opcoes.transition = ui_kit::PageTransition::none;  // the route animates itself
  opcoes.enterDurationMs = kEntradaDaPaginaMs;
  // The reverse of the route's own rise, as far as the stack goes: it slides the page down off the
  // section for 220 ms (its whole height, on the stack's own ease-out curve, without a fade).
  opcoes.exitTransition = ui_kit::PageTransition::slideDown;
  opcoes.exitDurationMs = kSaidaDaPaginaMs;
  opcoes.arguments = pagina;
  auto rota = rotaDePaginaDesktop(pagina, navegador_);
  return navegador_.openPage(pagina->chave, std::move(rota), std::move(opcoes));
}

}  // namespace narvo::shell
