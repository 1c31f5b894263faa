/*
 * Checks how the settings are loaded from a preferences file, migrated, changed and saved. Each
 * case opens a store in its own temporary folder and, where needed, fills it with old values
 * before the provider is loaded, since the load is what runs the migrations. Results are read at
 * up to three levels: the provider in memory, the store it writes to, and a second store opened on
 * the same file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/settings/settings_provider.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

namespace keys = settings_keys;

// The provider works on the same store object that the tests hold in prefs, so a test can prepare
// or inspect keys directly, and sees the provider's writes without opening the file again.
class SettingsTest : public test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    prefs = wait(AppPreferences::open(dir.path() / "preferences.json"));
  }
  std::shared_ptr<SettingsProvider> load() {
    AppPreferences* store = prefs.get();
    // The opener hands out a plain pointer, so prefs must stay alive as long as the provider that
    // load() returns.
    auto open = [store] { return Task<AppPreferences*>::fromValue(store); };
    return wait(SettingsProvider::load(open));
  }
  // What a new store opened on the same file reads: the load waited for its writes.
  std::shared_ptr<AppPreferences> reopened() { return wait(AppPreferences::open(dir.path() / "preferences.json")); }

  narvo::test::TempDir dir;
  std::shared_ptr<AppPreferences> prefs;
};

TEST_F(SettingsTest, AFirstStartCreatesTheMigrationKeysOnDisk) {
  auto settings = load();
  auto disk = reopened();
  EXPECT_EQ(disk->getString(keys::kThemeMode), "dark");
  EXPECT_EQ(disk->getBool(keys::kMobileOnboardingPending), true);
  EXPECT_EQ(disk->getBool(keys::kTmdbPurged), true);
  // The default "auto" is only an answer in memory; no language key is written for it.
  EXPECT_FALSE(disk->containsKey(keys::kLanguageCode));
  EXPECT_EQ(settings->languageCode(), "auto");
  EXPECT_EQ(settings->playerType(), PlayerType::media3);
  EXPECT_EQ(settings->liveStreamFormat(), LiveStreamFormat::ts);
  EXPECT_FALSE(settings->hideFeaturedCarousel());
  EXPECT_EQ(settings->themeMode(), ThemeMode::dark);
}

TEST_F(SettingsTest, AnUpgradedStoreKeepsItsThemeAndOwesNoOnboarding) {
  // A theme stored before the load marks the store as one already in use, so the onboarding is
  // recorded as not pending. An empty store gets true instead.
  prefs->setString(keys::kThemeMode, "light");
  auto settings = load();
  EXPECT_EQ(prefs->getString(keys::kThemeMode), "light");
  EXPECT_EQ(prefs->getBool(keys::kMobileOnboardingPending), false);
  EXPECT_EQ(settings->themeMode(), ThemeMode::light);
}

TEST_F(SettingsTest, OnlyEnglishChineseAndPortugueseCarryOverFromTheOldLanguageKey) {
  struct Case {
    const char* old;
    const char* migrated;
  };
  // The old code must match as a whole: "pt" carries over, but "pt_BR" falls back to "auto".
  for (const Case& c : std::vector<Case>{{"en", "en"}, {"zh", "zh"}, {"pt", "pt"}, {"es", "auto"}, {"pt_BR", "auto"}}) {
    // The cases share one store. Without the clear, a language code left by an earlier load could
    // win over the old key.
    prefs->clear();
    prefs->setString(keys::kLegacyLanguage, c.old);
    auto settings = load();
    EXPECT_EQ(settings->languageCode(), c.migrated) << c.old;
    // The migration reads the old key but leaves it in the store.
    EXPECT_EQ(prefs->getString(keys::kLegacyLanguage), c.old);
  }
  // A stored code is never overwritten by the old key.
  prefs->clear();
  prefs->setString(keys::kLegacyLanguage, "en");
  prefs->setString(keys::kLanguageCode, "fr");
  EXPECT_EQ(load()->languageCode(), "fr");
}

TEST_F(SettingsTest, TheTmdbPurgeRunsOnce) {
  prefs->setString("tmdb_cache_1", "x");
  prefs->setBool("tmdb_enabled", true);
  prefs->setBool(keys::kUseTmdb, true);
  // The purge goes by the start of the key, so a key with "tmdb_" further in is kept.
  prefs->setString("other_tmdb_", "kept");
  load();
  EXPECT_FALSE(prefs->containsKey("tmdb_cache_1"));
  EXPECT_FALSE(prefs->containsKey("tmdb_enabled"));
  EXPECT_FALSE(prefs->containsKey(keys::kUseTmdb));
  EXPECT_TRUE(prefs->containsKey("other_tmdb_"));

  prefs->setString("tmdb_again", "y");
  // The first load stored the purged mark. This load finds it and leaves the new key alone,
  // although its prefix matches.
  load();
  EXPECT_TRUE(prefs->containsKey("tmdb_again"));
}

TEST_F(SettingsTest, StoredNamesThatNameNoValueReadAsTheDefaults) {
  // None of these strings is an exact name of a value: a label, a wrong case, an unknown word, an
  // accented spelling. Each is read as the default, and the load does not fail.
  prefs->setString(keys::kLiveStreamFormat, "HLS");  // the label, not the name
  prefs->setString(keys::kThemeMode, "Dark");
  prefs->setString(keys::kPlayerType, "exoplayer");
  prefs->setString(keys::kAutoUpdateFrequency, "weekly");
  prefs->setString("layout.ordemCategorias.filmes", "alfabética");
  auto settings = load();
  EXPECT_EQ(settings->liveStreamFormat(), LiveStreamFormat::ts);
  EXPECT_EQ(settings->themeMode(), ThemeMode::dark);
  EXPECT_EQ(settings->playerType(), PlayerType::media3);
  EXPECT_EQ(settings->autoUpdateFrequency(), AutoUpdateFrequency::everyday);
  EXPECT_EQ(settings->ordemDasCategorias(CatalogoDasCategorias::filmes), OrdemDasCategorias::recomendada);
  EXPECT_EQ(liveStreamFormatFromName("m3u8"), LiveStreamFormat::m3u8);
  EXPECT_EQ(liveStreamFormatFromName(std::nullopt), LiveStreamFormat::ts);
  // The label and the stored name differ: "HLS" is what is shown for the value stored as "m3u8".
  EXPECT_EQ(displayLabel(LiveStreamFormat::m3u8), "HLS");
}

TEST_F(SettingsTest, SettersWriteAndNotify) {
  auto settings = load();
  int notified = 0;
  settings->addListener([&] { ++notified; });

  settings->setLanguageCode("pt_BR");
  settings->setLiveStreamFormat(LiveStreamFormat::m3u8);
  settings->setHideFeaturedCarousel(true);
  EXPECT_EQ(notified, 3);
  EXPECT_EQ(prefs->getString(keys::kLanguageCode), "pt_BR");
  EXPECT_EQ(prefs->getString(keys::kLiveStreamFormat), "m3u8");
  EXPECT_EQ(prefs->getBool(keys::kHideFeaturedCarousel), true);

  // A value the store refuses stays in memory; the failure is logged, not thrown.
  settings->setLanguageCode("bad \xFF");
  EXPECT_EQ(settings->languageCode(), "bad \xFF");
  EXPECT_EQ(prefs->getString(keys::kLanguageCode), "pt_BR");
  EXPECT_EQ(notified, 4);

  // The file must be up to date before a second store reads it. That store gives back "pt_BR": the
  // refused value does not survive a restart.
  wait(prefs->flush());
  auto again = SettingsProvider::loadFromPreferences(*reopened());
  EXPECT_EQ(again->languageCode(), "pt_BR");
  EXPECT_EQ(again->liveStreamFormat(), LiveStreamFormat::m3u8);
  EXPECT_TRUE(again->hideFeaturedCarousel());
}

TEST_F(SettingsTest, CategoryOrderIsReadEachTimeAndWrittenOnlyWhenItChanges) {
  auto settings = load();
  int notified = 0;
  settings->addListener([&] { ++notified; });

  // This order is already the default for a catalogue with nothing stored, so the call changes
  // nothing: no key is written and no listener is called.
  settings->definirOrdemDasCategorias(CatalogoDasCategorias::series, OrdemDasCategorias::recomendada);
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(prefs->containsKey("layout.ordemCategorias.series"));

  settings->definirOrdemDasCategorias(CatalogoDasCategorias::aoVivo, OrdemDasCategorias::maisConteudo);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(prefs->getString("layout.ordemCategorias.aoVivo"), "maisConteudo");
  // The same value again is no change either, so the count stays at 1.
  settings->definirOrdemDasCategorias(CatalogoDasCategorias::aoVivo, OrdemDasCategorias::maisConteudo);
  EXPECT_EQ(notified, 1);

  prefs->setString("layout.ordemCategorias.filmes", "alfabeticaInversa");  // changed behind its back
  // The new order is seen at once, without a reload, because the getter asks the store and keeps
  // no copy. Each catalogue has its own key, so series still reads the default.
  EXPECT_EQ(settings->ordemDasCategorias(CatalogoDasCategorias::filmes), OrdemDasCategorias::alfabeticaInversa);
  EXPECT_EQ(settings->ordemDasCategorias(CatalogoDasCategorias::series), OrdemDasCategorias::recomendada);
}

}  // namespace
}  // namespace narvo::core
