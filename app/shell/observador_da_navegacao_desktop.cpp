/*
 * Turns the navigator's route reports into deferred records on the navigation state, ignoring
 * routes that carry no page.
 */
#include "app/shell/observador_da_navegacao_desktop.hpp"

#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/pagina_desktop.hpp"

namespace narvo::shell {

namespace {
PaginaPtr paginaDosArgumentos(const std::any& argumentos) {
  if (auto* p = std::any_cast<PaginaPtr>(&argumentos)) return *p;
  return nullptr;
}
}  // namespace

void ObservadorDaNavegacaoDesktop::rotaEmpilhada(const std::any& argumentos) {
  auto pagina = paginaDosArgumentos(argumentos);
  if (!pagina) return;
  // Capturing the shared pointer keeps the page alive until the record runs.
  navegacao_.agendar([n = &navegacao_, pagina] { n->registrarEmpilhada(pagina); });
}

void ObservadorDaNavegacaoDesktop::rotaDesempilhada(const std::any& argumentos) {
  auto pagina = paginaDosArgumentos(argumentos);
  if (!pagina) return;
  navegacao_.agendar([n = &navegacao_, pagina] { n->registrarSaida(pagina, true); });
}

void ObservadorDaNavegacaoDesktop::rotaRemovida(const std::any& argumentos) {
  auto pagina = paginaDosArgumentos(argumentos);
  if (!pagina) return;
  // A removed page passes false and so never joins the forward list, unlike a popped one, which
  // may.
  navegacao_.agendar([n = &navegacao_, pagina] { n->registrarSaida(pagina, false); });
}

}  // namespace narvo::shell
