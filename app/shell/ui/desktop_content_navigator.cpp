#include "app/shell/ui/desktop_content_navigator.hpp"


#include "app/ui_kit/curva.hpp"
#include "app/shell/ui/desktop_page_route.hpp"

namespace narvo::shell {

core::Task<std::any> DesktopContentNavigator::pushPage(PaginaPtr page) {
  ui_kit::PageOptions options;
  options.transicao = ui_kit::PageTransition::nenhuma;  // the route animates itself
  options.duracaoDeEntradaMs = kEntradaDaPaginaMs;
  // The reverse of the route's own rise, as far as the stack goes: it slides the page down off the
  // section for 220 ms (its whole height, on the stack's own ease-out curve, without a fade).
  options.transicaoDeSaida = ui_kit::PageTransition::deslizarParaBaixo;
  options.duracaoDeSaidaMs = kSaidaDaPaginaMs;
  options.argumentos = page;
  auto route = rotaDePaginaDesktop(page, navegador_);
  return navegador_.abrirPagina(page->chave, std::move(route), std::move(options));
}

}  // namespace narvo::shell
