/*
 * Checks the way from raw locale text to the language the interface uses: names are parsed and put
 * in canonical form, matched against the supported list, and chosen by the setting or by the
 * device's environment variables. The later tests cover what builds on that result, such as
 * toolkit texts, text direction, track language names and the language picker. Tests whose result
 * depends on the device hold a LocaleEnvironment while they ask, since environment variables
 * belong to the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_locale.hpp"
#include "app/l10n/ui_language.hpp"

namespace narvo::l10n {
namespace {

// Sets the locale variables for one test and puts the old ones back.
class LocaleEnvironment {
 public:
  // Clears all four variables before setting the given ones, so an LC_ALL from the machine running
  // the test cannot override LANG. A null argument leaves its variable unset.
  explicit LocaleEnvironment(const char* lang, const char* language = nullptr) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // Copied into a string, because the pointer from getenv may stop being valid once the
      // environment changes. No value is kept apart from an empty one.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    if (lang) setenv("LANG", lang, 1);
    if (language) setenv("LANGUAGE", language, 1);
  }
  // A variable that did not exist before is removed again rather than set to empty.
  ~LocaleEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
  }

 private:
  // Static literals, so saved_ can keep the bare name pointers.
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Language and country are replaced independently: "in" becomes id while ID stays, "de" stays
// while DD becomes DE. Letter case is normalised too (PT, br to pt_BR), a three-letter code is
// shortened (deu to de), and an empty country leaves no underscore in the name.
TEST(AppLocaleTest, DeprecatedCodesAreReplacedByTheirPreferredValues) {
  struct Case {
    const char* language;
    const char* country;
    const char* canonical;
  };
  const Case cases[] = {
      {"in", "ID", "id_ID"}, {"iw", "IL", "he_IL"}, {"jw", "", "jv"},     {"ji", "", "yi"},
      {"mo", "", "ro"},      {"de", "DD", "de_DE"}, {"my", "BU", "my_MM"}, {"fr", "FX", "fr_FR"},
      {"ar", "YD", "ar_YE"}, {"fr", "ZR", "fr_CD"}, {"PT", "br", "pt_BR"}, {"deu", "", "de"},
  };
  for (const Case& c : cases) EXPECT_EQ(AppLocale(c.language, c.country).name(), c.canonical) << c.language;
}

// The encoding and the "@" modifier are cut off, hyphens work like underscores, and a script part
// is dropped, so zh-Hans-CN gives zh_CN. C, POSIX and empty text name no language and give no
// locale.
TEST(AppLocaleTest, ParsesPosixAndTagNames) {
  EXPECT_EQ(AppLocale::parse("pt_BR.UTF-8")->name(), "pt_BR");
  EXPECT_EQ(AppLocale::parse("de_AT.UTF-8@euro")->name(), "de_AT");
  EXPECT_EQ(AppLocale::parse("zh-Hans-CN")->name(), "zh_CN");
  EXPECT_EQ(AppLocale::parse("ja")->name(), "ja");
  EXPECT_FALSE(AppLocale::parse("C"));
  EXPECT_FALSE(AppLocale::parse("POSIX.UTF-8"));
  EXPECT_FALSE(AppLocale::parse(""));
}

TEST(AppLocaleTest, SupportedLocalesInOrder) {
  std::vector<std::string> names;
  for (const AppLocale& locale : supportedAppLocales()) names.push_back(locale.name());
  EXPECT_EQ(names, (std::vector<std::string>{"ar", "bn", "de", "en", "es", "fr", "hi", "id", "it",
                                              "ja", "jv", "ko", "mr", "pa", "pt", "pt_BR", "pt_PT", "ru",
                                              "sw", "ta", "te", "th", "tr", "ur", "vi", "zh"}));
  // Two fewer than the 26 locales above, because pt, pt_BR and pt_PT count as one language.
  EXPECT_EQ(supportedAppLanguages().size(), 24u);
}

// An exact match wins, then the language alone, then English: pt_BR stays, pt_AO falls to pt,
// nb_NO to en. Old codes are replaced before matching, so jw finds jv, while iw becomes he, which
// is not in the list, and ends at en.
TEST(AppLocaleTest, ResolvesCandidatesAgainstTheSupportedLocales) {
  struct Case {
    std::optional<AppLocale> candidate;
    const char* resolved;
  };
  const Case cases[] = {
      {AppLocale("pt", "BR"), "pt_BR"}, {AppLocale("pt", "PT"), "pt_PT"}, {AppLocale("pt", "AO"), "pt"},
      {AppLocale("pt"), "pt"},          {AppLocale("en", "US"), "en"},    {AppLocale("en", "GB"), "en"},
      {AppLocale("zh", "TW"), "zh"},    {AppLocale("jw", "ID"), "jv"},    {AppLocale("in", "ID"), "id"},
      {AppLocale("iw", "IL"), "en"},    {AppLocale("nb", "NO"), "en"},    {AppLocale("de"), "de"},
      {std::nullopt, "en"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveAppLocale(c.candidate, supportedAppLocales()).name(), c.resolved)
        << (c.candidate ? c.candidate->name() : "none");
  }
  // A list without the shared set sends other Portuguese countries to Brazil.
  const std::vector<AppLocale> variantsOnly = {AppLocale("en"), AppLocale("pt", "BR"), AppLocale("pt", "PT")};
  // With no plain pt in this list, pt_MZ cannot fall back as pt_AO did above.
  EXPECT_EQ(resolveAppLocale(AppLocale("pt", "MZ"), variantsOnly).name(), "pt_BR");
}

TEST(AppLocaleTest, TheLanguageSettingChoosesOrDefersToTheDevice) {
  EXPECT_FALSE(localeFromLanguageSetting("auto"));
  EXPECT_EQ(localeFromLanguageSetting("de")->name(), "de");
  EXPECT_EQ(localeFromLanguageSetting("pt_BR")->name(), "pt_BR");

  // The device is set to a locale that neither fixed choice below names, so only "auto" can give
  // pt_PT.
  LocaleEnvironment env("pt_PT.UTF-8");
  EXPECT_EQ(localeInForce("auto").name(), "pt_PT");
  EXPECT_EQ(localeInForce("ru").name(), "ru");
  EXPECT_EQ(localeInForce("pt_BR").name(), "pt_BR");
}

// The colon-separated LANGUAGE entries come first, in their order, and the locale from LANG
// follows them.
TEST(AppLocaleTest, DeviceLocalesFollowGettextOrder) {
  {
    LocaleEnvironment env("de_AT.UTF-8", "fr_CA:en");
    std::vector<std::string> names;
    for (const AppLocale& locale : devicePreferredLocales()) names.push_back(locale.name());
    EXPECT_EQ(names, (std::vector<std::string>{"fr_CA", "en", "de_AT"}));
  }
  {
    // LANGUAGE counts for nothing under the C locale.
    LocaleEnvironment env("C", "fr");
    // An empty list means no candidate at all, which is why "auto" then ends at English.
    EXPECT_TRUE(devicePreferredLocales().empty());
    EXPECT_EQ(localeInForce("auto").name(), "en");
  }
}

// The old code jw is treated as jv and so is remapped as well. Indonesian itself gives no value,
// meaning that nothing has to be replaced.
TEST(AppLocaleTest, JavaneseBorrowsTheToolkitsIndonesianTexts) {
  EXPECT_EQ(remappedToolkitLocale(AppLocale("jv"))->name(), "id");
  EXPECT_EQ(remappedToolkitLocale(AppLocale("jw", "ID"))->name(), "id");
  EXPECT_FALSE(remappedToolkitLocale(AppLocale("id")));
  EXPECT_TRUE(isRightToLeft(AppLocale("ar")));
  EXPECT_TRUE(isRightToLeft(AppLocale("ur")));
  EXPECT_FALSE(isRightToLeft(AppLocale("pt", "BR")));
}

// Two-letter and three-letter codes are accepted in either case, including the bibliographic "fre"
// for French. An undetermined, unknown, empty or malformed code gives no name instead of echoing
// the code.
TEST(AppLocaleTest, LanguageCodesOfTracksAreNamedInTheInterfaceLanguage) {
  struct Case {
    const char* code;
    AppLocale in;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"por", AppLocale("en"), "Portuguese"},       {"eng", AppLocale("pt", "BR"), "Inglês"},
      {"pt", AppLocale("pt", "BR"), "Português"},   {"fre", AppLocale("de"), "Französisch"},
      {"SPA", AppLocale("fr"), "Espagnol"},         {"und", AppLocale("en"), std::nullopt},
      {"xyz", AppLocale("en"), std::nullopt},       {"", AppLocale("en"), std::nullopt},
      {"p-t", AppLocale("en"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(languageDisplayName(c.code, c.in), c.name) << c.code << " in " << c.in.name();
}

// The picker has its own order, unlike the sorted supported list. It leaves out plain pt and adds
// "auto", so it also has 26 entries.
TEST(UiLanguageTest, PickerOrderNamesAndFlags) {
  std::vector<std::string> codes;
  for (const UiLanguage& language : uiLanguages()) codes.push_back(language.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"auto", "pt_BR", "en", "ru", "es", "pt_PT", "de", "fr", "it",
                                              "tr", "ar", "hi", "zh", "id", "vi", "th", "ja", "ko", "bn",
                                              "pa", "jv", "ur", "sw", "mr", "te", "ta"}));
  const auto& byCode = uiLanguagesByCode();
  EXPECT_EQ(byCode.size(), 26u);
  EXPECT_EQ(byCode.at("auto").flag, "\U0001F310");
  // A flag is a pair of regional indicator letters, here B and R; "auto" has a single globe
  // character instead.
  EXPECT_EQ(byCode.at("pt_BR").flag, "\U0001F1E7\U0001F1F7");
  EXPECT_EQ(byCode.at("en").flag, "\U0001F1FA\U0001F1F8");
  EXPECT_EQ(byCode.at("pt_PT").nativeName, "Português (Portugal)");
  EXPECT_EQ(byCode.at("zh").nativeName, "中文 (简体中文)");
  std::vector<std::string> rtl;
  for (const UiLanguage& language : uiLanguages())
    if (language.isRtl) rtl.push_back(language.code);
  EXPECT_EQ(rtl, (std::vector<std::string>{"ar", "ur"}));
  // Compares addresses: repeated calls must return the same map, not an equal copy.
  EXPECT_EQ(&uiLanguagesByCode(), &byCode);
}

// Here pt_MZ gives pt_BR, because the picker has no plain pt entry to fall back on. Languages
// without an entry, and the C locale, give English.
TEST(UiLanguageTest, SystemLanguageFollowsTheDevice) {
  struct Case {
    const char* lang;
    const char* code;
  };
  const Case cases[] = {{"pt_MZ.UTF-8", "pt_BR"}, {"pt_PT.UTF-8", "pt_PT"}, {"de_AT.UTF-8", "de"},
                        {"nb_NO.UTF-8", "en"},   {"ar_EG.UTF-8", "ar"},   {"C", "en"}};
  for (const Case& c : cases) {
    // Created anew in each round, so the old values are back before the next case. The result has
    // to follow each change, so a value remembered from the first call would fail here.
    LocaleEnvironment env(c.lang);
    EXPECT_EQ(systemUiLanguage().code, c.code) << c.lang;
  }
}

}  // namespace
}  // namespace narvo::l10n
