/*
 * Runs the content preloader against a local fake server and checks the progress it publishes, the
 * database mirror it writes and the requests it makes. The fixture joins the preloader to the
 * test's clock, cache, capacity and preferences, and a listener copies each progress value into a
 * list from which the tests read steps and texts. A test starts its account first, then makes the
 * preloader, then runs it. Mirror rows are polled while the main loop turns, because a write may
 * finish after the run itself has ended.
 */
#include "app/content/content_preloader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/content/content_database.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "tests/app/catalogue/xtream_provider_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/screenshot.hpp"

namespace narvo::content {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using catalogue::test::LogCapture;
using narvo::test::FakeXtreamServer;
using catalogue::RowsPtr;
using core::Task;

class ContentPreloaderTest : public catalogue::test::XtreamProviderTest {
 protected:
  // Cancels the run, then turns the main loop for a full 100 ms (the condition never holds) so
  // that queued work can finish while the database and cache still exist. The base teardown comes
  // last. A test that made no preloader skips the cancel.
  void TearDown() override {
    if (preloader) preloader->cancelRunning();
    narvo::test::runMainLoopUntil([] { return false; }, 100ms);
    XtreamProviderTest::TearDown();
  }

  // The preloader over this test's parts; call after start().
  void makePreloader(fs::path databaseFile = {}) {
    if (databaseFile.empty()) databaseFile = home_.dataHome() / "bancos" / kContentDatabaseFile;
    database = std::make_unique<ContentDatabase>(ContentDatabaseOptions{.file = databaseFile});
    // The options take plain pointers into the fixture, so those parts have to outlive the
    // preloader. The image cache goes in through a lambda that reads the member when called; it is
    // null unless a test has set it.
    ContentPreloaderOptions o;
    o.clock = &clock;
    o.database = database.get();
    o.persistentCache = &cache;
    o.capacity = capacity_.get();
    o.imageCache = [this] { return images; };
    o.openPreferences = [this] { return Task<core::AppPreferences*>::fromValue(prefs_.get()); };
    preloader = std::make_unique<ContentPreloader>(std::move(o));
    preloader->progress().addListener([this] { published.push_back(preloader->progress().value()); });
  }

  std::vector<int> steps() const {
    std::vector<int> out;
    for (const auto& p : published) out.push_back(p.step);
    return out;
  }
  // Gives 0 while the file does not exist, so a poll may start before the mirror is written. The
  // count runs on a connection of its own and so sees committed rows.
  std::int64_t rowsIn(const std::string& kind) {
    if (!fs::exists(database->file())) return 0;
    core::SqliteDb db = core::SqliteDb::open(database->file());
    return db.queryInt("SELECT COUNT(*) FROM content WHERE kind = '" + kind + "'").value_or(0);
  }
  bool logged(const std::string& message) {
    for (const auto& r : LogCapture::instance().records())
      if (r.message() == message) return true;
    return false;
  }

