#pragma once
// Keeps the interface's message set in step with the interface-language setting: builds the
// set for the locale in force at construction and again whenever the setting changes (no
// restart), installs it as currentLocalizations(), and notifies its listeners so the frame
// rebuilds with it.
#include <memory>
#include <string>

#include "app/core/async/change_notifier.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::core {
class SettingsProvider;
}

namespace narvo::l10n {

// Main thread only. While it lives it owns the current set; destroying it clears the set.
class LocalizationController : public core::ChangeNotifier {
 public:
  // Follows settings->languageCode(). The provider must outlive the controller.
  explicit LocalizationController(core::SettingsProvider& settings);
  // A fixed interface-language setting ("auto", "de", "pt_BR"), for use without settings.
  explicit LocalizationController(std::string languageSetting);
  ~LocalizationController() override;

  const AppLocale& locale() const { return locale_; }
  const AppLocalizationsPtr& localizations() const { return localizations_; }
  // The toolkit's own texts: the locale in force, or its stand-in where the toolkit has none.
  AppLocale toolkitLocale() const;
  bool isRightToLeft() const { return l10n::isRightToLeft(locale_); }

  // Applies an interface-language setting; notifies only when the locale in force changes.
  void setLanguageSetting(const std::string& languageSetting);

 private:
  core::SettingsProvider* settings_ = nullptr;
  core::ChangeNotifier::ListenerId listener_ = 0;
  AppLocale locale_{"en"};
  AppLocalizationsPtr localizations_;
};

}  // namespace narvo::l10n
