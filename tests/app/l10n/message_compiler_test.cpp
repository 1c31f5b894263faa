/*
 * Runs the message generator as a separate process on small JSON sets and checks its exit status,
 * its error output and the files it writes; the last test goes through the real messages of the
 * app instead. compile() writes the sets to a temporary directory, passes their paths to the
 * generator and returns the status with the error text. The fault tests feed it sets with one
 * thing wrong and expect the message for it. Two templates serve them, one for placeholders and
 * plurals, one for markers that let a set leave a member out or reuse another's text.
 */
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

// Keys that start with one @ describe the member of that name: the types of its placeholders, and
// markers that excuse other sets from having it. brandOnly is translated in pt alone, and minute
// has one text for every set.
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

// Complete with three members, because the markers of brandOnly and minute excuse it from the
// rest. Some fault cases insert a member after the opening brace, so that brace must stay the
// first character.
const char* kCompleteGerman = R"({"@@locale": "de", "greeting": "Hallo", "welcome": "Willkommen, {name}",
  "files": "{count, plural, one{1 Datei} other{{count} Dateien}}"})";

struct CompilerRun {
  int status = -1;
  std::string errors;
};

class MessageCompilerTest : public ::testing::Test {
 protected:
  // Each pair is a file name without its extension and the JSON text. A test may call this several
  // times with the same names, and the later text must then replace the former.
  CompilerRun compile(const std::vector<std::pair<std::string, std::string>>& sets) {
    std::vector<std::string> argv = {NARVO_L10N_GEN, dir.path().string(), "example.org", "help@example.org"};
    for (const auto& [name, text] : sets) {
      fs::path file = dir.path() / (name + ".json");
      test::writeFile(file, text);
      argv.push_back(file.string());
    }
    test::ChildProcess child(argv);
    CompilerRun run;
    // A child that gives no status within 20 seconds counts as -1, so a hang fails a test that
    // expects 0.
    run.status = child.waitFor(std::chrono::seconds(20)).value_or(-1);
    run.errors = child.stderrText();
    return run;
  }
  test::TempDir dir;
};

TEST_F(MessageCompilerTest, ACompleteSetCompiles) {
  // de_AT is accepted without members because it names de as its parent, and fr because it is
  // marked as pending.
  CompilerRun run = compile({{"en", kTemplate}, {"de", kCompleteGerman}, {"de_AT", R"({"@@locale": "de_AT", "@@parent": "de"})"},
                     {"fr", R"({"@@locale": "fr", "@@pendingTranslation": true})"}});
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string header = test::readFile(dir.path() / "generated_messages.hpp");
  // Placeholder types become C++ types: String is taken as a string_view, int as a 64-bit integer,
  // and a text without placeholders gives a method without arguments.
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
  // replace(1, 0, ...) puts a member right after the opening brace of the valid set, so that
  // member is the one change. The plain files text still names count but is refused, since a
  // plural must stay a plural.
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
    // A run without a status is nonzero too, so the error text is checked as well, and it has to
    // name the member at fault.
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_NE(run.errors.find(c.error), std::string::npos) << c.what << ": " << run.errors;
  }
}

TEST_F(MessageCompilerTest, TheTemplateMustDeclareWhatItUses) {
  // The text uses {name}, but no @welcome entry declares it.
  CompilerRun run = compile({{"en", R"({"@@locale": "en", "welcome": "Welcome, {name}"})"}});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.errors.find("{name} is not a declared placeholder"), std::string::npos) << run.errors;
  // Here the placeholder is declared, but as a String, and a plural form cannot be chosen by text.
  run = compile({{"en", R"({"@@locale": "en", "n": "{c, plural, other{x}}",
                   "@n": {"placeholders": {"c": {"type": "String"}}}})"}});
  EXPECT_NE(run.errors.find("a plural count must be an int"), std::string::npos) << run.errors;
}

// The markers that let a set show English, share another member's text, or take an argument
// that no text inserts.
const char* kMarkedTemplate = R"({
  "@@locale": "en",
  "pinSet": "PIN set",
  "@pinSet": {"englishIn": ["sw", "jv"]},
  "unlocked": "Unlocked",
  "@unlocked": {"ownEnglishIn": ["sw"]},
  "error": "Error: {e}",
  "@error": {"placeholders": {"e": {"type": "String"}}},
  "profileError": "Error: {e}",
  "@profileError": {"placeholders": {"e": {"type": "String"}}, "sameTextAs": "error"},
  "queueFull": "Queue is full (max 100).",
  "@queueFull": {"placeholders": {"limit": {"type": "String", "inserted": false}}}
})";

