/*
 * Turns a language setting into a locale, looks up that locale's message set and publishes it as
 * the current one, at construction and again when a setting resolves to another locale. The
 * locale, the set and the current set are all replaced before listeners run, so a listener reading
 * them sees the new language.
 */
#include "app/l10n/localization_controller.hpp"

#include "app/core/settings/settings_provider.hpp"

namespace narvo::l10n {

LocalizationController::LocalizationController(core::SettingsProvider& settings) : settings_(&settings) {
  installErrorMessageLookup();
  locale_ = localeInForce(settings.languageCode());
  localizations_ = lookupAppLocalizations(locale_);
  setCurrentLocalizations(localizations_);
  listener_ = settings.addListener([this] { setLanguageSetting(settings_->languageCode()); });
}

LocalizationController::LocalizationController(std::string languageSetting) {
  installErrorMessageLookup();
  locale_ = localeInForce(languageSetting);
  localizations_ = lookupAppLocalizations(locale_);
  setCurrentLocalizations(localizations_);
}

LocalizationController::~LocalizationController() {
  if (settings_ && listener_) settings_->removeListener(listener_);
  // A different set installed in the meantime stays: only this controller's own is cleared.
  if (currentLocalizations() == localizations_) setCurrentLocalizations(nullptr);
}

AppLocale LocalizationController::toolkitLocale() const {
  return remappedToolkitLocale(locale_).value_or(locale_);
}

void LocalizationController::setLanguageSetting(const std::string& languageSetting) {
  AppLocale next = localeInForce(languageSetting);
  // Two settings can resolve to the same locale, so locales are compared, not setting strings.
  if (next == locale_ && localizations_) return;
  // resolveAppLocale only yields supported locales, so the lookup cannot fail here.
  localizations_ = lookupAppLocalizations(next);
  locale_ = std::move(next);
  setCurrentLocalizations(localizations_);
  notifyListeners();
}

}  // namespace narvo::l10n
