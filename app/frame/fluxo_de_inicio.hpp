#pragma once
// The start-up flow of a signed-in user without a window: which server account to work with
// (the one used last within 24 h, else the only one, when usable; otherwise the profile picker),
// its phases up to the shell, the expired-account watch while the shell is shown, and the
// catalogue loading of the chosen account with its 110 ms display throttle and the 380 ms pause
// after completion. The views (FluxoDeInicio, TelaDeCarregamento) draw these states.
// Main thread only; timers run on the injected clock.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/xtream_account.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/content_preloader.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::frame {

inline constexpr std::chrono::milliseconds kIntervaloDoProgresso{110};
inline constexpr std::chrono::milliseconds kPausaDaConclusao{380};
// The loading screen gives up (a message and a retry) when its run shows no sign of life this
// long: no first step once the account is being activated (the login check has 10 s), no
// further step while the lists come (the longest of them may take the preload's list limit).
inline constexpr std::chrono::seconds kLimiteAteOPrimeiroPasso{30};
inline constexpr std::chrono::seconds kLimiteEntrePassos = catalogue_data::kPreloadListLimit + std::chrono::seconds(15);
inline constexpr int kDuracaoDaTrocaDoFluxoMs = 320;

// Accounts neither flagged expired nor past their expiry date; the last one used (when known)
// among them, else the only account when it is one of them; none: the user picks.
std::optional<catalogue::XtreamAccount> escolherConta(const std::vector<catalogue::XtreamAccount>& contas,
                                                      const std::optional<std::string>& ultima,
                                                      catalogue::DateTime agora = std::chrono::system_clock::now());

// The failure text a toast may show (core::shownErrorText: a user text, masked; the detail
// goes to the log).
std::string textoDaFalhaParaAviso(const std::exception_ptr& erro);

enum class FaseDoFluxo { decidindo, perfis, adicionando, carregando, pronto };

struct StartupFlowDependencies {
  std::shared_ptr<catalogue::XtreamProvider> provedor;
  // ContentProgressCache.lastAccountId (the account used less than 24 h ago).
  std::function<core::Task<std::optional<std::string>>()> ultimaConta;
  // ContentPreloader.temCatalogoEmCache for an account id.
  std::function<core::Task<bool>(std::string contaId)> temCatalogoEmCache;
  // NavegacaoDesktop.aoTrocarDeConta (section inicio, settings tab conta).
  std::function<void()> irParaOInicio;
  // An error toast: the message and its icon (empty: the default).
  std::function<void(const std::string& mensagem, const std::string& icone)> avisarErro;
  // Runs work after the current frame (the next main-loop turn when empty).
  std::function<void(std::function<void()>)> depoisDoQuadro;
  std::function<catalogue::DateTime()> agora;  // the system clock when empty
  l10n::AppLocalizationsPtr mensagens;         // currentLocalizations() when null
};

class StartupFlowState {
 public:
  explicit StartupFlowState(StartupFlowDependencies deps);
  ~StartupFlowState();
  StartupFlowState(const StartupFlowState&) = delete;
  StartupFlowState& operator=(const StartupFlowState&) = delete;

  // Called after every phase change (the view swaps its child).
  std::function<void()> aoMudarDeFase;

  // Decides the account (not awaited by the caller).
  core::Task<void> decidirConta();
  core::Task<void> conferirCache(catalogue::XtreamAccount conta);
  void voltarAosPerfis();
  void verificarContaVencida();

  // The views' events.
  void adicionar();            // the picker's add action
  void contaSalva();           // the form saved an account
  void adicaoCancelada();      // the form's back action
  void carregamentoConcluido();
  void carregamentoFalhou(std::exception_ptr erro);
  void carregamentoCancelado();

  FaseDoFluxo fase() const { return fase_; }
  const std::optional<catalogue::XtreamAccount>& contaEscolhida() const { return contaEscolhida_; }
  bool temCache() const { return temCache_; }
  bool vencidaAvisada() const { return vencidaAvisada_; }
  // "decidindo", "perfis", "adicionando", "carregando_<id>", "pronta".
  std::string chaveDaVista() const;

 private:
  void mudar(FaseDoFluxo fase);
  catalogue::DateTime agora() const;

  StartupFlowDependencies deps_;
  FaseDoFluxo fase_ = FaseDoFluxo::decidindo;
  std::optional<catalogue::XtreamAccount> contaEscolhida_;
  bool temCache_ = false;
  bool vencidaAvisada_ = false;
  core::ChangeNotifier::ListenerId ouvinte_ = 0;
  core::LifetimeGuard vivo_;
};

struct LoadingDependencies {
  std::shared_ptr<catalogue::XtreamProvider> provedor;
  catalogue_data::ContentPreloader* preloader = nullptr;  // ContentPreloader::instance() when null
  core::Clock* relogio = nullptr;                  // defaultClock() when null
  // ContentProgressCache.rememberLastAccount.
  std::function<core::Task<void>(std::string contaId)> lembrarConta;
  l10n::AppLocalizationsPtr mensagens;             // currentLocalizations() when null
};

struct LoadingActions {
  std::function<void()> aoConcluir;
  std::function<void(std::exception_ptr)> aoFalhar;
  std::function<void()> aoCancelar;
};

class LoadingScreenState {
 public:
  LoadingScreenState(LoadingDependencies deps, catalogue::XtreamAccount conta, bool temCache,
                             LoadingActions acoes);
  ~LoadingScreenState();
  LoadingScreenState(const LoadingScreenState&) = delete;
  LoadingScreenState& operator=(const LoadingScreenState&) = delete;

  // After the first frame.
  core::Task<void> iniciarCarregamento();
  // The close button.
  void pular();
  // The retry of a screen that gave up: the running preload is cancelled and the account
  // loaded again from its first step.
  void tentarDeNovo();

  core::ValueNotifier<catalogue_data::PreloadProgress>& progressoExibido() { return exibido_; }
  const catalogue::XtreamAccount& conta() const { return conta_; }
  bool concluido() const { return concluido_; }
  bool cancelado() const { return cancelado_; }
  // The run showed no sign of life within its limit: the screen shows why, with a retry.
  bool esgotado() const { return esgotado_; }
  // Called when esgotado() changes.
  std::function<void()> aoMudarEsgotado;

 private:
  void aoProgresso();
  void armarLimite(core::Duration limite);
  catalogue_data::ContentPreloader& preloader() const;

  LoadingDependencies deps_;
  catalogue::XtreamAccount conta_;
  bool temCache_;
  LoadingActions acoes_;
  core::ValueNotifier<catalogue_data::PreloadProgress> exibido_;
  core::Timer temporizadorDeExibicao_;
  core::Timer temporizadorDeConclusao_;
  core::Timer temporizadorDoLimite_;
  bool concluido_ = false;
  bool cancelado_ = false;
  bool esgotado_ = false;
  bool comecou_ = false;     // this run published its first step
  std::uint64_t tentativa_ = 0;  // a run of an earlier attempt changes nothing
  core::ChangeNotifier::ListenerId ouvinte_ = 0;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::frame
