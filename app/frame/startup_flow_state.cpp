/*
 * Moves a signed-in user from the account decision through picker, add form and loading to the
 * shell. Each move goes through setPhase, which stores the phase and then tells the view, so the
 * account and cache flag that belong to a phase must be set before it. The two coroutines ask the
 * injected sources and check a lifetime token after waiting. A provider listener watches for
 * expiry while the shell shows and leads back to the picker.
 */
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
  if (deps_.provider) listener_ = deps_.provider->addListener([this] { verificarContaVencida(); });
}

StartupFlowState::~StartupFlowState() {
  if (deps_.provider) deps_.provider->removeListener(listener_);
}

catalogue::DateTime StartupFlowState::now() const {
  return deps_.now ? deps_.now() : std::chrono::system_clock::now();
}

std::string StartupFlowState::viewKey() const {
  switch (fase_) {
    case FaseDoFluxo::decidindo:
      return "decidindo";
    case FaseDoFluxo::perfis:
      return "perfis";
    case FaseDoFluxo::adicionando:
      return "adicionando";
    case FaseDoFluxo::carregando:
      // The id is part of the key, so loading a second account counts as a different view from
      // loading the first.
      return "carregando_" + (contaEscolhida_ ? contaEscolhida_->id() : std::string());
    case FaseDoFluxo::pronto:
      return "pronta";
  }
  return "";
}

void StartupFlowState::setPhase(FaseDoFluxo phase) {
  fase_ = phase;
  if (onPhaseChanged) onPhaseChanged();
}

core::Task<void> StartupFlowState::decidirConta() {
  core::LifetimeToken alive = alive_.token();
  std::optional<catalogue::XtreamAccount> escolhida;
  bool cache = false;
  try {
    std::optional<std::string> ultima;
    if (deps_.lastAccount) ultima = co_await deps_.lastAccount();
    // Tested before deps_ is read again, as the object may have been destroyed during the wait.
    if (!alive) co_return;
    if (deps_.provider) escolhida = escolherConta(deps_.provider->accounts(), ultima, now());
    if (escolhida && deps_.temCatalogoEmCache) cache = co_await deps_.temCatalogoEmCache(escolhida->id());
  } catch (...) {
    // Any failure, even one in the cache check alone, drops the choice and leads to the picker. In
    // conferirCache the account is already chosen, so a failure there only means loading without
    // the cache.
    escolhida.reset();
    cache = false;
  }
  if (!alive) co_return;
  contaEscolhida_ = escolhida;
  temCache_ = cache;
  setPhase(escolhida ? FaseDoFluxo::carregando : FaseDoFluxo::perfis);
}

// The account is taken by value because the coroutine can outlive the call, while accountSaved
// only has a pointer from the provider.
core::Task<void> StartupFlowState::conferirCache(catalogue::XtreamAccount conta) {
  core::LifetimeToken alive = alive_.token();
  bool cache = false;
  try {
    if (deps_.temCatalogoEmCache) cache = co_await deps_.temCatalogoEmCache(conta.id());
  } catch (...) {
    cache = false;
  }
  if (!alive) co_return;
  contaEscolhida_ = std::move(conta);
  temCache_ = cache;
  setPhase(FaseDoFluxo::carregando);
}

void StartupFlowState::voltarAosPerfis() {
  if (deps_.goHome) deps_.goHome();
  setPhase(FaseDoFluxo::perfis);
}

void StartupFlowState::verificarContaVencida() {
  if (fase_ != FaseDoFluxo::pronto || !deps_.provider) return;
  if (!catalogue::isActiveAccountExpired(deps_.provider->activeAccount(), now())) {
    // Cleared once the active account no longer counts as expired, so a later expiry is announced
    // anew.
    vencidaAvisada_ = false;
    return;
  }
  if (vencidaAvisada_) return;
  // Set before the work is queued: provider notifications that arrive until it runs would
  // otherwise queue a second toast.
  vencidaAvisada_ = true;
  // A catalogue request the server refused flags the account as well: the user then reads
  // that the password is wrong, as the add form says it, not that the subscription ran out.
  const bool recusada = catalogue::loginWasRefused(*deps_.provider->activeAccount(), now());
  // recusada is captured as a value, since the active account may be another one when the work
  // runs.
  auto work = [this, alive = alive_.token(), recusada] {
    if (!alive) return;
    voltarAosPerfis();
    auto m = mensagensDe(deps_.messages);
    if (!deps_.showError) return;
    if (recusada)
      deps_.showError(l10n::localizedOr(m, &l10n::GeneratedMessages::incorrectUsernameOrPassword, "Usuário ou senha incorretos."), "");
    else
      deps_.showError(l10n::localizedOr(m, &l10n::GeneratedMessages::accountExpiredRenew, "A sua conta expirou. Renove a assinatura."), "event_busy_rounded");
  };
  if (deps_.afterFrame) deps_.afterFrame(std::move(work));
  else core::postToMainLoop(std::move(work));
}

void StartupFlowState::startAdding() { setPhase(FaseDoFluxo::adicionando); }

void StartupFlowState::accountSaved() {
  const catalogue::XtreamAccount* active = deps_.provider ? deps_.provider->activeAccount() : nullptr;
  if (active) core::detach(conferirCache(*active), "FluxoDeInicio.conferirCache");
  else setPhase(FaseDoFluxo::perfis);
}

void StartupFlowState::addingCancelled() { setPhase(FaseDoFluxo::perfis); }

void StartupFlowState::loadingDone() { setPhase(FaseDoFluxo::pronto); }

void StartupFlowState::loadingFailed(std::exception_ptr error) {
  const std::string text = textoDaFalhaParaAviso(error);
  setPhase(FaseDoFluxo::perfis);
  auto m = mensagensDe(deps_.messages);
  if (deps_.showError) deps_.showError(l10n::localizedOr(m, [&](const l10n::AppLocalizations& set) { return set.genericError(text); }, "Erro: " + text), "");
}

void StartupFlowState::loadingCancelled() { setPhase(FaseDoFluxo::perfis); }

}  // namespace narvo::frame
