/*
 * Opens the player page with a fade in and out, and pairs the navigation state's opened and closed
 * calls around it. empurrarPlayer picks the navigator and returns the page's task; openPlayer
 * awaits that task between the two calls.
 */
#include "app/playback/ui/abrir_player.hpp"

#include <stdexcept>

#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::playback {

namespace {

// Not a coroutine: a missing navigator throws from the call itself, which openPlayer makes inside
// its try.
core::Task<std::any> empurrarPlayer(ui_kit::DesktopNavigator* raiz, PlaybackRequest request) {
  if (!raiz) raiz = ui_kit::DesktopNavigator::root();
  if (!raiz) throw std::runtime_error("no root navigator to show the player on");
  ui_kit::PageOptions opcoes;
  opcoes.transition = ui_kit::PageTransition::fade;
  opcoes.enterDurationMs = kEntradaDoPlayerMs;
  opcoes.exitTransition = ui_kit::PageTransition::fade;
  opcoes.exitDurationMs = kSaidaDoPlayerMs;
  auto pagina = buildPlayerRoute(std::move(request));
  return raiz->openPage(kRotaDoPlayer, std::move(pagina), std::move(opcoes));
}

}  // namespace

core::Task<void> openPlayer(shell::NavegacaoDesktop& navegacao, PlaybackRequest request, ui_kit::DesktopNavigator* raiz) {
  // The navigation state lives for the run, so the reference outlives the page.
  navegacao.playerAbriu();
  // Holds the error until playerFechou has run, so both outcomes close the count.
  std::exception_ptr falha;
  try {
    co_await empurrarPlayer(raiz, std::move(request));
  } catch (...) {
    falha = std::current_exception();
  }
  navegacao.playerFechou();
  if (falha) std::rethrow_exception(falha);
}

}  // namespace narvo::playback
