#pragma once
// Locales of the interface and how the one in force is chosen. Codes are always canonical:
// language in lower case, region in upper case, deprecated subtags replaced by their preferred
// values ("in" -> "id", "iw" -> "he", "jw" -> "jv", "BU" -> "MM", ...) as ICU canonicalises them.
// Pure functions; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace narvo::l10n {

class AppLocale {
 public:
  // Canonicalises the codes; an empty country means none.
  AppLocale(std::string_view languageCode, std::string_view countryCode = {});

  // Parses "pt_BR", "pt-BR", "pt_BR.UTF-8@euro", "de". nullopt for "", "C" and "POSIX".
  static std::optional<AppLocale> parse(std::string_view name);

  const std::string& languageCode() const { return languageCode_; }
  const std::string& countryCode() const { return countryCode_; }
  // "pt_BR", or the language alone when there is no country. Also the text form.
  std::string name() const;

  bool operator==(const AppLocale&) const = default;

 private:
  std::string languageCode_;
  std::string countryCode_;
};

// The 26 locales of the message sets, in this order: the resolution takes the first match.
const std::vector<AppLocale>& supportedAppLocales();
// The 24 language codes the catalogue's delegate accepts, in order.
const std::vector<std::string>& supportedAppLanguages();
bool isSupportedAppLanguage(const AppLocale& locale);

// The locale in force for a candidate: exact language and country match, else the first
// supported entry of the language, else "pt_BR" for Portuguese, else "en" (also for none).
AppLocale resolveAppLocale(const std::optional<AppLocale>& candidate,
                           const std::vector<AppLocale>& supported);

// The interface-language setting as a locale: "auto" (or empty) gives none, "de" a language,
// "pt_BR" a language and a country.
std::optional<AppLocale> localeFromLanguageSetting(std::string_view code);

// The device's preferred locales, most preferred first, from LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG (in that order, the way gettext reads them). Reads the environment at every call.
std::vector<AppLocale> devicePreferredLocales();

// The locale in force for an interface-language setting on this device.
AppLocale localeInForce(std::string_view languageSetting);

// The toolkit has no built-in texts for Javanese; it shows its Indonesian ones instead.
// "id" for a Javanese locale, nullopt for every other.
std::optional<AppLocale> remappedToolkitLocale(const AppLocale& locale);

// True for the languages written right to left (Arabic, Urdu, ...), as ICU knows them.
bool isRightToLeft(const AppLocale& locale);

// The name of a language code (two or three letters, "por", "pt", "fre") in the language of
// `in`, capitalised as a menu entry ("Portuguese" in English, "Português" in Portuguese);
// nullopt when ICU knows no name for it ("und", "xyz", "").
std::optional<std::string> languageDisplayName(std::string_view code, const AppLocale& in);

}  // namespace narvo::l10n
