#include "app/frame/fluxo_de_inicio.hpp"

#include "app/catalogue_data/preload_progress.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::frame {

namespace {
l10n::AppLocalizationsPtr mensagensDe(const l10n::AppLocalizationsPtr& dadas) {
  return dadas ? dadas : l10n::currentLocalizations();
}
}  // namespace

std::optional<catalogue::XtreamAccount> escolherConta(const std::vector<catalogue::XtreamAccount>& contas,
                                                      const std::optional<std::string>& ultima,
                                                      catalogue::DateTime agora) {
  auto utilizavel = [&](const catalogue::XtreamAccount& c) { return !c.isExpired() && !c.isPastExpiration(agora); };
  if (ultima)
    for (const auto& c : contas)
      if (c.id() == *ultima && utilizavel(c)) return c;
  if (contas.size() == 1 && utilizavel(contas.front())) return contas.front();
  return std::nullopt;
}

std::string textoDaFalhaParaAviso(const std::exception_ptr& erro) {
  return core::shownErrorText(erro, "FluxoDeInicio");
}

// ---- the flow ----

StartupFlowState::StartupFlowState(StartupFlowDependencies deps) : deps_(std::move(deps)) {
  if (deps_.provedor) ouvinte_ = deps_.provedor->addListener([this] { verificarContaVencida(); });
}

StartupFlowState::~StartupFlowState() {
  if (deps_.provedor) deps_.provedor->removeListener(ouvinte_);
}

catalogue::DateTime StartupFlowState::agora() const {
  return deps_.agora ? deps_.agora() : std::chrono::system_clock::now();
}

std::string StartupFlowState::chaveDaVista() const {
  switch (fase_) {
    case FaseDoFluxo::decidindo:
      return "decidindo";
    case FaseDoFluxo::perfis:
      return "perfis";
    case FaseDoFluxo::adicionando:
      return "adicionando";
    case FaseDoFluxo::carregando:
      return "carregando_" + (contaEscolhida_ ? contaEscolhida_->id() : std::string());
    case FaseDoFluxo::pronto:
      return "pronta";
  }
  return "";
}

void StartupFlowState::mudar(FaseDoFluxo fase) {
  fase_ = fase;
  if (aoMudarDeFase) aoMudarDeFase();
}

core::Task<void> StartupFlowState::decidirConta() {
  core::LifetimeToken vivo = vivo_.token();
  std::optional<catalogue::XtreamAccount> escolhida;
  bool cache = false;
  try {
    std::optional<std::string> ultima;
    if (deps_.ultimaConta) ultima = co_await deps_.ultimaConta();
    if (!vivo) co_return;
    if (deps_.provedor) escolhida = escolherConta(deps_.provedor->accounts(), ultima, agora());
    if (escolhida && deps_.temCatalogoEmCache) cache = co_await deps_.temCatalogoEmCache(escolhida->id());
  } catch (...) {
    escolhida.reset();
    cache = false;
  }
  if (!vivo) co_return;
  contaEscolhida_ = escolhida;
  temCache_ = cache;
  mudar(escolhida ? FaseDoFluxo::carregando : FaseDoFluxo::perfis);
}

core::Task<void> StartupFlowState::conferirCache(catalogue::XtreamAccount conta) {
  core::LifetimeToken vivo = vivo_.token();
  bool cache = false;
  try {
    if (deps_.temCatalogoEmCache) cache = co_await deps_.temCatalogoEmCache(conta.id());
  } catch (...) {
    cache = false;
  }
  if (!vivo) co_return;
  contaEscolhida_ = std::move(conta);
  temCache_ = cache;
  mudar(FaseDoFluxo::carregando);
}

void StartupFlowState::voltarAosPerfis() {
  if (deps_.irParaOInicio) deps_.irParaOInicio();
  mudar(FaseDoFluxo::perfis);
}

void StartupFlowState::verificarContaVencida() {
  if (fase_ != FaseDoFluxo::pronto || !deps_.provedor) return;
  if (!catalogue::isActiveAccountExpired(deps_.provedor->activeAccount(), agora())) {
    vencidaAvisada_ = false;
    return;
  }
  if (vencidaAvisada_) return;
  vencidaAvisada_ = true;
  auto trabalho = [this, vivo = vivo_.token()] {
    if (!vivo) return;
    voltarAosPerfis();
    auto m = mensagensDe(deps_.mensagens);
    if (deps_.avisarErro)
      deps_.avisarErro(l10n::localizedOr(m, &l10n::GeneratedMessages::accountExpiredRenew, "A sua conta expirou. Renove a assinatura."), "event_busy_rounded");
  };
  if (deps_.depoisDoQuadro) deps_.depoisDoQuadro(std::move(trabalho));
  else core::postToMainLoop(std::move(trabalho));
}

void StartupFlowState::adicionar() { mudar(FaseDoFluxo::adicionando); }

void StartupFlowState::contaSalva() {
  const catalogue::XtreamAccount* ativa = deps_.provedor ? deps_.provedor->activeAccount() : nullptr;
  if (ativa) core::detach(conferirCache(*ativa), "FluxoDeInicio.conferirCache");
  else mudar(FaseDoFluxo::perfis);
}

void StartupFlowState::adicaoCancelada() { mudar(FaseDoFluxo::perfis); }

void StartupFlowState::carregamentoConcluido() { mudar(FaseDoFluxo::pronto); }

