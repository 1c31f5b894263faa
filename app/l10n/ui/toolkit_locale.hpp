#pragma once
// The toolkit's own texts (GTK's stock labels, through gettext) and its default text direction
// follow the interface locale. GTK has no Javanese texts, so Javanese borrows the Indonesian ones.
#include "app/core/async/change_notifier.hpp"
#include "app/l10n/app_locale.hpp"

namespace narvo::l10n {

class LocalizationController;

// Main thread, before or after windows exist (widgets created later pick up the direction).
// Rewrites LANGUAGE for the toolkit's message catalogues: call it only from the main thread,
// where nothing else reads the environment at the same time.
void applyToolkitLocale(const AppLocale& interfaceLocale);

// Applies the controller's locale now and after every change. Main thread; the controller
// must outlive the binding.
class ToolkitLocaleBinding {
 public:
  explicit ToolkitLocaleBinding(LocalizationController& controller);
  ~ToolkitLocaleBinding();
  ToolkitLocaleBinding(const ToolkitLocaleBinding&) = delete;
  ToolkitLocaleBinding& operator=(const ToolkitLocaleBinding&) = delete;

 private:
  LocalizationController& controller_;
  core::ChangeNotifier::ListenerId listener_ = 0;
};

}  // namespace narvo::l10n
