#include "app/l10n/ui/toolkit_locale.hpp"

#include <gtk/gtk.h>

#include <clocale>
#include <string>

namespace narvo::l10n {

void applyToolkitLocale(const AppLocale& interfaceLocale) {
  const AppLocale toolkit = remappedToolkitLocale(interfaceLocale).value_or(interfaceLocale);
  std::string languages = toolkit.name();
  // LANGUAGE is a priority list: "pt_BR:pt" tries the country's catalogue before the plain
  // language's.
  if (!toolkit.countryCode().empty()) languages += ":" + toolkit.languageCode();
  g_setenv("LANGUAGE", languages.c_str(), TRUE);
  // Setting the messages category again drops gettext's cache of loaded catalogues.
  const char* current = std::setlocale(LC_MESSAGES, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string name = current ? current : "";
  std::setlocale(LC_MESSAGES, name.c_str());
  gtk_widget_set_default_direction(isRightToLeft(toolkit) ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
}

}  // namespace narvo::l10n
