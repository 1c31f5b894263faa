#include "app/shell/ui/desktop_content_navigator.hpp"


#include "app/ui_kit/curva.hpp"
#include "app/shell/ui/desktop_page_route.hpp"

namespace narvo::shell {

core::Task<std::any> DesktopContentNavigator::pushPage(PaginaPtr page) {
  ui_kit::PageOptions options;
  options.transition = ui_kit::PageTransition::none;  // the route animates itself
  options.enterDurationMs = kEntradaDaPaginaMs;
  // The reverse of the route's own rise, as far as the stack goes: it slides the page down off the
  // section for 220 ms (its whole height, on the stack's own ease-out curve, without a fade).
  options.exitTransition = ui_kit::PageTransition::slideDown;
  options.exitDurationMs = kSaidaDaPaginaMs;
  options.arguments = page;
  auto route = rotaDePaginaDesktop(page, navegador_);
  return navegador_.openPage(page->chave, std::move(route), std::move(options));
}

}  // namespace narvo::shell