  // Declared before the preloader, which was given a plain pointer to it: members are destroyed in
  // reverse order, so the preloader goes first.
  std::unique_ptr<ContentDatabase> database;
  std::unique_ptr<ContentPreloader> preloader;
  std::shared_ptr<ui_kit::ImageCacheManager> images;
  std::vector<PreloadProgress> published;
};

// The fraction is step / 8, held between 0 and 1, and done forces 1 whatever the step. Percent
// rounds halves up: step 1 is 12.5 and shows 13, step 5 is 62.5 and shows 63.
TEST(PreloadProgressTest, FractionAndPercent) {
  struct Case {
    int step;
    bool done;
    double fraction;
    int percent;
  } cases[] = {{0, false, 0.0, 0}, {1, false, 0.125, 13}, {5, false, 0.625, 63}, {8, false, 1.0, 100},
               {3, true, 1.0, 100}, {12, false, 1.0, 100}, {-1, false, 0.0, 0}};
  for (const Case& c : cases) {
    PreloadProgress p{c.step, "", c.done};
    EXPECT_DOUBLE_EQ(p.fraction(), c.fraction) << c.step;
    EXPECT_EQ(p.percent(), c.percent) << c.step;
  }
  EXPECT_EQ(featuredTitleCount(core::DeviceCapacityProfile::ultraLow), 3u);
  EXPECT_EQ(featuredTitleCount(core::DeviceCapacityProfile::lowEnd), 4u);
  EXPECT_EQ(featuredTitleCount(core::DeviceCapacityProfile::midRange), 6u);
  EXPECT_EQ(featuredTitleCount(core::DeviceCapacityProfile::flagship), 6u);
  core::ApiError timeout = preloadTimeoutError("filmes");
  EXPECT_EQ(timeout.code(), "PRELOAD_TIMEOUT");
  EXPECT_EQ(timeout.message(), "Timeout de 3 min ao carregar filmes no preload");
  EXPECT_EQ(timeout.userMessage(), "O servidor demorou demais para responder.");
  EXPECT_TRUE(timeout.isRetryable());
}

TEST_F(ContentPreloaderTest, ARunPublishesEachStepAndMirrorsTheThreeLists) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makePreloader();
  wait(preloader->preloadAll(provider, nullptr));
  // The first 0 is the reset with an empty text, the second the connecting step. Steps 2 and 4
  // come after the series and the movies, 6 and 7 do not occur in this run, and 8 carries done.
  EXPECT_EQ(steps(), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 8}));
  std::vector<std::string> texts;
  for (const auto& p : published) texts.push_back(p.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"", "Connecting...", "Loading series...", "Optimizing...",
                                             "Loading movies...", "Optimizing...", "Loading channels...", "Ready!"}));
  EXPECT_TRUE(published.back().done);
  EXPECT_EQ(std::count_if(published.begin(), published.end(), [](const auto& p) { return p.done; }), 1);
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return rowsIn("series") == 30 && rowsIn("movie") == 120 && rowsIn("live") == 40; }, 10s));
  EXPECT_FALSE(preloader->groupedMovies());  // the desktop groups nothing

  // With a message set its texts are shown instead.
  published.clear();
  wait(preloader->preloadAll(provider, l10n::lookupAppLocalizations(l10n::AppLocale("en"))));
  EXPECT_EQ(published[1].text, "Connecting to server...");
  EXPECT_EQ(published[4].text, "Loading movies...");
  EXPECT_EQ(published.back().text, "Finalizing...");
}

TEST_F(ContentPreloaderTest, WithoutAnActiveAccountNothingHappens) {
  start({});
  makePreloader();
  wait(preloader->preloadAll(provider, nullptr));
  EXPECT_TRUE(published.empty());
  EXPECT_FALSE(wait(preloader->restoreFromCache(provider, nullptr)));
  EXPECT_FALSE(wait(preloader->temCatalogoEmCache(provider)));
}

// A failed open still ends in step 8 with done set, so a listener that waits for done gets it, and
// none of the lists is requested.
TEST_F(ContentPreloaderTest, ADatabaseThatCannotOpenEndsTheRunBeforeAnyList) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  fs::path blocked = home_.dataHome() / "bancos" / kContentDatabaseFile;
  fs::create_directories(blocked);  // a folder where the file should be
  makePreloader(blocked);
  // Requests made while the account was starting are dropped here, so the zero counts below speak
  // for the run alone.
  server.clearRequests();
  wait(preloader->preloadAll(provider, nullptr));
  EXPECT_EQ(steps(), (std::vector<int>{0, 0, 8}));
  EXPECT_TRUE(published.back().done);
  EXPECT_TRUE(logged("Erro no preload completo"));
  for (const char* action : {"get_series", "get_vod_streams", "get_live_streams", "get_vod_categories"})
    EXPECT_EQ(requestsFor(server, action), 0u) << action;
}

