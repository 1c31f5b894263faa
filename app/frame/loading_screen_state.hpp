#pragma once
// The catalogue loading of the chosen account with its 110 ms display throttle and the 380 ms
// pause after completion. Main thread only; timers run on the injected clock.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "app/catalogue/xtream_account.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/content_preloader.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/frame/fluxo_de_inicio.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::frame {

struct LoadingDependencies {
  std::shared_ptr<catalogue::XtreamProvider> provedor;
  catalogue_data::ContentPreloader* preloader = nullptr;  // ContentPreloader::instance() when null
  core::Clock* clock = nullptr;                  // defaultClock() when null
  // ContentProgressCache.rememberLastAccount.
  std::function<core::Task<void>(std::string accountId)> rememberAccount;
  l10n::AppLocalizationsPtr messages;             // currentLocalizations() when null
};

struct LoadingActions {
  std::function<void()> aoConcluir;
  std::function<void(std::exception_ptr)> aoFalhar;
  std::function<void()> aoCancelar;
};

namespace test {
struct LoadingScreenStateTestAccess;
}

class LoadingScreenState {
  // The tests reach its state through it.
  friend struct test::LoadingScreenStateTestAccess;

 public:
  LoadingScreenState(LoadingDependencies deps, catalogue::XtreamAccount conta, bool temCache,
                     LoadingActions actions);
  ~LoadingScreenState();
  LoadingScreenState(const LoadingScreenState&) = delete;
  LoadingScreenState& operator=(const LoadingScreenState&) = delete;

  // After the first frame.
  core::Task<void> iniciarCarregamento();
  // The close button.
  void pular();
  // The retry of a screen that gave up: the running preload is cancelled and the account
  // loaded again from its first step.
  void retry();

  core::ValueNotifier<catalogue_data::PreloadProgress>& progressoExibido() { return progressoExibido_; }
  const catalogue::XtreamAccount& conta() const { return conta_; }
  // The run showed no sign of life within its limit: the screen shows why, with a retry.
  bool timedOut() const { return timedOut_; }
  // Called when timedOut() changes.
  std::function<void()> onTimedOutChanged;

 private:
  void aoProgresso();
  void armLimit(core::Duration limit);
  catalogue_data::ContentPreloader& preloader() const;

  LoadingDependencies deps_;
  catalogue::XtreamAccount conta_;
  bool temCache_;
  LoadingActions actions_;
  core::ValueNotifier<catalogue_data::PreloadProgress> progressoExibido_;
  core::Timer temporizadorDeExibicao_;
  core::Timer temporizadorDeConclusao_;
  core::Timer limitTimer_;
  bool concluido_ = false;
  bool cancelado_ = false;
  bool timedOut_ = false;
  bool started_ = false;     // this run published its first step
  std::uint64_t attempt_ = 0;  // a run of an earlier attempt changes nothing
  core::ChangeNotifier::ListenerId listener_ = 0;
  core::LifetimeGuard alive_;
};

}  // namespace narvo::frame
