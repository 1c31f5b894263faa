/*
 * Exercises the preferences store as the application uses it: opened asynchronously, changed in
 * memory, flushed, then checked through the file on disk or a second open. Each test gets its own
 * folder, and corrupt content is planted there before opening. What a corrupt file leads to is
 * read from the log, so two tests add process-wide handlers that write to static vectors. The last
 * test covers the shared instance and where its file lives.
 */
#include "app/core/storage/app_preferences.hpp"

#include <gtest/gtest.h>

#include "app/core/log/logger.hpp"
#include "app/core/storage/preferences_file.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo::core;

namespace {

class AppPreferencesTest : public test::AsyncTest {
 protected:
  narvo::test::TempDir dir;
  std::filesystem::path file() const { return dir.path() / "preferences.json"; }
};

TEST_F(AppPreferencesTest, ChangesReachTheFileAndABurstIsSavedAsOneState) {
  auto prefs = wait(AppPreferences::open(file()));
  // The loop writes 0 to 199 under one key without waiting, so the saved file must hold 199, the
  // last value, not one from the middle of the burst.
  for (int i = 0; i < 200; ++i) prefs->setInt("desktop.volume", i);
  prefs->setString("system.language", "pt_BR");
  prefs->setStringList("tv_search_recent_v1", {"news", "sport"});
  // Removing a key that was never set must neither fail nor disturb the pending changes.
  prefs->remove("missing");
  // The setters are not awaited, so the file can be read with certainty only after the flush has
  // finished.
  wait(prefs->flush());

  auto loaded = loadPreferencesFile(file());
  EXPECT_EQ(loaded.status, PreferencesLoadStatus::loaded);
  EXPECT_EQ(std::get<std::int64_t>(loaded.entries.at("desktop.volume")), 199);
  EXPECT_EQ(std::get<std::string>(loaded.entries.at("system.language")), "pt_BR");

  auto reopened = wait(AppPreferences::open(file()));
  EXPECT_EQ(reopened->getStringList("tv_search_recent_v1"), (StringList{"news", "sport"}));
}

TEST_F(AppPreferencesTest, ACorruptFileIsKeptAsideLoggedAndTheStoreStartsEmpty) {
  // Handlers outlive the test, so the target is static and is registered once; clearing it later
  // drops warnings from earlier tests.
  static std::vector<std::string> warnings;
  static bool added = false;
  if (!added) {
    Logger::addHandler([](const LogRecord& r) {
      if (r.level() == LogLevel::warning) warnings.push_back(r.message());
    });
    added = true;
  }
  warnings.clear();
  // The text breaks off inside the string that names the type, so it is not JSON at all.
  narvo::test::writeFile(file(), "{\"desktop.zoom\": {\"type\": \"dou");
  auto prefs = wait(AppPreferences::open(file()));
  EXPECT_TRUE(prefs->keys().empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("corrompido"), std::string::npos);
  // The name ends in a part that varies from run to run, so the folder is searched by prefix.
  bool keptAside = false;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    keptAside = keptAside || e.path().filename().string().starts_with("preferences.json.corrupt-");
  EXPECT_TRUE(keptAside);
}

TEST_F(AppPreferencesTest, ACorruptFileIsLoggedBySizeAndErrorPositionNeverByContent) {
  static std::vector<std::string> warnings;
  static bool added = false;
  if (!added) {
    Logger::addHandler([](const LogRecord& r) {
      // Filtering by context keeps warnings from other sources out of the exact count of one
      // expected per case.
      if (r.level() == LogLevel::warning && r.context() == "AppPreferences.open") warnings.push_back(r.message());
    });
    added = true;
  }
  const std::string head = R"({"auth.token": {"type": "string", "value": "SEGREDO-)";
  struct Case {
    const char* name;
    std::string content;
    std::string position;
  };
  // Positions count bytes from 1. In the second case the S of the bare word is byte 32; in the
  // first the error lies one past the last byte, hence the + 1. The third is well-formed JSON with
  // an unknown type, so there is no parse position, and the empty string skips both position
  // checks.
  const Case cases[] = {
      // An unterminated string of 100 KB: the parser's message quoted all of it.
      {"unterminated", head + std::string(100'000, 'k'), "first error at byte " + std::to_string(head.size() + 100'000 + 1)},
      {"bad literal", R"({"a": {"type": "int", "value": SEGREDO}})", "first error at byte 32"},
      {"long type", R"({"a": {"type": "SEGREDO-SEGREDO-SEGREDO", "value": 1}})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    warnings.clear();
    narvo::test::writeFile(file(), c.content);
    wait(AppPreferences::open(file()));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].find("SEGREDO"), std::string::npos) << warnings[0];
    // The first case is over 100'000 bytes long, so this bound fails if the content is quoted even
    // in part, beyond a few hundred bytes.
    EXPECT_LT(warnings[0].size(), 400u);
    if (!c.position.empty()) {
      EXPECT_NE(warnings[0].find(std::to_string(c.content.size()) + " bytes"), std::string::npos) << warnings[0];
      EXPECT_NE(warnings[0].find(c.position), std::string::npos) << warnings[0];
    }
  }
}

TEST_F(AppPreferencesTest, TheProcessStoreLivesInTheApplicationSupportFolder) {
  // The temporary home has to be in place before the first instance() call, because the store made
  // then is the one later calls return.
  narvo::test::TempHome home;
  auto* prefs = wait(AppPreferences::instance());
  EXPECT_EQ(prefs->file(), home.dataHome() / "com.narvo.player" / "preferences.json");
  EXPECT_EQ(wait(AppPreferences::instance()), prefs) << "one store per process";
}

}  // namespace
