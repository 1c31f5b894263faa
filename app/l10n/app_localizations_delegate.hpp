#pragma once
// How the interface asks for a message set by locale.
#include "app/core/async/task.hpp"
#include "app/l10n/app_locale.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::l10n {

// Creates the sets for the interface: accepts a locale by its language alone and hands back
// an already completed task (creating a set takes no I/O).
struct AppLocalizationsDelegate {
  static bool isSupported(const AppLocale& locale) { return isSupportedAppLanguage(locale); }
  static core::Task<AppLocalizationsPtr> load(const AppLocale& locale);
  // A set never needs rebuilding for the same locale.
  static bool shouldReload() { return false; }
};

}  // namespace narvo::l10n
