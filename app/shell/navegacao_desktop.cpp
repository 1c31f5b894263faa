/*
 * Keeps the section shown and the pages over it as one history that can be walked back and
 * forward. Page requests go to the content navigator, and its observer reports each push and pop
 * back through the scheduler, so paginasAbertas_ changes only after the frame, except in
 * fecharPaginas, which empties it at once. Section changes are made here directly. A step back
 * tries the interceptor, then the pages, then the sections; a step forward tries the pages, then
 * the sections.
 */
#include "app/shell/navegacao_desktop.hpp"

#include "app/shell/itens_da_barra_lateral.hpp"

#include <algorithm>

#include "app/core/async/main_thread.hpp"
#include "app/shell/page_navigator.hpp"
#include "app/shell/pagina_desktop.hpp"

namespace narvo::shell {

std::string_view name(SecaoDesktop value) { return itemDaSecao(value).chave; }

std::string toString(SecaoDesktop value) { return "SecaoDesktop." + std::string(name(value)); }

NavegacaoDesktop::NavegacaoDesktop(FrameScheduler agendador) : agendador_(std::move(agendador)) {}

NavegacaoDesktop::~NavegacaoDesktop() { vida_.revoke(); }

// The observer's callbacks capture a raw pointer to this object, so the token check is what keeps
// a late one from touching it after the destructor has revoked vida_.
void NavegacaoDesktop::agendar(std::function<void()> trabalho) {
  // A record that runs after this object is gone does nothing.
  auto executar = [vivo = vida_.token(), trabalho = std::move(trabalho)] {
    if (vivo) trabalho();
  };
  if (agendador_) {
    agendador_(std::move(executar));
  } else {
    core::postToMainLoop(std::move(executar));
  }
}

void NavegacaoDesktop::registrarEmpilhada(const PaginaPtr& pagina) {
  paginasAbertas_.push_back(pagina);
  notifyListeners();
}

void NavegacaoDesktop::registrarSaida(const PaginaPtr& pagina, bool podeAvancar) {
  auto aberta = std::find(paginasAbertas_.begin(), paginasAbertas_.end(), pagina);
  if (aberta != paginasAbertas_.end()) paginasAbertas_.erase(aberta);
  // Pages closed by fecharPaginas have already left paginasAbertas_ when their report arrives. The
  // discard mark tells them from a normal pop and keeps them out of the forward list; it is used
  // up here, so the same record can be opened again later. The raw pointers are only compared.
  auto descartada = std::find(paginasDescartadas_.begin(), paginasDescartadas_.end(), pagina.get());
  bool eraDescartada = descartada != paginasDescartadas_.end();
  if (eraDescartada) paginasDescartadas_.erase(descartada);
  if (podeAvancar && !eraDescartada) paginasParaAvancar_.push_back(pagina);
  notifyListeners();
}

core::Task<std::any> NavegacaoDesktop::abrirPagina(PaginaPtr pagina) {
  paginasParaAvancar_.clear();
  return empilharPagina(std::move(pagina));
}

core::Task<std::any> NavegacaoDesktop::empilharPagina(PaginaPtr pagina) {
  auto* navegador = estadoDoNavegador();
  if (!navegador || !pagina) return core::Task<std::any>::fromValue(std::any{});
  // Only the top page counts: "filme:7" over "filme:7" is dropped, while "filme:7", "serie:2",
  // "filme:7" stacks three pages.
  if (!paginasAbertas_.empty() && paginasAbertas_.back()->chave == pagina->chave)
    return core::Task<std::any>::fromValue(std::any{});
  return navegador->pushPage(std::move(pagina));
}

bool NavegacaoDesktop::voltar() {
  if (interceptadorDeVolta_) {
    // The handler runs from a copy because it may replace or withdraw the interceptor while
    // running. If the generation is 4 before the call and 5 after it, a new handler was registered
    // and must survive; if it is still 4, the used one is cleared.
    auto geracao = geracaoDoInterceptador_;
    auto handler = interceptadorDeVolta_;
    handler();
    // The handler may have registered a new one, which stays.
    if (geracao == geracaoDoInterceptador_) {
      interceptadorDeVolta_ = nullptr;
      donoDoInterceptador_ = nullptr;
    }
    notifyListeners();
    return true;
  }
  if (auto* navegador = estadoDoNavegador(); navegador && !paginasAbertas_.empty()) {
    // No notification here: registrarSaida sends it once the pop is recorded, and also puts the
    // page on the forward list.
    navegador->pop();
    return true;
  }
  if (historicoDeVolta_.empty()) return false;
  historicoDeAvanco_.push_back(secao_);
  secao_ = historicoDeVolta_.back();
  historicoDeVolta_.pop_back();
  notifyListeners();
  return true;
}

bool NavegacaoDesktop::avancar() {
  if (!paginasParaAvancar_.empty()) {
    auto pagina = paginasParaAvancar_.back();
    paginasParaAvancar_.pop_back();
    // Calls empilharPagina rather than abrirPagina, which would clear the forward pages still
    // waiting.
    core::detach(empilharPagina(std::move(pagina)), "NavegacaoDesktop.avancar");
    return true;
  }
  if (historicoDeAvanco_.empty()) return false;
  historicoDeVolta_.push_back(secao_);
  secao_ = historicoDeAvanco_.back();
  historicoDeAvanco_.pop_back();
  notifyListeners();
  return true;
}

void NavegacaoDesktop::selecionarSecao(SecaoDesktop secao) {
  if (secao == secao_ && paginasAbertas_.empty()) return;
  // Must come before the section changes and also runs when the section stays the same, so
  // choosing the current section returns to its root.
  fecharPaginas();
  if (secao != secao_) {
    historicoDeVolta_.push_back(secao_);
    // The 41st entry pushes out the oldest, so at most 40 sections remain after a selection.
    if (historicoDeVolta_.size() > kLimiteDoHistorico) historicoDeVolta_.erase(historicoDeVolta_.begin());
    secao_ = secao;
    historicoDeAvanco_.clear();
    paginasParaAvancar_.clear();
  }
  notifyListeners();
}

void NavegacaoDesktop::fecharPaginas() {
  if (auto* navegador = estadoDoNavegador()) {
    // Marks the pages before popping, since the reports of their exit come later and look like
    // ordinary pops.
    for (auto& p : paginasAbertas_) paginasDescartadas_.push_back(p.get());
    navegador->popToFirst();
  }
  paginasAbertas_.clear();
}

void NavegacaoDesktop::focarSecao(SecaoDesktop secao, std::string alvo) {
  // Set before the selection so that listeners woken by it find the request. It is also set when
  // selecionarSecao returns early because the section is already showing with no pages.
  focoPendente.setValue(PendingFocus{secao, std::move(alvo)});
  selecionarSecao(secao);
}

void NavegacaoDesktop::abrirConfiguracoesDaConta() {
  abaDeConfiguracoes.setValue(AbaDeConfiguracoes::conta);
  selecionarSecao(SecaoDesktop::configuracoes);
}

void NavegacaoDesktop::aoTrocarDeConta() {
  abaDeConfiguracoes.setValue(AbaDeConfiguracoes::conta);
  selecionarSecao(SecaoDesktop::inicio);
}

std::optional<core::Task<void>> NavegacaoDesktop::abrirBusca() {
  if (!hospedeDaBusca) return std::nullopt;
  return hospedeDaBusca();
}

void NavegacaoDesktop::registrarInterceptador(const void* dono, std::function<void()> handler) {
  // A new handler replaces the current one whoever owns it. An empty one withdraws only the
  // caller's own, so a screen closing late cannot remove its successor's.
  if (handler) {
    donoDoInterceptador_ = dono;
    interceptadorDeVolta_ = std::move(handler);
    ++geracaoDoInterceptador_;
    notifyListeners();
    return;
  }
  if (dono != donoDoInterceptador_ || !interceptadorDeVolta_) return;
  donoDoInterceptador_ = nullptr;
  interceptadorDeVolta_ = nullptr;
  notifyListeners();
}

void NavegacaoDesktop::soltarInterceptador(const void* dono) {
  if (dono != donoDoInterceptador_ || !interceptadorDeVolta_) return;
  donoDoInterceptador_ = nullptr;
  interceptadorDeVolta_ = nullptr;
}

void NavegacaoDesktop::playerAbriu() {
  ++playersAbertos_;
  notifyListeners();
}

void NavegacaoDesktop::playerFechou() {
  if (playersAbertos_ > 0) --playersAbertos_;
  notifyListeners();
}

void NavegacaoDesktop::reiniciar() {
  fecharPaginas();
  interceptadorDeVolta_ = nullptr;
  donoDoInterceptador_ = nullptr;
  secao_ = SecaoDesktop::inicio;
  historicoDeVolta_.clear();
  historicoDeAvanco_.clear();
  paginasParaAvancar_.clear();
  canalParaTocar.setValue(std::nullopt);
  buscaPendente.setValue(std::nullopt);
  focoPendente.setValue(std::nullopt);
  abaDeConfiguracoes.setValue(AbaDeConfiguracoes::conta);
  notifyListeners();
}

namespace {
PaginaPtr paginaDosArgumentos(const std::any& argumentos) {
  // The pointer form of any_cast gives null instead of throwing when the argument is empty, as for
  // the section root, or holds another type; the callers then ignore the route.
  if (auto* p = std::any_cast<PaginaPtr>(&argumentos)) return *p;
  return nullptr;
}
}  // namespace

void ObservadorDaNavegacaoDesktop::routePushed(const std::any& argumentos) {
  auto pagina = paginaDosArgumentos(argumentos);
  if (!pagina) return;
  navegacao_.agendar([n = &navegacao_, pagina] { n->registrarEmpilhada(pagina); });
}

void ObservadorDaNavegacaoDesktop::routePopped(const std::any& argumentos) {
  auto pagina = paginaDosArgumentos(argumentos);
  if (!pagina) return;
  navegacao_.agendar([n = &navegacao_, pagina] { n->registrarSaida(pagina, true); });
}

void ObservadorDaNavegacaoDesktop::routeRemoved(const std::any& argumentos) {
  auto pagina = paginaDosArgumentos(argumentos);
  if (!pagina) return;
  navegacao_.agendar([n = &navegacao_, pagina] { n->registrarSaida(pagina, false); });
}

}  // namespace narvo::shell
