/*
 * Starts the whole application on a temporary home and a fake clock, and checks what the bootstrap
 * hands out and in which order its steps act. Each test takes the fixture's environment, replaces
 * the hooks it is about, and waits for the bootstrap task or watches it while moving the clock.
 * The preferences and the download engine are shared by the process, so state can pass from one
 * test to the next. Many tests therefore end by flushing the preferences while the temporary home
 * still exists. The later tests call the sign-in and sign-out callbacks directly.
 */
#include "app/bootstrap/bootstrap.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/async/completer.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/ranged_downloader.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/media_engine_settings.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/library/content_progress_provider_test_access.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo::core;
using namespace narvo::bootstrap;
using namespace std::chrono_literals;

namespace {

class BootstrapTest : public narvo::core::test::AsyncTest {
 protected:
  // A base in which the media engine and buffer profile steps finish at once, and capacity
  // detection and the error reporter are off. No preferences hook is set, so a test that gets as
  // far as the local data supplies its own.
  BootstrapEnvironment environment() {
    BootstrapEnvironment env;
    // Time limits measured on this clock expire only when a test advances it, so none depends on
    // real waiting.
    env.clock = &clock;
    env.prepareMediaEngine = [] { return Task<void>::fromValue(); };
    env.loadBufferProfiles = [] { return Task<void>::fromValue(); };
    env.detectCapacity = false;
    env.startErrorReporter = false;
    env.startWindow = [this] {
      ++janelaIniciada;
      return Task<void>::fromValue();
    };
    return env;
  }