// Changes the first occurrence only. The searched text must be present: otherwise find gives npos
// and replace throws std::out_of_range, so a case cannot go on with an unchanged template.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST_F(MessageCompilerTest, MarkedRowsAreCheckedInEverySet) {
  // The closing brace is left off so that a case can append a member; with a brace added the set
  // is valid. pinSet and profileError are absent because one shows English here and the other
  // returns the text of error.
  const std::string swahili = R"({"@@locale": "sw", "unlocked": "Visible", "error": "Hitilafu: {e}",
    "queueFull": "Foleni imejaa (max 100).")";
  CompilerRun run = compile({{"en", kMarkedTemplate}, {"sw", swahili + "}"},
                             {"jv", R"({"@@locale": "jv", "@@pendingTranslation": true})"}});
  EXPECT_EQ(run.status, 0) << run.errors;
  struct Case {
    const char* what;
    std::string template_;
    std::string set;
    const char* error;
  };
  const std::string marked = kMarkedTemplate;
  // The pending mark does not excuse the second case: unlocked asks sw for an English wording of
  // its own, so it must be there. In the two cases that change the template the Swahili set is
  // valid, and the fault lies in the English file.
  const Case cases[] = {
      {"a translation of a row the set shows in English", marked, swahili + R"(, "pinSet": "PIN imewekwa"})",
       "sw.json: pinSet: this set shows the English text"},
      {"an English wording of its own left out", marked, R"({"@@locale": "sw", "@@pendingTranslation": true})",
       "sw.json: lacks the member unlocked"},
      {"a text for a member that returns another's", marked, swahili + R"(, "profileError": "x {e}"})",
       "profileError: this member returns the text of error"},
      {"a set that inserts an argument no text inserts", marked,
       R"({"@@locale": "sw", "unlocked": "V", "error": "{e}", "queueFull": "{limit}"})",
       "queueFull: the placeholders differ"},
      {"a template that inserts it", replaced(marked, "(max 100)", "(max {limit})"),
       swahili + "}", "placeholder limit is declared as not inserted"},
      {"a shared text that differs", replaced(marked, R"("profileError": "Error: {e}")", R"("profileError": "Oops {e}")"),
       swahili + "}", "profileError: differs from error"},
  };
  for (const Case& c : cases) {
    CompilerRun failed = compile({{"en", c.template_}, {"sw", c.set}});
    EXPECT_NE(failed.status, 0) << c.what;
    EXPECT_NE(failed.errors.find(c.error), std::string::npos) << c.what << ": " << failed.errors;
  }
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
      // Bit a of the mask tells whether argument a is an integer. Those get 7, and the others a
      // numbered marker in rare brackets, which a text would not contain by chance.
      for (std::size_t a = 0; a < kMessageArgCounts[i]; ++a)
        args.push_back(kMessageIntArgs[i] & (1u << a) ? "7" : "\u27e6arg" + std::to_string(a) + "\u27e7");
      const std::string text = set->message(id, args);
      EXPECT_FALSE(text.empty()) << locale.name() << " " << kMessageNames[i];
      for (std::size_t a = 0; a < args.size(); ++a) {
        if (kMessageNotInsertedArgs[i] & (1u << a)) continue;
        EXPECT_NE(text.find(args[a]), std::string::npos) << locale.name() << " " << kMessageNames[i];
      }
      // An argument no text inserts changes nothing.
      if (kMessageNotInsertedArgs[i]) {
        std::vector<std::string> other = args;
        // 999 is valid as an integer as well as a text, so one value serves both kinds of
        // argument.
        for (std::size_t a = 0; a < other.size(); ++a)
          if (kMessageNotInsertedArgs[i] & (1u << a)) other[a] = "999";
        EXPECT_EQ(set->message(id, other), text) << locale.name() << " " << kMessageNames[i];
      }
      ++rendered;
    }
  }
  // Without these totals a shortened list of locales or members would still pass. Adding a locale
  // means raising 26, and adding a member means raising 660.
  EXPECT_EQ(rendered, 26 * kMessageCount);
  EXPECT_EQ(kMessageCount, 660u);
}

}  // namespace
}  // namespace narvo::l10n
