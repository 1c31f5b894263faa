#pragma once
// The start-up flow's phases of a signed-in user up to the shell, and the expired-account watch
// while the shell is shown. Main thread only.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/xtream_account.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/frame/fluxo_de_inicio.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::frame {

enum class FaseDoFluxo { decidindo, perfis, adicionando, carregando, pronto };

struct StartupFlowDependencies {
  std::shared_ptr<catalogue::XtreamProvider> provider;
  // ContentProgressCache.lastAccountId (the account used less than 24 h ago).
  std::function<core::Task<std::optional<std::string>>()> lastAccount;
  // ContentPreloader.temCatalogoEmCache for an account id.
  std::function<core::Task<bool>(std::string accountId)> temCatalogoEmCache;
  // NavegacaoDesktop.aoTrocarDeConta (section inicio, settings tab conta).
  std::function<void()> goHome;
  // An error toast: the message and its icon (empty: the default).
  std::function<void(const std::string& message, const std::string& icon)> showError;
  // Runs work after the current frame (the next main-loop turn when empty).
  std::function<void(std::function<void()>)> afterFrame;
  std::function<catalogue::DateTime()> now;  // the system clock when empty
  l10n::AppLocalizationsPtr messages;        // currentLocalizations() when null
};

namespace test {
struct StartupFlowStateTestAccess;
}

class StartupFlowState {
  // The tests reach its state through it.
  friend struct test::StartupFlowStateTestAccess;

 public:
  explicit StartupFlowState(StartupFlowDependencies deps);
  ~StartupFlowState();
  StartupFlowState(const StartupFlowState&) = delete;
  StartupFlowState& operator=(const StartupFlowState&) = delete;

  // Called after every phase change (the view swaps its child).
  std::function<void()> onPhaseChanged;

  // Decides the account (not awaited by the caller).
  core::Task<void> decidirConta();
  core::Task<void> conferirCache(catalogue::XtreamAccount conta);
  void voltarAosPerfis();
  void verificarContaVencida();

  // The views' events.
  void startAdding();            // the picker's add action
  void accountSaved();           // the form saved an account
  void addingCancelled();      // the form's back action
  void loadingDone();
  void loadingFailed(std::exception_ptr error);
  void loadingCancelled();

  FaseDoFluxo fase() const { return fase_; }
  const std::optional<catalogue::XtreamAccount>& contaEscolhida() const { return contaEscolhida_; }
  bool temCache() const { return temCache_; }
  // "decidindo", "perfis", "adicionando", "carregando_<id>", "pronta".
  std::string viewKey() const;

 private:
  void setPhase(FaseDoFluxo phase);
  catalogue::DateTime now() const;

  StartupFlowDependencies deps_;
  FaseDoFluxo fase_ = FaseDoFluxo::decidindo;
  std::optional<catalogue::XtreamAccount> contaEscolhida_;
  bool temCache_ = false;
  bool vencidaAvisada_ = false;
  core::ChangeNotifier::ListenerId listener_ = 0;
  core::LifetimeGuard alive_;
};

}  // namespace narvo::frame