TEST_F(ContentPreloaderTest, ASeriesListPastTheLimitCountsAsEmpty) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  server.setFault("get_series", narvo::test::FakeFault{.headDelay = 4000ms});
  startOnServer(server);
  makePreloader();
  // Watched, not waited for, because the test has to advance the clock in mid-run. The 3 s poll
  // gives up before the server's 4 s delay is over, so the series are still outstanding when the
  // limit strikes.
  auto run = watch(preloader->preloadAll(provider, nullptr));
  // The other lists are in before the series' time is up.
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return published.back().step == 1 && fs::exists(cache.fileFor("movies_a")) && !provider->liveItems()->empty(); },
      3s));
  narvo::test::runMainLoopUntil([] { return false; }, 200ms);  // the whole movie list is handed over
  // Moves the test clock by the whole limit without real waiting. Done any earlier, the movies and
  // channels could run out of time too.
  clock.advance(kPreloadListLimit);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return run->done; }, 10s));
  EXPECT_EQ(steps(), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 8}));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return rowsIn("movie") == 120 && rowsIn("live") == 40; }, 10s));
  // The series load itself goes on and fills the provider; the run mirrored nothing of it.
  narvo::test::runMainLoopUntil([&] { return !provider->seriesItems()->empty(); }, 5s);
  EXPECT_EQ(rowsIn("series"), 0);
}

TEST_F(ContentPreloaderTest, TheSkipDuringTheMoviesStopsTheRunWithoutItsLastStep) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  server.setFault("get_vod_streams", narvo::test::FakeFault{.headDelay = 600ms});
  startOnServer(server);
  makePreloader();
  auto run = watch(preloader->preloadAll(provider, nullptr));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !published.empty() && published.back().step == 3; }, 5s));
  preloader->cancelRunning();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return run->done; }, 5s));
  // Leaves time for a late step to show up, since the delayed movie answer may still come in after
  // the cancel.
  narvo::test::runMainLoopUntil([] { return false; }, 300ms);
  EXPECT_EQ(published.back().step, 3);
  // The series write had started before the skip: it completes.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return rowsIn("series") == 30; }, 5s));
  EXPECT_EQ(rowsIn("movie"), 0);
}

TEST_F(ContentPreloaderTest, ASecondRunCancelsTheFirst) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makePreloader();
  auto first = watch(preloader->preloadAll(provider, nullptr));
  auto second = watch(preloader->preloadAll(provider, nullptr));
  // Both tasks have to finish: the cancelled run returns instead of hanging, and the count below
  // shows that one run alone publishes done.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return first->done && second->done; }, 10s));
  EXPECT_EQ(std::count_if(published.begin(), published.end(), [](const auto& p) { return p.done; }), 1);
  // The second run's reset came right after the first run's opening step.
  EXPECT_EQ(steps()[0], 0);
  EXPECT_EQ(steps()[2], 0);
}

TEST_F(ContentPreloaderTest, TheCacheIsFreshWhenEitherListIsYoungerThanADay) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makePreloader();
  RowsPtr rows = wait(provider->loadMovies()).valueOrThrow();
  wait(cache.save("movies_a", rows));
  clock.advance(23h);
  wait(cache.save("series_a", rows));
  // One list under 24 h is enough, and here it is the series. Account b has nothing saved and so
  // is not fresh. Another 23 h bring the series to 25 h and the movies to 48 h, and the answer
  // turns to false.
  clock.advance(2h);  // movies 25 h old, series 2 h
  EXPECT_TRUE(wait(preloader->temCatalogoEmCache(provider)));
  EXPECT_FALSE(wait(preloader->temCatalogoEmCache(provider, std::string("b"))));
  clock.advance(23h);
  EXPECT_FALSE(wait(preloader->temCatalogoEmCache(provider)));
}

