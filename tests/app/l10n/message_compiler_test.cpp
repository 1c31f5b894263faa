#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::l10n {
namespace {

namespace fs = std::filesystem;

const char* kTemplate = R"({
  "@@locale": "en",
  "greeting": "Hello",
  "welcome": "Welcome, {name}",
  "@welcome": {"placeholders": {"name": {"type": "String"}}},
  "files": "{count, plural, one{1 file} other{{count} files}}",
  "@files": {"placeholders": {"count": {"type": "int"}}},
  "brandOnly": "Brand",
  "@brandOnly": {"translatedOnlyIn": ["pt"]},
  "minute": "{m}'",
  "@minute": {"placeholders": {"m": {"type": "String"}}, "sameInEverySet": true}
})";

const char* kCompleteGerman = R"({"@@locale": "de", "greeting": "Hallo", "welcome": "Willkommen, {name}",
  "files": "{count, plural, one{1 Datei} other{{count} Dateien}}"})";

struct CompilerRun {
  int status = -1;
  std::string errors;
};

class MessageCompilerTest : public ::testing::Test {
 protected:
  CompilerRun compile(const std::vector<std::pair<std::string, std::string>>& sets) {
    std::vector<std::string> argv = {NARVO_L10N_GEN, dir.path().string(), "example.org", "help@example.org"};
    for (const auto& [name, text] : sets) {
      fs::path file = dir.path() / (name + ".json");
      test::writeFile(file, text);
      argv.push_back(file.string());
    }
    test::ChildProcess child(argv);
    CompilerRun run;
    run.status = child.waitFor(std::chrono::seconds(20)).value_or(-1);
    run.errors = child.stderrText();
    return run;
  }
  test::TempDir dir;
};

TEST_F(MessageCompilerTest, ACompleteSetCompiles) {
  CompilerRun run = compile({{"en", kTemplate}, {"de", kCompleteGerman}, {"de_AT", R"({"@@locale": "de_AT", "@@parent": "de"})"},
                     {"fr", R"({"@@locale": "fr", "@@pendingTranslation": true})"}});
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string header = test::readFile(dir.path() / "generated_messages.hpp");
  EXPECT_NE(header.find("std::string welcome(std::string_view name) const"), std::string::npos);
  EXPECT_NE(header.find("std::string files(std::int64_t count) const"), std::string::npos);
  EXPECT_NE(header.find("std::string greeting() const"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir.path() / "message_tables.cpp"));
}

TEST_F(MessageCompilerTest, FaultsInASetStopTheBuild) {
  struct Case {
    const char* what;
    std::string german;
    const char* error;
  };
  const Case cases[] = {
      {"a missing member", R"({"@@locale": "de", "greeting": "Hallo", "welcome": "Hi {name}"})",
       "de.json: lacks the member files"},
      {"a renamed placeholder",
       R"({"@@locale": "de", "greeting": "Hallo", "welcome": "Hi {nom}", "files": "{count, plural, other{{count}}}"})",
       "welcome: the placeholders differ"},
      {"a dropped placeholder",
       R"({"@@locale": "de", "greeting": "Hallo", "welcome": "Hi", "files": "{count, plural, other{{count}}}"})",
       "welcome: the placeholders differ"},
      {"a plural turned plain", R"({"@@locale": "de", "greeting": "Hallo", "welcome": "Hi {name}", "files": "{count}"})",
       "files: the placeholders differ"},
      {"a plural without other",
       R"({"@@locale": "de", "greeting": "Hallo", "welcome": "Hi {name}", "files": "{count, plural, one{{count}}}"})",
       "files: a choice needs an 'other' form"},
      {"an unknown member", std::string(kCompleteGerman).replace(1, 0, R"("gretting": "Hallo", )"),
       "gretting: no such member"},
      {"a text fixed in every set", std::string(kCompleteGerman).replace(1, 0, R"("minute": "{m} min", )"),
       "minute: this member has one text in every set"},
      {"an unbalanced brace", std::string(kCompleteGerman).replace(1, 0, R"("brandOnly": "Marke}", )"),
       "brandOnly: unbalanced '}'"},
  };
  for (const Case& c : cases) {
    CompilerRun run = compile({{"en", kTemplate}, {"de", c.german}});
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_NE(run.errors.find(c.error), std::string::npos) << c.what << ": " << run.errors;
  }
}

TEST_F(MessageCompilerTest, TheTemplateMustDeclareWhatItUses) {
  CompilerRun run = compile({{"en", R"({"@@locale": "en", "welcome": "Welcome, {name}"})"}});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.errors.find("{name} is not a declared placeholder"), std::string::npos) << run.errors;
  run = compile({{"en", R"({"@@locale": "en", "n": "{c, plural, other{x}}",
                   "@n": {"placeholders": {"c": {"type": "String"}}}})"}});
  EXPECT_NE(run.errors.find("a plural count must be an int"), std::string::npos) << run.errors;
}

// Over the real catalogue: every member of every set renders and keeps the English
// placeholders (each text argument shows up; a count of 7 takes a form that spells it).
TEST(MessageCatalogueTest, EverySetHasEveryMemberWithTheEnglishPlaceholders) {
  std::size_t rendered = 0;
  for (const AppLocale& locale : supportedAppLocales()) {
    AppLocalizationsPtr set = lookupAppLocalizations(locale);
    for (std::size_t i = 0; i < kMessageCount; ++i) {
      const auto id = static_cast<MessageId>(i);
      std::vector<std::string> args;
      for (std::size_t a = 0; a < kMessageArgCounts[i]; ++a)
        args.push_back(kMessageIntArgs[i] & (1u << a) ? "7" : "\u27e6arg" + std::to_string(a) + "\u27e7");
      const std::string text = set->message(id, args);
      EXPECT_FALSE(text.empty()) << locale.name() << " " << kMessageNames[i];
      for (const std::string& arg : args) EXPECT_NE(text.find(arg), std::string::npos) << locale.name() << " " << kMessageNames[i];
      ++rendered;
    }
  }
  EXPECT_EQ(rendered, 26 * kMessageCount);
  EXPECT_EQ(kMessageCount, 257u);
}

}  // namespace
}  // namespace narvo::l10n