  narvo::test::TempHome home;
  FakeClock clock;
  // Counts the calls of the window step: 1 after a full start, 0 when an earlier step failed.
  int janelaIniciada = 0;
};

TEST_F(BootstrapTest, PreparesLocalStorageAndTheWindowAndGivesTheServices) {
  auto env = environment();
  env.openPreferences = [] { return AppPreferences::instance(); };
  env.detectCapacity = true;
  auto services = wait(bootstrapApp({}, env));
  ASSERT_TRUE(services);
  EXPECT_TRUE(services->settingsProvider);
  ASSERT_TRUE(services->xtreamProvider) << "the catalogue provider is one of the local loads";
  EXPECT_FALSE(services->xtreamProvider->activeAccount());
  // A sign-in merges the cloud copy of the accounts (nobody is signed in here: nothing to pull).
  ASSERT_TRUE(services->authProvider->onSignedIn);
  services->authProvider->onSignedIn();
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return services->xtreamProvider->accountsSynced(); }));
  auto* prefs = wait(AppPreferences::instance());
  // The key may be written after the bootstrap has finished, so the main loop runs until it
  // appears.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return prefs->containsKey("device.capacity_profile_v2"); }))
      << "the capacity profile is stored on the first run";
  EXPECT_EQ(prefs->getString("device.capacity_profile_v2"), std::optional<std::string>("highEnd"));
  wait(prefs->flush());
  EXPECT_EQ(janelaIniciada, 1);
  EXPECT_EQ(databasesDirectory(), home.dataHome() / "com.narvo.player" / "bancos");
  EXPECT_TRUE(std::filesystem::is_directory(databasesDirectory()));
  // Exactly owner read, write and search: a bit for the group or for others would fail the
  // comparison.
  EXPECT_EQ(std::filesystem::status(databasesDirectory()).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(BootstrapTest, MakesOneDownloadEngineAndKeepsTheDownloadFolderInStep) {
  auto env = environment();
  env.openPreferences = [] { return AppPreferences::instance(); };
  auto services = wait(bootstrapApp({}, env));
  auto* engine = narvo::library::RangedDownloader::instance();
  ASSERT_NE(engine, nullptr);
  auto& storage = narvo::library::DownloadStorage::instance();
  // Where downloads go for a chosen base folder (none: the user's Downloads folder).
  auto folderFor = [&](std::optional<std::string> chosen) {
    // A second storage object with the same folder lookup works out the expected path, so the test
    // does not depend on where the machine keeps its downloads.
    narvo::library::DownloadStorage expected;
    expected.downloadsFolderLookup = storage.downloadsFolderLookup;
    expected.setChosenFolder(std::move(chosen));
    return expected.downloadsDirectoryPath();
  };
  EXPECT_EQ(storage.downloadsDirectoryPath(), folderFor(services->preferenciasDesktop->pastaDeDownloads()));
  EXPECT_TRUE(services->contentProgressProvider);
  const std::string chosen = (home.home() / "Filmes").string();
  wait(services->preferenciasDesktop->definirPastaDeDownloads(chosen));
  EXPECT_EQ(storage.downloadsDirectoryPath(), std::filesystem::path(chosen) / "NarvoDownloads");
  wait(services->preferenciasDesktop->definirPastaDeDownloads(std::nullopt));
  EXPECT_EQ(storage.downloadsDirectoryPath(), folderFor(std::nullopt));
  // The line above compares two results of the same class. This one also shows that the earlier
  // choice was really dropped.
  EXPECT_NE(storage.downloadsDirectoryPath(), std::filesystem::path(chosen) / "NarvoDownloads");
  // A second start keeps the engine the queue already found.
  auto again = wait(bootstrapApp({}, env));
  EXPECT_EQ(narvo::library::RangedDownloader::instance(), engine);
  wait(wait(AppPreferences::instance())->flush());
}

TEST_F(BootstrapTest, ARecordedPositionSurvivesARestartAndHeadsContinueWatching) {
  using narvo::library::ContentProgressCache;
  const auto file = home.home() / "preferences-of-the-run.json";
  // Kept for the process: the download queue, a process singleton, keeps the first store and
  // cache it was started with.
  static auto& stores = *new std::vector<std::shared_ptr<AppPreferences>>();
  static auto& caches = *new std::vector<std::unique_ptr<ContentProgressCache>>();
  std::vector<std::string> watched;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "second start");
    // Each run opens the same file as a new store with a new cache, so the second run knows only
    // what the first one flushed.
    auto prefs = wait(AppPreferences::open(file));
    stores.push_back(prefs);
    // The hook hands out a raw pointer. The captured shared pointer and the static list keep the
    // store alive behind it.
    auto open = [prefs] { return Task<AppPreferences*>::fromValue(prefs.get()); };
    caches.push_back(std::make_unique<ContentProgressCache>(open, &clock));
    auto env = environment();
    env.openPreferences = open;
    env.progressCache = caches.back().get();
    env.activeAccount.activeAccountId = [] { return std::optional<std::string>("acc"); };
    // The callback is dropped: the account stays "acc" for the whole run, so only the binding made
    // at the start counts.
    env.activeAccount.addListener = [](std::function<void()>) {};
    env.addWatchedKey = [&watched](std::string account, std::string key) { watched.push_back(account + "|" + key); };
    auto services = wait(bootstrapApp({}, env));
    auto progress = services->contentProgressProvider;
    ASSERT_TRUE(progress);
    EXPECT_EQ(narvo::library::test::ContentProgressProviderTestAccess::userId(*progress), "acc") << "bound before the first screen";
    if (run == 0) {
      EXPECT_TRUE(progress->continueWatching().empty());
      narvo::library::ProgressUpdate update;
      update.contentId = "movie_42";
      // 600 of 3000 seconds is 20 percent, so this one stays in the list to continue.
      update.positionSeconds = 600;
      update.durationSeconds = 3000;
      update.contentTitle = "Quarenta e dois";
      wait(progress->updateProgress(update));
      update.contentId = "movie_99";
      // The same update object is reused, so the duration is still 3000: 2950 of it is about 98
      // percent, which counts as finished.
      update.positionSeconds = 2950;
      wait(progress->updateProgress(update));
      // The fake clock stands still by itself, so work delayed by up to two seconds falls due only
      // here. The flush then waits for the file.
      clock.advance(2s);
      wait(prefs->flush());
      EXPECT_EQ(watched, std::vector<std::string>{"acc|movie_99"}) << "finished movies reach the catalogue";
    } else {
      ASSERT_FALSE(progress->continueWatching().empty());
      // The list gives the bare id "42", while the progress is stored and looked up under
      // "movie_42".
      EXPECT_EQ(progress->continueWatching().front().id, "42");
      EXPECT_EQ(progress->continueWatching().front().progress.positionSeconds, 600);
      EXPECT_EQ(progress->getProgress("movie_42")->contentTitle, std::optional<std::string>("Quarenta e dois"));
    }
    clock.advance(1min);  // the scheduled clean-up runs
    wait(prefs->flush());
  }
}

