#include "app/frame/startup_flow_state.hpp"

#include <utility>

#include "app/core/async/main_thread.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::frame {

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

}  // namespace narvo::frame