TEST_F(ContentPreloaderTest, TheMirrorIsWrittenButNeverReadBack) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makePreloader();
  wait(preloader->preloadAll(provider, nullptr));
  // The movies must be in the mirror before the wipe; a write still under way could refill it and
  // spoil the zero checked at the end.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return rowsIn("movie") == 120; }, 10s));
  wait(database->wipe());
  provider->clearMemoryCaches();
  published.clear();
  // The catalogue comes back from the persistent cache; the emptied mirror plays no part.
  EXPECT_TRUE(wait(preloader->restoreFromCache(provider, nullptr)));
  EXPECT_EQ(provider->movieItems()->size(), 120u);
  // A restore publishes fewer steps than a full run and ends on 6 without done.
  EXPECT_EQ(steps(), (std::vector<int>{0, 1, 4, 6}));
  EXPECT_EQ(published.back().text, "Finalizing...");
  EXPECT_FALSE(published.back().done);
  EXPECT_EQ(rowsIn("movie"), 0);
}

// A link account whose channel logos are served by a loopback image host.
TEST_F(ContentPreloaderTest, OnTheDesktopTheWarmUpFetchesOnlyTheFirstChannelLogosOnce) {
  narvo::test::LoopbackServer host;
  const std::string logo = host.baseUrl() + "/logo";
  std::string playlist = "#EXTM3U\n";
  // Among the first four channels logo 2 appears twice and logo 3 is cached beforehand, which
  // leaves 1 and 2 to fetch. 5 and 6 belong to channels past the fourth and must not be asked for.
  const char* logos[] = {"1", "2", "2", "3", "5", "6"};  // the first four: 1, 2, 2, 3
  for (int i = 0; i < 6; ++i) {
    playlist += "#EXTINF:-1 tvg-id=\"c" + std::to_string(i) + "\" tvg-logo=\"" + logo + logos[i] +
                ".png\" group-title=\"News\",Canal " + std::to_string(i) + "\n" + host.baseUrl() + "/live/" +
                std::to_string(i) + ".ts\n";
  }
  host.on("GET", "/lista.m3u", narvo::test::ScriptedReply{.body = playlist, .contentType = "audio/x-mpegurl"});
  for (const char* n : {"1", "2", "3", "5", "6"})
    host.on("GET", std::string("/logo") + n + ".png",
            narvo::test::ScriptedReply{.body = narvo::test::solidImage(2, 2, 0x3366ccff), .contentType = "image/png"});
  start({});
  wait(provider->addLinkAccount(host.baseUrl() + "/lista.m3u", std::string("Lista")));
  ASSERT_TRUE(provider->activeAccountId());
  narvo::test::TempDir imageDir;
  ui_kit::ImageCacheOptions imageOptions;
  imageOptions.directory = imageDir.path() / "images";
  imageOptions.downloads.transport = &transport;
  images = std::make_shared<ui_kit::ImageCacheManager>(imageOptions);
  makePreloader();
  // One logo is cached already: it is not fetched again.
  wait(images->downloadFile(logo + "3.png"));
  // Forgets the playlist request and the early fetch of logo 3, so that the count starts with the
  // preload.
  host.clearRequests();

  wait(preloader->preloadAll(provider, nullptr));
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] {
        std::size_t n = 0;
        for (const auto& r : host.requests()) n += r.path.starts_with("/logo");
        return n >= 2;
      },
      5s));
  // Two logo requests end the poll; the extra 300 ms let an unwanted third one show itself.
  narvo::test::runMainLoopUntil([] { return false; }, 300ms);
  std::vector<std::string> fetched;
  for (const auto& r : host.requests())
    if (r.path.starts_with("/logo")) fetched.push_back(r.path);
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, (std::vector<std::string>{"/logo1.png", "/logo2.png"}));
  for (const std::string& key : prefs_->keys()) EXPECT_FALSE(key.starts_with("tv_featured_carousel")) << key;
}

}  // namespace
}  // namespace narvo::content
