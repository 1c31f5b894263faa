#pragma once
// Keeps the toolkit's texts and text direction on the interface locale as it changes.
#include "app/core/async/change_notifier.hpp"

namespace narvo::l10n {

class LocalizationController;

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
