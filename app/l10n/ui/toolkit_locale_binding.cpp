#include "app/l10n/ui/toolkit_locale_binding.hpp"

#include <gtk/gtk.h>

#include <clocale>
#include <string>

#include "app/l10n/app_locale.hpp"
#include "app/l10n/localization_controller.hpp"

namespace narvo::l10n {

namespace {

// The toolkit's own texts (GTK's stock labels, through gettext) and its default text direction
// follow the interface locale. GTK has no Javanese texts, so Javanese borrows the Indonesian ones.
// Main thread, before or after windows exist (widgets created later pick up the direction).
// Rewrites LANGUAGE for the toolkit's message catalogues: call it only from the main thread,
// where nothing else reads the environment at the same time.
// `toolkit` is LocalizationController::toolkitLocale().
void applyToolkitLocale(const AppLocale& toolkit) {
  std::string languages = toolkit.name();
  if (!toolkit.countryCode().empty()) languages += ":" + toolkit.languageCode();
  g_setenv("LANGUAGE", languages.c_str(), TRUE);
  // Setting the messages category again drops gettext's cache of loaded catalogues.
  const char* current = std::setlocale(LC_MESSAGES, nullptr);
  const std::string name = current ? current : "";
  std::setlocale(LC_MESSAGES, name.c_str());
  gtk_widget_set_default_direction(isRightToLeft(toolkit) ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
}

}  // namespace

ToolkitLocaleBinding::ToolkitLocaleBinding(LocalizationController& controller) : controller_(controller) {
  applyToolkitLocale(controller_.toolkitLocale());
  listener_ = controller_.addListener([this] { applyToolkitLocale(controller_.toolkitLocale()); });
}

ToolkitLocaleBinding::~ToolkitLocaleBinding() { controller_.removeListener(listener_); }

}  // namespace narvo::l10n
