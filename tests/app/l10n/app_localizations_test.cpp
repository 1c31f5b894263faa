/*
 * Checks how a locale is turned into a set of user texts and how one set becomes current for the
 * whole process. Many tests go through lookupAppLocalizations and compare finished strings, so
 * fallback, regional inheritance, inserted arguments and plural choice are tested together, while
 * selectPluralForm is also called alone. Report templates and date formats have fallbacks of their
 * own and are checked apart from the sets. The last two tests use a LocalizationController, which
 * installs the current set and the message lookup that error texts read. Both outlive a test, so
 * their fixture clears them afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/core/errors/api_error.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/app_localizations_delegate.hpp"
#include "app/l10n/copyright_report_template.hpp"
#include "app/l10n/date_format_locale.hpp"
#include "app/l10n/localization_controller.hpp"
#include "app/l10n/message_table.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::l10n {
namespace {

// An unsupported locale ends in UnsupportedLocaleError, which one test below relies on. Without a
// country the lookup goes by the language alone.
AppLocalizationsPtr set(const char* language, const char* country = "") {
  return lookupAppLocalizations(AppLocale(language, country));
}

TEST(AppLocalizationsTest, EachLocaleGetsItsSetWithACanonicalName) {
  struct Case {
    const char* language;
    const char* country;
    const char* name;
  };
  // Regions without a set of their own fall back to the language: pt_AO gives pt and de_AT gives
  // de. The old codes in and jw come out as id and jv, so localeName() is the name of the set
  // found, not of the locale asked for.
  const Case cases[] = {{"pt", "BR", "pt_BR"}, {"pt", "PT", "pt_PT"}, {"pt", "AO", "pt"}, {"pt", "", "pt"},
                        {"de", "AT", "de"},    {"in", "ID", "id"},    {"jw", "", "jv"},   {"zh", "TW", "zh"}};
  for (const Case& c : cases) EXPECT_EQ(set(c.language, c.country)->localeName(), c.name);
  // The supported list has to agree with the lookup: a listed locale must be accepted by the
  // delegate and lead to a set of exactly its own name, not to a fallback.
  for (const AppLocale& locale : supportedAppLocales()) {
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(locale));
    EXPECT_EQ(lookupAppLocalizations(locale)->localeName(), locale.name());
  }
}

TEST(AppLocalizationsTest, AnUnsupportedLocaleFailsWithTheGeneratorsText) {
  EXPECT_FALSE(AppLocalizationsDelegate::isSupported(AppLocale("he", "IL")));
  // The request uses the old code iw while the expected text says he_IL, so the code is made
  // canonical before the error is built. FAIL() follows the call because a lookup that returned
  // normally would otherwise pass unnoticed.
  try {
    set("iw", "IL");
    FAIL() << "no error";
  } catch (const UnsupportedLocaleError& e) {
    const std::string text = e.what();
    // A result of 0 from rfind with start 0 means the text begins with this sentence. What comes
    // after it is left open.
    EXPECT_EQ(text.rfind("AppLocalizations.delegate failed to load unsupported locale \"he_IL\". This is likely "
                         "an issue with the localizations generation tool. ",
                         0),
              0u)
        << text;
  }
  // The delegate hands the error back inside its result, where the plain lookup throws. For ko the
  // result is ready at once, without a wait.
  auto failed = AppLocalizationsDelegate::load(AppLocale("xx"));
  EXPECT_TRUE(failed.hasError());
  auto loaded = AppLocalizationsDelegate::load(AppLocale("ko"));
  EXPECT_TRUE(loaded.isReady());
  EXPECT_FALSE(loaded.hasError());
  EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
}

TEST(AppLocalizationsTest, TextsOfEnglishAndPortuguese) {
  auto en = set("en"), pt = set("pt"), br = set("pt", "BR");
  EXPECT_EQ(en->updateAvailableTitle(), "New version available");
  EXPECT_EQ(pt->updateAvailableTitle(), "Nova versão disponível");
  EXPECT_EQ(br->updateAvailableTitle(), "Nova versão disponível");
  EXPECT_EQ(pt->shortcutNextPreviousChannel(), "Próximo ou canal anterior");
  EXPECT_EQ(pt->shortcutNextPreviousEpisode(), "Próximo ou episódio anterior");
  // The escape is the one-character ellipsis; three separate dots would not match.
  EXPECT_EQ(en->signingInToAccount(), "Signing in to your account\u2026");
  EXPECT_EQ(pt->removeCompletedDownloadsMessage(), "Os arquivos serão apagados deste computador.");
}

// Arguments go in as given: 1,5 keeps its comma in an English text, 09 keeps its zero, and an
// argument that itself looks like {a} is not expanded a second time.
TEST(AppLocalizationsTest, ArgumentsAreInsertedUnchangedInTheSetsOrder) {
  auto en = set("en"), pt = set("pt");
  EXPECT_EQ(en->emptyListBody(""), "The list  returned no content. Check the list details or refresh.");
  EXPECT_EQ(en->updateDownloadProgress("1,5 MB", "10 MB"), "1,5 MB of 10 MB");
  EXPECT_EQ(pt->downloadProgressOfTotal("{a}", "b"), "{a} de b");
  EXPECT_EQ(en->pinRetryInSeconds("09"), "Try again in 09s");
  EXPECT_EQ(pt->pinRetryInSeconds("30"), "Tente novamente em 30s");
  // The unit is the abbreviation min for 1 as well as for 12345, so this row needs no singular and
  // plural.
  EXPECT_EQ(en->passwordSignInLocked(1, "Google"),
            "Too many wrong passwords. Password sign-in for this account comes back in 1 min. You can still use "
            "Google.");
  EXPECT_NE(en->passwordSignInLocked(12345, "x").find(" 12345 min."), std::string::npos);  // no grouping
  EXPECT_EQ(en->googleServiceErrorDetail("7", "boom"), "Google service error (7): boom");
  EXPECT_EQ(pt->matchKickoffBrasilia("Dom", "1/2", "16:00"), "Dom, 1/2 · 16:00 (horário de Brasília)");
  // The site address is written into the text, not passed.
  EXPECT_NE(en->invalidLoginRecoverElsewhere("G", "R").find(std::string("at ") + NARVO_SITE_ADDRESS + "."),
            std::string::npos);
  EXPECT_EQ(pt->invalidLogin("G", "R"),
            "E-mail ou senha incorretos. Se a conta foi criada com o Google, use G. Para recuperar o acesso, use R.");
}

// weekdayShort picks its text by key, sun giving Sun or Dom, and returns a key it does not know
// unchanged. matchMinute takes text and not a number, which lets added time such as 45+2 through.
TEST(AppLocalizationsTest, SelectAndFixedMessages) {
  for (const char* language : {"en", "pt", "de", "ar"}) {
    auto s = set(language);
    EXPECT_EQ(s->weekdayShort("holiday"), "holiday") << language;
    EXPECT_EQ(s->matchMinute("45+2"), "45+2'") << language;
  }
  EXPECT_EQ(set("en")->weekdayShort("sun"), "Sun");
  EXPECT_EQ(set("pt")->weekdayShort("sun"), "Dom");
  EXPECT_EQ(set("pt", "PT")->weekdayShort("sat"), "Sáb");
}

// English takes the singular for 1 and the plural for 0 and 1000, and 1000 is written without a
// separator. pt_PT has its own verb, Transferir for Baixar, but changes from singular to plural
// between 1 and 4 just as pt does between 1 and 3.
TEST(AppLocalizationsTest, PluralMessagesOfEnglishAndPortuguese) {
  auto en = set("en"), pt = set("pt"), pt_PT = set("pt", "PT");
  EXPECT_EQ(en->downloadsStillRunning(0), "0 downloads are still running and will be paused.");
  EXPECT_EQ(en->downloadsStillRunning(1), "1 download is still running and will be paused.");
  EXPECT_EQ(en->downloadsStillRunning(1000), "1000 downloads are still running and will be paused.");
  EXPECT_EQ(en->episodesQueuedCount(1), "1 episode added to the download queue.");
  EXPECT_EQ(en->episodesQueuedCount(2), "2 episodes added to the download queue.");
  EXPECT_EQ(pt->downloadEpisodesQuestion(1), "Baixar 1 episódio?");
  EXPECT_EQ(pt->downloadEpisodesQuestion(3), "Baixar 3 episódios?");
  EXPECT_EQ(pt_PT->downloadEpisodesQuestion(1), "Transferir 1 episódio?");
  EXPECT_EQ(pt_PT->downloadEpisodesQuestion(4), "Transferir 4 episódios?");
}

// Portuguese, French and Hindi put 0 in "one" too; a one form written with a literal 1 must not
// tell the user of one item when there are none, and one that shows the count keeps it.
TEST(AppLocalizationsTest, AOneFormWrittenWithALiteralOneIsOnlyForOne) {
  EXPECT_EQ(set("pt")->channelCount(0), "0 canais");
  EXPECT_EQ(set("pt")->channelCount(1), "1 canal");
  EXPECT_EQ(set("pt")->episodeCount(0), "0 episódios");
  EXPECT_EQ(set("pt", "BR")->downloadEpisodesQuestion(0), "Baixar 0 episódios?");
  // The French singular spells the count, so 0 stays in it and the noun has no plural s.
  EXPECT_EQ(set("fr")->channelCount(0), "0 chaîne");
  // 21 ends in 1 but not in 11, which puts it in the Russian one form. That form has to insert the
  // count, or 21 channels would read as 1.
  EXPECT_EQ(set("ru")->channelCount(21), "21 канал");
}

// selectPluralForm gets a count, a locale name and a bit mask of the forms a message has, and
// answers with the name of the form to use. The answer has to be in the mask, so the language's
// rule alone does not decide.
TEST(PluralSelectionTest, CldrRulesOfEachLanguage) {
  using namespace detail;
  const unsigned all = kZero | kOne | kTwo | kFew | kMany | kOther;
  struct Case {
    const char* locale;
    long long count;
    unsigned forms;
    const char* form;
  };
  // Russian goes by the last digits: 21 is one, 24 few, 11 many, and 5 falls to other when many is
  // missing. Arabic goes by the remainder of 100: 3 to 10 is few, 11 to 99 many, and 100 other.
  // Japanese has no singular rule, yet an exact 1 takes a one form if the message has it. The
  // unknown zz still gets other for 3.
  const Case cases[] = {
      {"en", 0, kOne | kOther, "other"}, {"en", 1, kOne | kOther, "one"},  {"en", 2, kOne | kOther, "other"},
      {"en", 0, kZero | kOne | kOther, "zero"},  // an exact 0 takes a zero form in any language
      {"ru", 1, all, "one"},   {"ru", 21, all, "one"},  {"ru", 3, all, "few"},   {"ru", 24, all, "few"},
      {"ru", 5, all, "many"},  {"ru", 11, all, "many"}, {"ru", 5, kOne | kOther, "other"},
      {"ar", 0, all, "zero"},  {"ar", 1, all, "one"},   {"ar", 2, all, "two"},   {"ar", 3, all, "few"},
      {"ar", 10, all, "few"},  {"ar", 11, all, "many"}, {"ar", 99, all, "many"}, {"ar", 100, all, "other"},
      {"ar", 2, kFew | kOther, "few"},  // a missing two form falls to few
      {"ja", 1, kOther, "other"},       {"ja", 5, kOne | kOther, "other"}, {"ja", 1, kOne | kOther, "one"},
      {"pt_PT", 2, kOne | kOther, "other"}, {"zz", 3, kOne | kOther, "other"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(selectPluralForm(c.count, c.locale, c.forms), c.form) << c.locale << " " << c.count;
}

TEST(AppLocalizationsTest, RegionalSetsInheritAndOverride) {
  auto pt = set("pt"), br = set("pt", "BR"), pt_PT = set("pt", "PT");
  EXPECT_EQ(pt_PT->googleLinkedNotice(),
            "Pode iniciar sessão com e-mail e palavra-passe ou com o Google, como preferir. Mais nada mudou na sua "
            "conta.");
  // Compared with the pt set instead of a literal, so a new wording in pt needs no change here.
  EXPECT_EQ(br->googleLinkedNotice(), pt->googleLinkedNotice());
  EXPECT_EQ(pt_PT->sortByProviderOrder(), "Ordem do fornecedor");
  EXPECT_EQ(br->sortByProviderOrder(), "Ordem do provedor");
  EXPECT_EQ(pt_PT->qrConfirmCodeLabel(), "Código para confirmar no telemóvel");
  EXPECT_EQ(pt_PT->categoryOrderLive(), "Canais em direto");
  EXPECT_EQ(pt_PT->sortAToZ(), "De A a Z");
  // Both regional sets share this wording, while sortByProviderOrder differs between them. An
  // override added to just one of them would fail here.
  EXPECT_EQ(pt_PT->sourceChangesSaved(), "Alterações salvas");
  EXPECT_EQ(br->sourceChangesSaved(), "Alterações salvas");
}

// A row without a translation gives the English text, not an empty string or an error. pt_PT shows
// Portuguese for sourceSaveFailed, so it does not fall straight to English.
TEST(AppLocalizationsTest, RowsOnlyPortugueseTranslatesShowEnglishElsewhere) {
  EXPECT_EQ(set("de")->sourceSaveFailed(), "Couldn't save. Try again.");
  EXPECT_EQ(set("pt", "PT")->sourceSaveFailed(), "Não foi possível salvar. Tente de novo.");
  EXPECT_EQ(set("ja")->gameGroupBrazil(), "Brazil");
  EXPECT_EQ(set("pt")->gameGroupBrazil(), "Brasil");
}

// The blank lines are part of the template, as room for the answers, so the whole body is compared
// with its line breaks.
TEST(CopyrightReportTemplateTest, BothTemplatesLineByLine) {
  const std::string pt =
      "Nome completo:\nEmpresa que representa, se houver:\nE-mail e telefone para contato:\n\n"
      "Obra protegida e prova de que sou o titular ou o representante:\n\n"
      "Endereço do servidor ou da lista, serviço que a oferece, canal ou título envolvido:\n\n"
      "E-mail da conta do Narvo Player que a cadastrou, se souber:\n\n"
      "Declaro, de boa-fé, que o uso denunciado não é autorizado pelo titular, por contrato ou pela lei. Declaro "
      "que as informações desta denúncia são verdadeiras e que sou o titular dos direitos ou estou autorizado a "
      "agir em nome dele.\n\nAssinatura, com o nome digitado:\n";
  const std::string en =
      "Full name:\nCompany you represent, if any:\nEmail and phone number for contact:\n\n"
      "Protected work and proof that I am the owner or the representative:\n\n"
      "Address of the server or of the list, service that offers it, channel or title involved:\n\n"
      "Email of the Narvo Player account that added it, if you know it:\n\n"
      "I declare, in good faith, that the reported use is not authorized by the rights holder, by contract or by "
      "law. I declare that the information in this report is true and that I am the rights holder or am "
      "authorized to act on their behalf.\n\nSignature, with the typed name:\n";
  // The language picks the template, not the country: the three pt locales share one body, and es
  // and zh get the English one along with en.
  for (const AppLocale& locale : {AppLocale("pt"), AppLocale("pt", "BR"), AppLocale("pt", "PT")}) {
    EXPECT_EQ(copyrightReportTemplate(locale).subject, "Direitos autorais");
    EXPECT_EQ(copyrightReportTemplate(locale).body, pt);
  }
  for (const AppLocale& locale : {AppLocale("en"), AppLocale("es"), AppLocale("zh")}) {
    EXPECT_EQ(copyrightReportTemplate(locale).subject, "Copyright");
    EXPECT_EQ(copyrightReportTemplate(locale).body, en);
  }
}

// The name is tried whole, then cut to its language, then replaced by en: de_XX gives de, and
// qq_ZZ gives en because neither part is known.
TEST(DateFormatLocaleTest, NameThenLanguageThenEnglish) {
  EXPECT_EQ(dateFormatLocale("pt_BR"), "pt_BR");
  EXPECT_EQ(dateFormatLocale("pt_PT"), "pt_PT");
  EXPECT_EQ(dateFormatLocale("de_XX"), "de");
  EXPECT_EQ(dateFormatLocale("jv"), "jv");
  EXPECT_EQ(dateFormatLocale("qq_ZZ"), "en");
  EXPECT_EQ(dateFormatLocale(""), "en");
  // 2026-03-05 12:00 UTC: noon keeps the local date the same in every time zone but the extremes.
  auto moment = std::chrono::system_clock::time_point(std::chrono::seconds(1772712000));
  // The second argument names the fields wanted, and the locale decides their order and padding:
  // yMd in pt puts the day first and gives 05/03/2026.
  EXPECT_EQ(formatDate(moment, "yMMMd", "en"), "Mar 5, 2026");
  EXPECT_EQ(formatDate(moment, "yMd", "pt"), "05/03/2026");
}

class CurrentLocalizationsTest : public core::test::AsyncTest {
 protected:
  void TearDown() override {
    // Without this a later test would read texts in the language left behind here. An empty lookup
    // sends errors back to their built-in text.
    setCurrentLocalizations(nullptr);
    core::setMessageLookup({});
    AsyncTest::TearDown();
  }
  narvo::test::TempDir dir;
};

TEST_F(CurrentLocalizationsTest, TheControllerFollowsTheLanguageSettingWithoutARestart) {
  // Starts from no current set, so the one seen below can come only from the controller.
  setCurrentLocalizations(nullptr);
  EXPECT_EQ(currentLocalizations(), nullptr);
  auto prefs = wait(core::AppPreferences::open(dir.path() / "preferences.json"));
  auto settings = core::SettingsProvider::loadFromPreferences(*prefs);
  // Set before the controller exists: its constructor has to read the stored language, because no
  // change will be announced for it later.
  settings->setLanguageCode("pt_PT");
  {
    // The inner block ends the controller while the settings it follows are still alive.
    LocalizationController controller(*settings);
    ASSERT_NE(currentLocalizations(), nullptr);
    EXPECT_EQ(currentLocalizations()->localeName(), "pt_PT");
    int changes = 0;
    controller.addListener([&] { ++changes; });

    settings->setLanguageCode("jv");
    // The new set is in place as soon as setLanguageCode returns, with no wait in between.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(currentLocalizations()->localeName(), "jv");
    // The toolkit gets id for jv while the app's own texts stay in jv, so the two locales must not
    // be mixed up.
    EXPECT_EQ(controller.toolkitLocale().name(), "id");
    settings->setLanguageCode("jv");
    settings->setHideFeaturedCarousel(true);  // another setting: same locale, no rebuild
    EXPECT_EQ(changes, 1);
    settings->setLanguageCode("ar");
    EXPECT_TRUE(controller.isRightToLeft());
    // The total of 2 stands for jv and ar; the repeated jv and the carousel setting added nothing.
    EXPECT_EQ(changes, 2);
  }
  // Destroying the controller clears the current set, so code that runs later has to cope with
  // null.
  EXPECT_EQ(currentLocalizations(), nullptr);
}

TEST_F(CurrentLocalizationsTest, ErrorTextsComeFromTheCurrentSet) {
  // This constructor takes the language directly, without a settings object. Creating the
  // controller is also what connects the message lookup, as nothing else in this test does.
  LocalizationController controller("en");
  EXPECT_EQ(core::lookupMessage(core::MessageKey::accountBlocked), "Your account has been blocked.");
  EXPECT_EQ(core::lookupMessage(core::MessageKey::blockedReason, {"spam"}), "Reason: spam");
  controller.setLanguageSetting("pt_BR");
  // The lookup follows the current set, so changing the language is enough and nothing has to be
  // registered again.
  EXPECT_EQ(core::lookupMessage(core::MessageKey::networkBlocked), "O acesso por esta rede foi bloqueado.");
  // A message the catalogue does not carry keeps the error's built-in text.
  if (!messageIdByName("operationCancelled")) {
    EXPECT_FALSE(core::lookupMessage(core::MessageKey::operationCancelled));
  }
  // The controller is still alive, so this shows that the lookup depends on the current set:
  // without one it gives no text, not the last one used.
  setCurrentLocalizations(nullptr);
  EXPECT_FALSE(core::lookupMessage(core::MessageKey::accountBlocked));
}

}  // namespace
}  // namespace narvo::l10n
