/*
 * Turns locale names from the settings and the environment into canonical codes and picks the
 * interface locale from them. localeInForce() runs the whole path: the setting if it names a
 * language, else the first device locale, then resolveAppLocale() against the supported list. Both
 * sources build AppLocale objects, whose constructor canonicalises the codes, so the later steps
 * can compare plain strings. The last functions answer questions about a locale or language,
 * largely through ICU.
 */
#include "app/l10n/app_locale.hpp"

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace narvo::l10n {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// True for an empty text, so a missing country passes; callers that need a code test for emptiness
// themselves.
bool isCodeText(std::string_view text) {
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

AppLocale::AppLocale(std::string_view languageCode, std::string_view countryCode) {
  languageCode_ = lower(languageCode);
  countryCode_ = upper(countryCode);
  // Codes ICU should not see keep just the case change made above; the same holds when ICU finds
  // no language below. The constructor does not report either case.
  if (languageCode_.empty() || !isCodeText(languageCode_) || !isCodeText(countryCode_)) return;
  std::string id = languageCode_;
  if (!countryCode_.empty()) id += "_" + countryCode_;
  icu::Locale canonical = icu::Locale::createCanonical(id.c_str());
  if (canonical.isBogus() || !*canonical.getLanguage()) return;
  languageCode_ = canonical.getLanguage();
  // A language alias may bring a region of its own ("sh" -> "sr_Latn"); keep only what was
  // asked for, replaced when it was a deprecated region.
  if (!countryCode_.empty()) countryCode_ = canonical.getCountry();
}

std::optional<AppLocale> AppLocale::parse(std::string_view name) {
  // Drops the character set and the modifier first, so "C.UTF-8" is recognised as "C" and gives
  // nullopt.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
  std::size_t separator = name.find_first_of("_-");
  std::string_view language = name.substr(0, separator);
  std::string_view country = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
  // A script between language and region ("sr-Latn-RS") is not part of a catalogue locale.
  if (std::size_t next = country.find_first_of("_-"); next != std::string_view::npos) {
    std::string_view first = country.substr(0, next);
    // Four letters mark a script: "sr-Latn-RS" has "Latn-RS" after the language, and "RS" is kept.
    // Otherwise the first part is the region and the rest is dropped, so "ca-ES-valencia" keeps
    // "ES".
    country = first.size() == 4 ? country.substr(next + 1) : first;
  }
  // Handles a script with no region after it: "zh-Hant" becomes plain "zh".
  if (country.size() == 4) country = {};
  if (language.empty()) return std::nullopt;
  return AppLocale(language, country);
}

std::string AppLocale::name() const {
  return countryCode_.empty() ? languageCode_ : languageCode_ + "_" + countryCode_;
}

const std::vector<AppLocale>& supportedAppLocales() {
  static const std::vector<AppLocale> locales = [] {
    std::vector<AppLocale> out;
    for (const char* code : {"ar", "bn", "de", "en", "es", "fr", "hi", "id", "it", "ja", "jv", "ko", "mr", "pa"})
      out.emplace_back(code);
    // Plain "pt" must stay ahead of its regional entries: "pt_AO" has no exact match, and
    // resolveAppLocale() then takes the first entry of the language.
    out.emplace_back("pt");
    out.emplace_back("pt", "BR");
    out.emplace_back("pt", "PT");
    for (const char* code : {"ru", "sw", "ta", "te", "th", "tr", "ur", "vi", "zh"}) out.emplace_back(code);
    return out;
  }();
  return locales;
}

const std::vector<std::string>& supportedAppLanguages() {
  static const std::vector<std::string> languages = {"ar", "bn", "de", "en", "es", "fr", "hi", "id",
                                                     "it", "ja", "jv", "ko", "mr", "pa", "pt", "ru",
                                                     "sw", "ta", "te", "th", "tr", "ur", "vi", "zh"};
  return languages;
}

bool isSupportedAppLanguage(const AppLocale& locale) {
  for (const std::string& language : supportedAppLanguages())
    if (language == locale.languageCode()) return true;
  return false;
}

AppLocale resolveAppLocale(const std::optional<AppLocale>& candidate, const std::vector<AppLocale>& supported) {
  if (!candidate) return AppLocale("en");
  // Two passes, so that an exact match later in the list wins over an earlier entry of the same
  // language: "pt_BR" is not answered with "pt".
  for (const AppLocale& locale : supported)
    if (locale == *candidate) return locale;
  for (const AppLocale& locale : supported)
    if (locale.languageCode() == candidate->languageCode()) return locale;
  // Reached only when the list has no Portuguese entry, since the loop above would have returned
  // it.
  if (candidate->languageCode() == "pt") return AppLocale("pt", "BR");
  return AppLocale("en");
}

std::optional<AppLocale> localeFromLanguageSetting(std::string_view code) {
  if (code.empty() || code == "auto") return std::nullopt;
  std::size_t underscore = code.find('_');
  if (underscore == std::string_view::npos) return AppLocale(code);
  return AppLocale(code.substr(0, underscore), code.substr(underscore + 1));
}

std::vector<AppLocale> devicePreferredLocales() {
  std::vector<AppLocale> out;
  auto add = [&](std::string_view name) {
    if (auto locale = AppLocale::parse(name)) out.push_back(*locale);
  };
  // gettext reads LANGUAGE only when the locale is not "C".
  const char* effective = nullptr;
  // The first variable with a non-empty value wins; one set to an empty text counts as unset.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      effective = value;
      break;
    }
  }
  // With no variable set, or with "C" in force, the list stays empty and localeInForce() ends at
  // "en".
  if (!AppLocale::parse(effective ? effective : "")) return out;
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string_view rest(list);
    // "pt_BR::de" gives "pt_BR", then an empty piece that parse() rejects, then "de".
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      add(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  // Comes last as the least preferred, and may repeat an entry already taken from LANGUAGE.
  add(effective);
  return out;
}

AppLocale localeInForce(std::string_view languageSetting) {
  std::optional<AppLocale> candidate = localeFromLanguageSetting(languageSetting);
  if (!candidate) {
    std::vector<AppLocale> device = devicePreferredLocales();
    // Only the most preferred device locale becomes the candidate; the later ones are not tried
    // when it is unsupported.
    if (!device.empty()) candidate = device.front();
  }
  return resolveAppLocale(candidate, supportedAppLocales());
}

std::optional<AppLocale> remappedToolkitLocale(const AppLocale& locale) {
  if (locale.languageCode() == "jv") return AppLocale("id");
  return std::nullopt;
}

bool isRightToLeft(const AppLocale& locale) {
  // ICU goes by the script, working out the likely one when the locale names none, so a bare "ur"
  // is enough.
  return icu::Locale(locale.name().c_str()).isRightToLeft();
}

std::optional<std::string> languageDisplayName(std::string_view code, const AppLocale& in) {
  // Kept beside the canonical code because a language without a name may come back in either form;
  // both are compared with the result at the end.
  const std::string wanted = lower(code);
  if (wanted.empty() || !isCodeText(wanted) || wanted == "und") return std::nullopt;
  // Canonical form first: the three-letter codes of media tracks become ICU's own ("por" -> "pt").
  const icu::Locale language = icu::Locale::createCanonical(wanted.c_str());
  if (language.isBogus() || !*language.getLanguage()) return std::nullopt;
  UDisplayContext contexts[] = {UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU, UDISPCTX_DIALECT_NAMES};
  std::unique_ptr<icu::LocaleDisplayNames> names(
      icu::LocaleDisplayNames::createInstance(icu::Locale(in.name().c_str()), contexts, 2));
  if (!names) return std::nullopt;
  icu::UnicodeString text;
  names->languageDisplayName(language.getLanguage(), text);
  std::string out;
  text.toUTF8String(out);
  // Without a name ICU hands the code back.
  if (out.empty() || lower(out) == wanted || lower(out) == language.getLanguage()) return std::nullopt;
  return out;
}

}  // namespace narvo::l10n
