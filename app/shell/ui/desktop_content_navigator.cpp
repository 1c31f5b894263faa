#include "app/shell/ui/desktop_content_navigator.hpp"

#include "app/shell/ui/desktop_page_route.hpp"

namespace narvo::shell {

core::Task<std::any> DesktopContentNavigator::pushPage(PaginaPtr page) {
  ui_kit::PageOptions options;
  options.transition = ui_kit::PageTransition::none;  // the route animates itself
  options.enterDurationMs = kEntradaDaPaginaMs;
  // The mirror of the route's rise: it fades out over the section while sliding back down.
  options.exitTransition = ui_kit::PageTransition::fadeAndSlideDown;
  options.exitDurationMs = kSaidaDaPaginaMs;
  options.exitCurve = kCurvaDeSaidaDaPagina;
  options.exitSlide = kDeslocamentoDaPagina;
  options.arguments = page;
  auto route = rotaDePaginaDesktop(page, navegador_);
  return navegador_.openPage(page->chave, std::move(route), std::move(options));
}

}  // namespace narvo::shell
