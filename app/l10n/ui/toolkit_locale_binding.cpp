#include "app/l10n/ui/toolkit_locale_binding.hpp"

#include "app/l10n/localization_controller.hpp"
#include "app/l10n/ui/toolkit_locale.hpp"

namespace narvo::l10n {

ToolkitLocaleBinding::ToolkitLocaleBinding(LocalizationController& controller) : controller_(controller) {
  applyToolkitLocale(controller_.locale());
  listener_ = controller_.addListener([this] { applyToolkitLocale(controller_.locale()); });
}

ToolkitLocaleBinding::~ToolkitLocaleBinding() { controller_.removeListener(listener_); }

}  // namespace narvo::l10n
