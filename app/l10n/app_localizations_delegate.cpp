/*
 * Turns an exception from the lookup into a failed task, so load reports an unsupported locale
 * through its result instead of throwing.
 */
#include "app/l10n/app_localizations_delegate.hpp"

#include <exception>

namespace narvo::l10n {

core::Task<AppLocalizationsPtr> AppLocalizationsDelegate::load(const AppLocale& locale) {
  try {
    return core::Task<AppLocalizationsPtr>::fromValue(lookupAppLocalizations(locale));
  } catch (...) {
    return core::Task<AppLocalizationsPtr>::fromError(std::current_exception());
  }
}

}  // namespace narvo::l10n
