#pragma once
// The entries of the interface-language picker, "auto" first.
#include <map>
#include <string>
#include <vector>

namespace narvo::l10n {

struct UiLanguage {
  std::string code;        // "auto" or a locale name ("pt_BR", "de")
  std::string nativeName;  // as the picker shows it
  std::string flag;        // one emoji
  bool isRtl = false;
};

// The 26 picker entries in the picker's order. Any thread.
const std::vector<UiLanguage>& uiLanguages();
// The entries by code; built on first use and kept. Any thread.
const std::map<std::string, UiLanguage>& uiLanguagesByCode();
// The entry the device's current locale resolves to; the "en" entry as the last resort.
UiLanguage systemUiLanguage();

}  // namespace narvo::l10n
