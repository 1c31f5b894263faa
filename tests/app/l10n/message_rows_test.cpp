/*
 * Compares finished messages with the exact wording expected in chosen locales, and checks rules
 * that hold across sets, such as the order of a date or a text shared by two members. Fixed
 * wordings are listed as rows of locale, reader function and expected string, which expectRows
 * looks up and compares. Other tests call the sets directly, in loops over languages or over the
 * supported locales. The last test goes through a LocalizationController, since ApiError takes its
 * user message from the process-wide current set, and its fixture clears that state afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "app/core/errors/api_error.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localization_controller.hpp"

namespace narvo::l10n {
namespace {

AppLocalizationsPtr setFor(const char* language, const char* country = "") {
  return lookupAppLocalizations(AppLocale(language, country));
}

using Read = std::function<std::string(const AppLocalizations&)>;

// read calls one member on the set that the row names, so members with different arguments fit
// into one table.
struct Row {
  const char* language;
  const char* country;
  Read read;
  std::string expected;
};

void expectRows(std::initializer_list<Row> rows) {
  // All rows share one EXPECT_EQ, whose source line cannot tell them apart. The number counts from
  // 1 and finds the row in its list.
  int line = 0;
  for (const Row& row : rows) {
    ++line;
    EXPECT_EQ(row.read(*setFor(row.language, row.country)), row.expected)
        << "row " << line << " (" << row.language << "_" << row.country << ")";
  }
}

// dayMonthDate takes the month first: 03 and 07 read 03/07 in English but 07/03 in Portuguese. A
// set may also move an argument, as in 12 min left against Restam 12 min, while the value stays as
// passed: 2,1 GB keeps its comma in English and 12345 gets no separator.
TEST(MessageRowsTest, TextsArgumentsAndLineBreaksAsWritten) {
  // The auto& parameter binds to a const set, so a row can call const members only.
  expectRows({
      {"en", "", [](auto& s) { return s.downloadUnexpectedError("Up", "boom"); }, "\"Up\": Unexpected error: boom"},
      {"pt", "", [](auto& s) { return s.downloadFileRemoveFailed("Up"); }, "\"Up\": não foi possível remover o arquivo."},
      {"en", "", [](auto& s) { return s.sourceMethodChoiceHint(); },
       "Choose the method your provider offers.\nYou can change it later at any time."},
      {"en", "", [](auto& s) { return s.signInErrorWithDetail(""); }, "Error signing in: "},
      {"en", "", [](auto& s) { return s.genericError(""); }, "Error: "},
      {"en", "", [](auto& s) { return s.errorCodeCheckDetails("400"); }, "Error 400: Check your details."},
      {"en", "", [](auto& s) { return s.downloadErrorInvalidResponse("?"); },
       "Invalid response from the server (HTTP ?)."},
      {"en", "", [](auto& s) { return s.removeProfileWarning(""); },
       "By removing \"\", you will lose access to the server, favorites and history associated with this "
       "account.\n\nThis action cannot be undone."},
      {"pt", "", [](auto& s) { return s.profileRemovedNotice("Sala"); }, "Perfil \"Sala\" removido"},
      {"en", "", [](auto& s) { return s.seasonNumber(3); }, "Season 3"},
      {"pt", "", [](auto& s) { return s.episodeNumber(12345); }, "Episódio 12345"},
      {"en", "", [](auto& s) { return s.diskSpaceFree("2,1 GB"); }, "2,1 GB free on the disk"},
      {"pt", "", [](auto& s) { return s.diskSpaceFree("2,1 GB"); }, "2,1 GB livres no disco"},
      {"en", "", [](auto& s) { return s.timeRemaining("12 min"); }, "12 min left"},
      {"pt", "", [](auto& s) { return s.timeRemaining("12 min"); }, "Restam 12 min"},
      {"en", "", [](auto& s) { return s.seasonEpisodeShort("2", "10"); }, "S2 · E10"},
      {"pt", "", [](auto& s) { return s.seasonEpisodeShort("2", "10"); }, "T2 · E10"},
      {"en", "", [](auto& s) { return s.dayMonthDate("03", "07"); }, "03/07"},
      {"pt", "", [](auto& s) { return s.dayMonthDate("03", "07"); }, "07/03"},
      {"en", "", [](auto& s) { return s.downloadNotEnoughSpace("700", "12"); },
       "Not enough space (needs ~700 MB · 12 MB free)."},
      {"en", "", [](auto& s) { return s.invalidUrlError(); }, "Please input Valid Url"},
      {"pt", "", [](auto& s) { return s.invalidUrlError(); }, "Por favor, insira uma URL Válida"},
      {"en", "", [](auto& s) { return s.joinAppTitle(); }, "Join Narvo Player"},
      {"pt", "", [](auto& s) { return s.joinAppTitle(); }, "Crie sua conta"},
      {"en", "", [](auto& s) { return s.appStartFailedTitle(); }, "Failed to start the app"},
      {"en", "", [](auto& s) { return s.copyrightFooter("2026"); }, "© 2026 Narvo Player. All rights reserved."},
      {"pt", "", [](auto& s) { return s.copyrightFooter("2026"); }, "© 2026 Narvo Player. Todos os direitos reservados."},
      {"en", "", [](auto& s) { return s.serverUrlHint(); }, "http://example.com:8080"},
      {"pt", "PT", [](auto& s) { return s.serverUrlHint(); }, "http://exemplo.com:8080"},
  });
}

// These methods take a limit that their texts do not insert, because the number is written into
// the wording. The argument must stay without effect, even for a value such as -1.
TEST(MessageRowsTest, ArgumentsNoTextInsertsChangeNothing) {
  for (const char* language : {"en", "pt", "ja"}) {
    auto s = setFor(language);
    EXPECT_EQ(s->downloadQueueFull("100"), s->downloadQueueFull("7")) << language;
    EXPECT_EQ(s->profileLimitReached(5), s->profileLimitReached(-1)) << language;
    EXPECT_EQ(s->passwordRuleMinLength("8"), s->passwordRuleMinLength("")) << language;
  }
  // The argument 3 still gives max 100, and 9 in the next check still gives 5. Showing another
  // limit therefore means changing the texts of the sets, not the argument.
  EXPECT_EQ(setFor("en")->downloadQueueFull("3"), "Queue is full (max 100). Wait for some downloads to finish.");
  EXPECT_EQ(setFor("pt")->profileLimitReached(9), "Limite de 5 perfis atingido. Remova um perfil para adicionar outro.");
}

TEST(MessageRowsTest, DayMonthDateOrderInEverySet) {
  // Month 03, day 07: Korean names both parts; every other set uses one of three orders.
  const std::set<std::string> others{"07.03", "07/03", "03/07"};
  // Month and day are different numbers, so swapped parts can be seen. Outside Korean the check
  // accepts any of the three forms and does not say which locale uses which; a new separator or a
  // missing zero fails.
  for (const AppLocale& locale : supportedAppLocales()) {
    const std::string date = lookupAppLocalizations(locale)->dayMonthDate("03", "07");
    if (locale.languageCode() == "ko") EXPECT_EQ(date, "03월 07일");
    else EXPECT_TRUE(others.count(date)) << locale.languageCode() << "_" << locale.countryCode() << ": " << date;
  }
}

// Both members are read from the same set and compared with each other, so a set may reword its
// error text without a change here.
TEST(MessageRowsTest, ProfileErrorIsTheGenericErrorInEverySet) {
  for (const AppLocale& locale : supportedAppLocales()) {
    auto s = lookupAppLocalizations(locale);
    // {x} looks like a placeholder but is only an argument, and both members have to treat it
    // alike.
    for (const char* error : {"", "timeout", "{x}"}) EXPECT_EQ(s->profileErrorMessage(error), s->genericError(error));
  }
  // Two texts could be equal and both wrong, so one real wording is checked as well.
  EXPECT_EQ(setFor("pt", "BR")->profileErrorMessage("x"), "Erro: x");
}

// The first groups read one member in pt_BR, pt_PT and pt, because the three need not agree:
// finishManagingProfiles has three texts, while for parentalResetDone pt and pt_PT agree and pt_BR
// differs. A regional text that gets lost would show up here as the wording of pt.
TEST(MessageRowsTest, PortugueseVariants) {
  expectRows({
      {"pt", "BR", [](auto& s) { return s.parentalResetDone(); }, "Controle Parental redefinido"},
      {"pt", "PT", [](auto& s) { return s.parentalResetDone(); }, "Controlo Parental redefinido"},
      {"pt", "", [](auto& s) { return s.parentalResetDone(); }, "Controlo Parental redefinido"},
      {"pt", "BR", [](auto& s) { return s.enterCurrentPin(); }, "Digite seu PIN atual"},
      {"pt", "PT", [](auto& s) { return s.enterCurrentPin(); }, "Introduza o seu PIN atual"},
      {"pt", "", [](auto& s) { return s.enterCurrentPin(); }, "Digite o seu PIN atual"},
      {"pt", "BR", [](auto& s) { return s.finishManagingProfiles(); }, "Concluir"},
      {"pt", "PT", [](auto& s) { return s.finishManagingProfiles(); }, "Concluído"},
      {"pt", "", [](auto& s) { return s.finishManagingProfiles(); }, "Completo"},
      {"pt", "BR", [](auto& s) { return s.liveTvTitle(); }, "TV Ao Vivo"},
      {"pt", "PT", [](auto& s) { return s.liveTvTitle(); }, "Em Direto"},
      {"pt", "", [](auto& s) { return s.liveTvTitle(); }, "Ao Vivo"},
      {"pt", "PT", [](auto& s) { return s.accountSaveError("x"); }, "Erro ao guardar: x"},
      {"pt", "PT", [](auto& s) { return s.verificationCodeSentTo("a@b"); },
       "Enviámos um código de 6 dígitos para a@b. Introduza-o aqui para confirmar a sua conta."},
      // Not overridden: the variants show the shared text.
      {"pt", "BR", [](auto& s) { return s.passwordLabel(); }, "Senha"},
      {"pt", "PT", [](auto& s) { return s.passwordLabel(); }, "Palavra-passe"},
      {"pt", "PT", [](auto& s) { return s.videoLabel(); }, "Vídeo"},
  });
}

TEST(MessageRowsTest, SixSetsShowTheEnglishTextOfMarkedRows) {
  // In these six languages the first four rows must read as in English, so adding a translation of
  // one of them means taking its language off this list or moving the row.
  for (const char* language : {"jv", "mr", "sw", "ta", "te", "ur"}) {
    auto s = setFor(language), en = setFor("en");
    EXPECT_EQ(s->parentalPinSetUp(), "PIN set up successfully") << language;
    EXPECT_EQ(s->parentalResetAll(), "Reset All") << language;
    EXPECT_EQ(s->resumeFromPosition("12:03"), "Continue 12:03") << language;
    // Compared with the en set, so a new English wording of this notice needs no change here,
    // unlike the short rows above.
    EXPECT_EQ(s->noProviderAffiliationNotice(), en->noProviderAffiliationNotice()) << language;
    // The two rows these sets word in English of their own.
    EXPECT_EQ(s->adultCategoriesUnlocked(), "+18 categories visible") << language;
    EXPECT_EQ(s->adultCategoriesBlocked(), "+18 categories hidden") << language;
  }
  // English says unlocked where the six sets say visible. The difference shows that their text is
  // a wording of their own and not the fallback to English.
  EXPECT_EQ(setFor("en")->adultCategoriesUnlocked(), "+18 categories unlocked");
  // Portuguese translates both rows, so the English seen above belongs to the six sets and is not
  // fixed for everyone.
  EXPECT_EQ(setFor("pt")->adultCategoriesUnlocked(), "Categorias +18 liberadas");
  EXPECT_EQ(setFor("pt")->parentalPinSetUp(), "PIN configurado com sucesso");
}

// The Arabic texts for 0 and 2 hold no digit: 0 has a sentence that says there are none, and 2 has
// the dual noun. The whole text is therefore compared, as a search for the count would fail on
// them.
TEST(MessageRowsTest, PluralRowsInSeveralLocales) {
  struct Case {
    const char* language;
    std::int64_t count;
    std::string seasons;
    std::string completed;
  };
  // Each set picks its own plural forms: Russian 21 is "one" and 11 "many"; Arabic has zero
  // and two of its own; Japanese has one form for every count.
  const Case cases[] = {
      {"en", 0, "0 seasons", "0 completed"},   {"en", 1, "1 season", "1 completed"},
      {"en", 7, "7 seasons", "7 completed"},   {"en", 1000, "1000 seasons", "1000 completed"},
      {"pt", 1, "1 temporada", "1 concluído"}, {"pt", 7, "7 temporadas", "7 concluídos"},
      {"ru", 21, "21 сезон", "21 завершена"},  {"ru", 3, "3 сезона", "3 завершены"},
      {"ru", 11, "11 сезонов", "11 завершено"},
      {"ar", 0, "لا توجد مواسم", "لا توجد تنزيلات مكتملة"}, {"ar", 2, "موسمان", "تنزيلان مكتملان"},
      {"ar", 11, "11 موسمًا", "11 تنزيلًا مكتملًا"},
      {"ja", 1, "1 シーズン", "1 件完了"},      {"ja", 5, "5 シーズン", "5 件完了"},
  };
  for (const Case& c : cases) {
    auto s = setFor(c.language);
    // Each member has forms of its own: in English seasons changes between 1 and 7 while completed
    // stays the same, and in Portuguese both words change.
    EXPECT_EQ(s->seasonCount(c.count), c.seasons) << c.language << " " << c.count;
    EXPECT_EQ(s->downloadsCompletedCount(c.count), c.completed) << c.language << " " << c.count;
  }
  EXPECT_EQ(setFor("en")->episodeCount(1), "1 episode");
  EXPECT_EQ(setFor("en")->channelCount(2), "2 channels");
  EXPECT_EQ(setFor("pt")->downloadsRemovedCount(3), "3 downloads removidos.");
  EXPECT_EQ(setFor("en")->downloadsInProgressCount("4"), "4 in progress");  // not a plural
}

class ErrorMessagesTest : public ::testing::Test {
 protected:
  // The controller is a local of the test body and is already destroyed when this runs, so it
  // cannot install a set again after the reset.
  void TearDown() override {
    setCurrentLocalizations(nullptr);
    core::setMessageLookup({});
  }
};

TEST_F(ErrorMessagesTest, ApiErrorsTakeTheirUserMessageFromTheCatalogue) {
  using core::ApiError;
  // Has to exist before the messages are read, since the catalogue texts come through the current
  // set that it installs.
  LocalizationController controller("en");
  // Takes the path of a caught exception: an HttpError of kind cancelled goes through
  // fromException and has to come out as the error whose text is Operation cancelled.
  const auto cancelled =
      ApiError::fromException(std::make_exception_ptr(core::HttpError(core::HttpErrorKind::cancelled, "stop")));
  EXPECT_EQ(ApiError::unknown().userMessage(), "An unexpected error occurred. Please try again.");
  EXPECT_EQ(ApiError::unauthorized().userMessage(), "Your session has expired. Please sign in again.");
  EXPECT_EQ(ApiError::serverError().userMessage(), "Server temporarily unavailable. Please try again.");
  // Some of these texts have no full stop, so code that shows them cannot count on a finished
  // sentence.
  EXPECT_EQ(ApiError::notFound().userMessage(), "Content not found");
  EXPECT_EQ(ApiError::network().userMessage(), "Check your connection and try again");
  EXPECT_EQ(cancelled.userMessage(), "Operation cancelled");
  EXPECT_EQ(ApiError::twoFactorRequired().userMessage(), "Two-step verification");
  // The errors are made anew after the switch, so the checks below cover new errors and say
  // nothing about objects made before it.
  controller.setLanguageSetting("pt_PT");
  EXPECT_EQ(ApiError::twoFactorRequired().userMessage(), "Verificação em dois passos");
  EXPECT_EQ(ApiError::notFound().userMessage(), "Conteúdo não encontrado");
  // ur shows English for the marked rows tested above, but this one is translated, so falling back
  // to English is decided row by row and not for the whole language.
  controller.setLanguageSetting("ur");
  EXPECT_EQ(ApiError::network().userMessage(), "اپنا کنکشن چیک کریں اور دوبارہ کوشش کریں");
}

}  // namespace
}  // namespace narvo::l10n
