/*
 * Activates one account, then restores its catalogue from the cache or detaches a full preload,
 * and reports success, failure or a skip through the actions. The steps come back through the
 * preloader's progress, whose listener feeds the throttled display value, the completion pause and
 * the limit timer. Each attempt takes a number, which the coroutine checks after each suspension
 * before it goes on.
 */
#include "app/frame/loading_screen_state.hpp"

#include <utility>

#include "app/core/async/main_thread.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::frame {

LoadingScreenState::LoadingScreenState(LoadingDependencies deps, catalogue::XtreamAccount conta,
                                       bool temCache, LoadingActions actions)
    : deps_(std::move(deps)),
      conta_(std::move(conta)),
      temCache_(temCache),
      actions_(std::move(actions)),
      progressoExibido_(preloader().progress().value()),
      temporizadorDeExibicao_(deps_.clock ? *deps_.clock : core::defaultClock()),
      temporizadorDeConclusao_(deps_.clock ? *deps_.clock : core::defaultClock()),
      limitTimer_(deps_.clock ? *deps_.clock : core::defaultClock()) {
  listener_ = preloader().progress().addListener([this] { aoProgresso(); });
}

LoadingScreenState::~LoadingScreenState() {
  preloader().progress().removeListener(listener_);
  temporizadorDeExibicao_.cancel();
  temporizadorDeConclusao_.cancel();
  limitTimer_.cancel();
}

catalogue_data::ContentPreloader& LoadingScreenState::preloader() const {
  return deps_.preloader ? *deps_.preloader : catalogue_data::ContentPreloader::instance();
}

core::Task<void> LoadingScreenState::iniciarCarregamento() {
  core::LifetimeToken alive = alive_.token();
  const std::uint64_t attempt = ++attempt_;
  // alive comes first because the other operands read members, which are gone once the object is
  // destroyed. After a retry the first attempt compares its 1 with attempt_ 2 and stops.
  auto current = [this, alive, attempt] { return alive && attempt == attempt_ && !timedOut_; };
  started_ = false;
  armLimit(kLimiteAteOPrimeiroPasso);
  const std::string id = conta_.id();
  std::exception_ptr failure;
  try {
    if (!deps_.provedor) throw std::runtime_error("No provider");
    if (temCache_) {
      deps_.provedor->setActiveAccount(id);
      // The active account is read back, so an id the provider no longer holds becomes a failure
      // instead of a restore for another account.
      const catalogue::XtreamAccount* active = deps_.provedor->activeAccount();
      if (!active || active->id() != id) throw core::Exception("A lista não existe mais");
    } else {
      co_await deps_.provedor->switchAccount(id);
    }
    if (current() && deps_.rememberAccount) co_await deps_.rememberAccount(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (current() && !cancelado_) {
      limitTimer_.cancel();
      if (actions_.aoFalhar) actions_.aoFalhar(failure);
    }
    co_return;
  }
  if (!current() || cancelado_) co_return;
  auto messages = mensagensDe(deps_.messages);
  if (temCache_) {
    const bool restored = co_await preloader().restoreFromCache(deps_.provedor, messages);
    if (!current()) co_return;
    if (restored) {
      // Publishing a done step sends the restored path through aoProgresso as well, so it gets the
      // same pause and the same aoConcluir as a full preload.
      preloader().progress().publish(
          {catalogue_data::kPreloadLastStep, l10n::localizedOr(messages, &l10n::GeneratedMessages::finalizingStatus, ""), true});
      co_return;
    }
  }
  if (!current() || cancelado_) co_return;
  core::detach(preloader().preloadAll(deps_.provedor, messages), "TelaDeCarregamento.preloadAll");
}

void LoadingScreenState::aoProgresso() {
  if (cancelado_ || timedOut_) return;
  const catalogue_data::PreloadProgress& current = preloader().progress().value();
  if (!concluido_) {
    started_ = true;
    armLimit(kLimiteEntrePassos);
  }
  if (current.done && !concluido_) {
    concluido_ = true;
    limitTimer_.cancel();
    temporizadorDeExibicao_.cancel();
    progressoExibido_.setValue(current);
    temporizadorDeConclusao_.start(kPausaDaConclusao, [this, alive = alive_.token()] {
      if (alive && !cancelado_ && actions_.aoConcluir) actions_.aoConcluir();
    });
    return;
  }
  // Steps inside a running interval are not queued: the callback reads the newest value when it
  // fires. Steps at 0, 40 and 90 ms give one display update at 110 ms, showing the third.
  if (concluido_ || temporizadorDeExibicao_.isActive()) return;
  temporizadorDeExibicao_.start(kIntervaloDoProgresso, [this, alive = alive_.token()] {
    if (alive && !concluido_) progressoExibido_.setValue(preloader().progress().value());
  });
}

void LoadingScreenState::armLimit(core::Duration limit) {
  limitTimer_.start(limit, [this, alive = alive_.token()] {
    if (!alive || concluido_ || cancelado_ || timedOut_) return;
    core::Logger::warning(std::string("o carregamento nao deu sinal de vida ") +
                              (started_ ? "entre dois passos" : "antes do primeiro passo"),
                          "TelaDeCarregamento");
    // Set before the preloader is cancelled, so that progress it publishes while stopping is
    // ignored by aoProgresso and current() fails for the run.
    timedOut_ = true;
    preloader().cancelRunning();
    if (onTimedOutChanged) onTimedOutChanged();
  });
}

// Only a timed-out screen can start again. The new run raises attempt_, so a coroutine of the old
// one that resumes after timedOut_ is cleared still stops.
void LoadingScreenState::retry() {
  if (!timedOut_ || cancelado_) return;
  timedOut_ = false;
  progressoExibido_.setValue({});
  if (onTimedOutChanged) onTimedOutChanged();
  core::detach(iniciarCarregamento(), "TelaDeCarregamento.tentarDeNovo");
}

void LoadingScreenState::pular() {
  cancelado_ = true;
  limitTimer_.cancel();
  preloader().cancelRunning();
  if (actions_.aoCancelar) actions_.aoCancelar();
}

}  // namespace narvo::frame