TEST_F(BootstrapTest, BufferProfilesAreAwaitedAtMostEightSeconds) {
  auto env = environment();
  env.openPreferences = [] { return AppPreferences::instance(); };
  Completer<void> never;
  // The hook holds only the task. The completer stays in the test body and is never completed, so
  // the profiles stay pending throughout.
  env.loadBufferProfiles = [pending = never.task()] { return pending; };
  auto out = watch(bootstrapApp({}, env));
  // The time limit must be running before the clock moves: a timer set after the advance would
  // count from the later time.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return clock.pendingTimers() > 0; }));
  // 7999 ms leaves the limit one millisecond short, and the next step reaches exactly 8000 ms.
  clock.advance(7999ms);
  EXPECT_FALSE(out->done);
  clock.advance(1ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
  EXPECT_FALSE(out->error) << "the bootstrap goes on without them";
  wait(wait(AppPreferences::instance())->flush());
}

TEST_F(BootstrapTest, InstallsTheMediaEngineAndKeepsItsSwitchesInStepWithTheDesktopPreference) {
  namespace playback = narvo::playback;
  // The player platform is one per process. Clearing it first shows that the instance found below
  // was installed by this bootstrap.
  playback::PlayerPlatform::setInstance(nullptr);
  auto env = environment();
  env.openPreferences = [] { return AppPreferences::instance(); };
  auto services = wait(bootstrapApp({}, env));
  EXPECT_TRUE(std::dynamic_pointer_cast<playback::MediaEnginePlayerPlatform>(playback::PlayerPlatform::instance()));
  EXPECT_DOUBLE_EQ(playback::MediaEngineSettings::subtitleMaxFontSize, 64.0);
  // Whatever the stored value was, this sequence makes at least two real changes, one in each
  // direction. Both engine switches must follow every time.
  for (bool on : {true, false, true}) {
    wait(services->preferenciasDesktop->definirDecodificacaoPorHardware(on));
    EXPECT_EQ(playback::MediaEngineSettings::hardwareDecoding, on);
    EXPECT_EQ(playback::MediaEngineSettings::liveHardwareDecoding, on);
  }
  // Cleared again so that the installed platform does not stay behind for later tests.
  playback::PlayerPlatform::setInstance(nullptr);
  wait(wait(AppPreferences::instance())->flush());
}

TEST_F(BootstrapTest, SlowLocalDataFailsAfterFifteenSecondsWithTheFixedMessage) {
  auto env = environment();
  Completer<AppPreferences*> never;
  // The waiting frames keep copies of the environment: a Completer captured here would live in
  // them and never be dropped, so frames and task would keep each other alive. They get the task.
  env.openPreferences = [pending = never.task()] { return pending; };
  auto out = watch(bootstrapApp({}, env));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return clock.pendingTimers() > 0; }));

  // Same edge as for the buffer profiles, but at 15 seconds: 14999 ms is still waiting, and one
  // more millisecond ends it with an error instead of going on.
  clock.advance(14999ms);
  EXPECT_FALSE(out->done);
  clock.advance(1ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
  ASSERT_TRUE(out->error);
  try {
    // Only TimeoutError is caught, so an error of another type leaves the test body and fails the
    // test.
    std::rethrow_exception(out->error);
  } catch (const TimeoutError& e) {
    EXPECT_STREQ(e.what(), "Os dados locais demoraram demais para abrir");
  }
  // The load itself goes on; the completer dropped here fails it, and the frames finish.
}