void StartupFlowState::carregamentoFalhou(std::exception_ptr erro) {
  const std::string texto = textoDaFalhaParaAviso(erro);
  mudar(FaseDoFluxo::perfis);
  auto m = mensagensDe(deps_.mensagens);
  if (deps_.avisarErro) deps_.avisarErro(l10n::localizedOr(m, [&](const l10n::AppLocalizations& set) { return set.genericError(texto); }, "Erro: " + texto), "");
}

void StartupFlowState::carregamentoCancelado() { mudar(FaseDoFluxo::perfis); }

// ---- the loading screen ----

LoadingScreenState::LoadingScreenState(LoadingDependencies deps, catalogue::XtreamAccount conta,
                                                       bool temCache, LoadingActions acoes)
    : deps_(std::move(deps)),
      conta_(std::move(conta)),
      temCache_(temCache),
      acoes_(std::move(acoes)),
      exibido_(preloader().progress().value()),
      temporizadorDeExibicao_(deps_.relogio ? *deps_.relogio : core::defaultClock()),
      temporizadorDeConclusao_(deps_.relogio ? *deps_.relogio : core::defaultClock()),
      temporizadorDoLimite_(deps_.relogio ? *deps_.relogio : core::defaultClock()) {
  ouvinte_ = preloader().progress().addListener([this] { aoProgresso(); });
}

LoadingScreenState::~LoadingScreenState() {
  preloader().progress().removeListener(ouvinte_);
  temporizadorDeExibicao_.cancel();
  temporizadorDeConclusao_.cancel();
  temporizadorDoLimite_.cancel();
}

catalogue_data::ContentPreloader& LoadingScreenState::preloader() const {
  return deps_.preloader ? *deps_.preloader : catalogue_data::ContentPreloader::instance();
}

core::Task<void> LoadingScreenState::iniciarCarregamento() {
  core::LifetimeToken vivo = vivo_.token();
  const std::uint64_t tentativa = ++tentativa_;
  auto atual = [this, vivo, tentativa] { return vivo && tentativa == tentativa_ && !esgotado_; };
  comecou_ = false;
  armarLimite(kLimiteAteOPrimeiroPasso);
  const std::string id = conta_.id();
  std::exception_ptr falha;
  try {
    if (!deps_.provedor) throw std::runtime_error("No provider");
    if (temCache_) {
      deps_.provedor->setActiveAccount(id);
      const catalogue::XtreamAccount* ativa = deps_.provedor->activeAccount();
      if (!ativa || ativa->id() != id) throw core::Exception("A lista não existe mais");
    } else {
      co_await deps_.provedor->switchAccount(id);
    }
    if (atual() && deps_.lembrarConta) co_await deps_.lembrarConta(id);
  } catch (...) {
    falha = std::current_exception();
  }
  if (falha) {
    if (atual() && !cancelado_) {
      temporizadorDoLimite_.cancel();
      if (acoes_.aoFalhar) acoes_.aoFalhar(falha);
    }
    co_return;
  }
  if (!atual() || cancelado_) co_return;
  auto mensagens = mensagensDe(deps_.mensagens);
  if (temCache_) {
    const bool restaurado = co_await preloader().restoreFromCache(deps_.provedor, mensagens);
    if (!atual()) co_return;
    if (restaurado) {
      preloader().progress().publish(
          {catalogue_data::kPreloadLastStep, l10n::localizedOr(mensagens, &l10n::GeneratedMessages::finalizingStatus, ""), true});
      co_return;
    }
  }
  if (!atual() || cancelado_) co_return;
  core::detach(preloader().preloadAll(deps_.provedor, mensagens), "TelaDeCarregamento.preloadAll");
}

void LoadingScreenState::aoProgresso() {
  if (cancelado_ || esgotado_) return;
  const catalogue_data::PreloadProgress& atual = preloader().progress().value();
  if (!concluido_) {
    comecou_ = true;
    armarLimite(kLimiteEntrePassos);
  }
  if (atual.done && !concluido_) {
    concluido_ = true;
    temporizadorDoLimite_.cancel();
    temporizadorDeExibicao_.cancel();
    exibido_.setValue(atual);
    temporizadorDeConclusao_.start(kPausaDaConclusao, [this, vivo = vivo_.token()] {
      if (vivo && !cancelado_ && acoes_.aoConcluir) acoes_.aoConcluir();
    });
    return;
  }
  if (concluido_ || temporizadorDeExibicao_.isActive()) return;
  temporizadorDeExibicao_.start(kIntervaloDoProgresso, [this, vivo = vivo_.token()] {
    if (vivo && !concluido_) exibido_.setValue(preloader().progress().value());
  });
}

void LoadingScreenState::armarLimite(core::Duration limite) {
  temporizadorDoLimite_.start(limite, [this, vivo = vivo_.token()] {
    if (!vivo || concluido_ || cancelado_ || esgotado_) return;
    core::Logger::warning(std::string("o carregamento nao deu sinal de vida ") +
                              (comecou_ ? "entre dois passos" : "antes do primeiro passo"),
                          "TelaDeCarregamento");
    esgotado_ = true;
    preloader().cancelRunning();
    if (aoMudarEsgotado) aoMudarEsgotado();
  });
}

void LoadingScreenState::tentarDeNovo() {
  if (!esgotado_ || cancelado_) return;
  esgotado_ = false;
  exibido_.setValue({});
  if (aoMudarEsgotado) aoMudarEsgotado();
  core::detach(iniciarCarregamento(), "TelaDeCarregamento.tentarDeNovo");
}

void LoadingScreenState::pular() {
  cancelado_ = true;
  temporizadorDoLimite_.cancel();
  preloader().cancelRunning();
  if (acoes_.aoCancelar) acoes_.aoCancelar();
}

}  // namespace narvo::frame
