/*
 * Holds the table of interface languages and matches the device's preferred locale to one of its
 * entries. The index by code and the list of locales used for matching are both derived from the
 * table, each built once on first use.
 */
#include "app/l10n/ui_language.hpp"

#include "app/core/platform/utf8.hpp"
#include "app/l10n/app_locale.hpp"

namespace narvo::l10n {

namespace {

// The flag emoji is the pair of regional-indicator symbols of the country's letters.
std::string flagOf(const char* country) {
  // For "BR", 'B' is 1 past 'A' and gives U+1F1E7, 'R' is 17 past and gives U+1F1F7. Only capital
  // letters A to Z land on the right symbols.
  std::string out;
  for (const char* c = country; *c; ++c) {
    core::appendUtf8(out, 0x1F1E6 + (*c - 'A'));
  }
  return out;
}

}  // namespace

const std::vector<UiLanguage>& uiLanguages() {
  static const std::vector<UiLanguage> languages = {
      {"auto", "Auto (Device Language)", "\U0001F310", false},
      {"pt_BR", "Português (Brasil)", flagOf("BR"), false},
      {"en", "English", flagOf("US"), false},
      {"ru", "Русский", flagOf("RU"), false},
      {"es", "Español", flagOf("ES"), false},
      {"pt_PT", "Português (Portugal)", flagOf("PT"), false},
      {"de", "Deutsch", flagOf("DE"), false},
      {"fr", "Français", flagOf("FR"), false},
      {"it", "Italiano", flagOf("IT"), false},
      {"tr", "Türkçe", flagOf("TR"), false},
      {"ar", "العربية", flagOf("SA"), true},
      {"hi", "हिन्दी", flagOf("IN"), false},
      {"zh", "中文 (简体中文)", flagOf("CN"), false},
      {"id", "Bahasa Indonesia", flagOf("ID"), false},
      {"vi", "Tiếng Việt", flagOf("VN"), false},
      {"th", "ไทย", flagOf("TH"), false},
      {"ja", "日本語", flagOf("JP"), false},
      {"ko", "한국어", flagOf("KR"), false},
      {"bn", "বাংলা", flagOf("BD"), false},
      {"pa", "ਪੰਜਾਬੀ", flagOf("IN"), false},
      {"jv", "Jawa", flagOf("ID"), false},
      {"ur", "اردو", flagOf("PK"), true},
      {"sw", "Kiswahili", flagOf("KE"), false},
      {"mr", "मराठी", flagOf("IN"), false},
      {"te", "తెలుగు", flagOf("IN"), false},
      {"ta", "தமிழ்", flagOf("IN"), false},
  };
  return languages;
}

const std::map<std::string, UiLanguage>& uiLanguagesByCode() {
  static const std::map<std::string, UiLanguage> byCode = [] {
    std::map<std::string, UiLanguage> out;
    // emplace keeps the first entry if a code occurs twice, so codes in the table must be unique.
    for (const UiLanguage& language : uiLanguages()) out.emplace(language.code, language);
    return out;
  }();
  return byCode;
}

UiLanguage systemUiLanguage() {
  // "auto" names no locale and is left out; each other code must parse as one, since the result is
  // dereferenced directly.
  static const std::vector<AppLocale> pickerLocales = [] {
    std::vector<AppLocale> out;
    for (const UiLanguage& language : uiLanguages())
      if (language.code != "auto") out.push_back(*localeFromLanguageSetting(language.code));
    return out;
  }();
  std::vector<AppLocale> device = devicePreferredLocales();
  std::optional<AppLocale> candidate;
  // Only the device's first choice is considered; with an empty list the resolver gets no
  // candidate.
  if (!device.empty()) candidate = device.front();
  AppLocale resolved = resolveAppLocale(candidate, pickerLocales);
  const auto& byCode = uiLanguagesByCode();
  // The full name goes first because "pt_BR" and "pt_PT" are separate entries and there is no
  // plain "pt": the language code alone would miss and end at "en".
  if (!resolved.countryCode().empty()) {
    if (auto found = byCode.find(resolved.name()); found != byCode.end()) return found->second;
  }
  if (auto found = byCode.find(resolved.languageCode()); found != byCode.end()) return found->second;
  return byCode.at("en");
}

}  // namespace narvo::l10n