TEST_F(BootstrapTest, AFailingStepFailsTheBootstrapWithItsError) {
  auto env = environment();
  env.prepareMediaEngine = [] {
    return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("libmpv missing")));
  };
  EXPECT_THROW(
      {
        try {
          // The inner handler checks the text and throws the error again, so that the outer macro
          // can check its type. Both must match the error given by the failing step.
          wait(bootstrapApp({}, env));
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "libmpv missing");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(janelaIniciada, 0) << "steps after a failure do not run";
}

TEST_F(BootstrapTest, ParentalControlIsALocalLoadAndReloadsAfterASignIn) {
  narvo::test::TempDir dir;
  // Declared before the services, because the storage hook returns a reference to it and the
  // provider may use it as long as they live.
  LinuxSecureStorage vault(std::make_unique<KeyringSecureStorage>(), Cofre(dir.path() / "cofre.dat"));
  // The PIN is in the vault before the start, as a legacy digest with version "1", so hasPin can
  // be true only if the bootstrap loaded it.
  wait(vault.write(narvo::settings::kSecurePinHash, narvo::settings::legacyPinDigest("1234"), {}));
  wait(vault.write(narvo::settings::kSecurePinVersion, "1", {}));
  auto env = environment();
  env.openPreferences = [] { return AppPreferences::instance(); };
  env.parental.storage = [&vault]() -> SecureStorage& { return vault; };
  env.parental.iterations = 1000;
  BootstrapOptions options;
  options.autoLogin = false;
  auto services = wait(bootstrapApp(options, env));
  ASSERT_TRUE(services->parentalControlProvider);
  EXPECT_TRUE(services->parentalControlProvider->hasPin()) << "loaded before the services were handed out";
  EXPECT_FALSE(services->parentalControlProvider->enabled());

  // Written straight to the store, past the provider, which still holds the value it loaded. Only
  // a reload can make it see the change.
  wait(AppPreferences::instance())->setBool(narvo::settings::kPrefEnabled, true);
  int notified = 0;
  // Added after the first load, so the count starts at zero and rises only with what the sign-in
  // sets off.
  services->parentalControlProvider->addListener([&] { ++notified; });
  ASSERT_TRUE(services->authProvider->onSignedIn);
  services->authProvider->onSignedIn();
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return notified > 0; }));
  // Needs both halves: the PIN from the vault and the enabled flag that the reload has just read.
  EXPECT_TRUE(services->parentalControlProvider->isActive());
  wait(wait(AppPreferences::instance())->flush());
}

}  // namespace

namespace {

// A sign-in right after a sign-out: its cloud pull waits for the whole wipe (the guide is step 8).
TEST_F(BootstrapTest, ASignInRightAfterASignOutPullsOnlyAfterTheWipe) {
  auto env = environment();
  env.openPreferences = [] { return AppPreferences::instance(); };
  narvo::sources::EpgService epg;
  // The guide belongs to the test, which can then listen for the moment the wipe reaches it.
  env.epg = &epg;
  auto services = wait(bootstrapApp({.autoLogin = false}, env));
  std::vector<std::string> order;
  epg.addListener([&] { order.push_back("guide cleared"); });
  auto catalogo = services->xtreamProvider;
  catalogo->addListener([&] {
    // The provider can notify many times. Only the first notification with a sync running or done
    // is recorded, so "pull" appears at most once and marks its beginning.
    if ((catalogo->isSyncingAccounts() || catalogo->accountsSynced()) &&
        std::find(order.begin(), order.end(), "pull") == order.end())
      order.push_back("pull");
  });
  // The two calls follow each other without a turn of the main loop between them, so the sign-in
  // arrives while the wipe can still have steps to run.
  services->authProvider->onSignedOut(false);
  services->authProvider->onSignedIn();
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return catalogo->accountsSynced(); }));
  ASSERT_FALSE(order.empty());
  // The expected order is "guide cleared" and then "pull". A pull that did not wait would be the
  // first entry.
  EXPECT_EQ(order.front(), "guide cleared") << "the pull began before the wipe ended";
  EXPECT_NE(std::find(order.begin(), order.end(), "pull"), order.end());
  wait(wait(AppPreferences::instance())->flush());
}

}  // namespace
