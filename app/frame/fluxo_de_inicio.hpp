#pragma once
// The start-up flow of a signed-in user without a window: which server account to work with
// (the one used last within 24 h, else the only one, when usable; otherwise the profile picker),
// its phases up to the shell, the expired-account watch while the shell is shown, and the
// catalogue loading of the chosen account with its 110 ms display throttle and the 380 ms pause
// after completion (StartupFlowState, LoadingScreenState). The views (FluxoDeInicio,
// TelaDeCarregamento) draw these states.
// Main thread only; timers run on the injected clock.
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/xtream_account.hpp"
#include "app/catalogue_data/content_preloader.hpp"
#include "app/catalogue_data/preload_progress.hpp"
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

// The given messages, else the current ones.
l10n::AppLocalizationsPtr mensagensDe(const l10n::AppLocalizationsPtr& dadas);

// The failure text a toast may show (core::shownErrorText: a user text, masked; the detail
// goes to the log).
std::string textoDaFalhaParaAviso(const std::exception_ptr& erro);

}  // namespace narvo::frame
