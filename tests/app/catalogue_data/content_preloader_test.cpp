/*
 * Runs the start-up preload against a local fake server and checks the steps it publishes, the
 * rows it mirrors into the database and what it leaves alone. A test starts the account, calls
 * makeLocalParts to get a preloader, and then waits for the run or watches it while changing
 * something halfway. The published list records the progress, and rowsIn counts what reached the
 * mirror, which can be later than the end of the run. Slow answers are made with server delays,
 * while time limits and cache ages are passed by moving the test clock.
 */
#include "app/catalogue_data/content_preloader.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/category_groups.hpp"
#include "app/catalogue_data/content_database.hpp"
#include "app/catalogue_data/preload_progress.hpp"
#include "app/core/async/system_clock.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/log/log_record.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "tests/app/catalogue_data/local_catalogue_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/screenshot.hpp"

// The preloader's grouped movies, as the tests read them: test support, outside the product class.
namespace narvo::catalogue_data::test {

// Returns a reference to the preloader's own member, so it must not be used after the preloader is
// gone.
struct ContentPreloaderTestAccess {
  static const std::optional<catalogue::CategoryGroups>& groupedMovies(const ContentPreloader& p) {
    return p.groupedMovies_;
  }
};

}  // namespace narvo::catalogue_data::test

namespace narvo::catalogue_data {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::FakeXtreamServer;
using catalogue::RowsPtr;
using core::Task;
using PreloaderAccess = narvo::catalogue_data::test::ContentPreloaderTestAccess;

// Adds nothing of its own: the provider, preloader, cache, clock and list of published steps used
// below are inherited. It only gives these tests their suite name.
class ContentPreloaderTest : public test::LocalCatalogueTest {};

// The fraction is the step divided by 8, held between 0 and 1, and done makes it 1 whatever the
// step. Percentages round half up: step 1 is 12.5 and shows 13, step 5 is 62.5 and shows 63.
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
  // The name of the list appears only in the technical message; the user sees a general sentence.
  EXPECT_EQ(timeout.message(), "Timeout de 3 min ao carregar filmes no preload");
  EXPECT_EQ(timeout.userMessage(), "O servidor demorou demais para responder.");
  EXPECT_TRUE(timeout.isRetryable());
}

// The plain run from start to end, first with the built-in texts and then with translated ones.
TEST_F(ContentPreloaderTest, ARunPublishesEachStepAndMirrorsTheThreeLists) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makeLocalParts();
  wait(preloader->preloadAll(provider, nullptr));
  // The first 0 is the reset, with an empty text, and the second is the opening step. Steps 6 and
  // 7 do not occur here: the run goes from 5 straight to 8.
  EXPECT_EQ(steps(), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 8}));
  std::vector<std::string> texts;
  for (const auto& p : published) texts.push_back(p.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"", "Connecting...", "Loading series...", "Optimizing...",
                                             "Loading movies...", "Optimizing...", "Loading channels...", "Ready!"}));
  EXPECT_TRUE(published.back().done);
  // Only the closing step may carry done, since that is what marks the end of a run.
  EXPECT_EQ(std::count_if(published.begin(), published.end(), [](const auto& p) { return p.done; }), 1);
  // Polled and not checked at once, because the writes to the mirror may still be going on when
  // the run has ended.
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return rowsIn("kind = 'series'") == 30 && rowsIn("kind = 'movie'") == 120 && rowsIn("kind = 'live'") == 40; }, 10s));
  EXPECT_FALSE(PreloaderAccess::groupedMovies(*preloader));  // the desktop groups nothing

  // With a message set its texts are shown instead.
  published.clear();
  // Index 1 is the opening step and index 4 the movies. The first and last texts differ from the
  // built-in ones, which proves that the translations were used.
  wait(preloader->preloadAll(provider, l10n::lookupAppLocalizations(l10n::AppLocale("en"))));
  EXPECT_EQ(published[1].text, "Connecting to server...");
  EXPECT_EQ(published[4].text, "Loading movies...");
  EXPECT_EQ(published.back().text, "Finalizing...");
}

TEST_F(ContentPreloaderTest, WithoutAnActiveAccountNothingHappens) {
  start({});
  makeLocalParts();
  wait(preloader->preloadAll(provider, nullptr));
  // Not even the reset is published, so a listener hears nothing at all.
  EXPECT_TRUE(published.empty());
  EXPECT_FALSE(wait(preloader->restoreFromCache(provider, nullptr)));
  EXPECT_FALSE(wait(preloader->temCatalogoEmCache(provider)));
}

// The run still ends with a done step, so a screen that waits for it is released although nothing
// was loaded.
TEST_F(ContentPreloaderTest, ADatabaseThatCannotOpenEndsTheRunBeforeAnyList) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  fs::path blocked = home_.dataHome() / "bancos" / kContentDatabaseFile;
  fs::create_directories(blocked);  // a folder where the file should be
  makeLocalParts(blocked);
  // Drops the requests made while the account was started; the counts below are about the run
  // alone.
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
  // The delay is real time. It leaves 3 seconds for the other lists to arrive and 200 ms more for
  // handing them over, and the series are still missing when the clock is moved.
  server.setFault("get_series", narvo::test::FakeFault{.headDelay = 4000ms});
  startOnServer(server);
  makeLocalParts();
  // Watched and not waited for, because the test has to act while the run is still waiting for the
  // series.
  auto run = watch(preloader->preloadAll(provider, nullptr));
  // The other lists are in before the series' time is up.
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return published.back().step == 1 && fs::exists(cache.fileFor("movies_a")) && !provider->liveItems()->empty(); },
      3s));
  narvo::test::runMainLoopUntil([] { return false; }, 200ms);  // the whole movie list is handed over
  // Reaches the limit at once, without waiting for it in real time.
  clock.advance(kPreloadListLimit);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return run->done; }, 10s));
  // The same steps as in a normal run: a list that is too late does not stop the ones after it.
  EXPECT_EQ(steps(), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 8}));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return rowsIn("kind = 'movie'") == 120 && rowsIn("kind = 'live'") == 40; }, 10s));
  // The series load itself goes on and fills the provider; the run mirrored nothing of it.
  narvo::test::runMainLoopUntil([&] { return !provider->seriesItems()->empty(); }, 5s);
  EXPECT_EQ(rowsIn("kind = 'series'"), 0);
}

TEST_F(ContentPreloaderTest, TheSkipDuringTheMoviesStopsTheRunWithoutItsLastStep) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  // Holds the movies back long enough for the skip to fall while they are loading.
  server.setFault("get_vod_streams", narvo::test::FakeFault{.headDelay = 600ms});
  startOnServer(server);
  makeLocalParts();
  auto run = watch(preloader->preloadAll(provider, nullptr));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !published.empty() && published.back().step == 3; }, 5s));
  // Sent at step 3, so the series are already loaded and the movies are not.
  preloader->cancelRunning();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return run->done; }, 5s));
  // The run is over, but the loop turns a little longer so that a step published too late would be
  // seen.
  narvo::test::runMainLoopUntil([] { return false; }, 300ms);
  // Neither step 4 nor the closing step followed.
  EXPECT_EQ(published.back().step, 3);
  // The series write had started before the skip: it completes.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return rowsIn("kind = 'series'") == 30; }, 5s));
  // The movies arrive after the skip and must not be mirrored.
  EXPECT_EQ(rowsIn("kind = 'movie'"), 0);
}

// Both runs are started without waiting between them, and both tasks must finish, the cancelled
// one too.
TEST_F(ContentPreloaderTest, ASecondRunCancelsTheFirst) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makeLocalParts();
  auto first = watch(preloader->preloadAll(provider, nullptr));
  auto second = watch(preloader->preloadAll(provider, nullptr));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return first->done && second->done; }, 10s));
  // Only the second run reaches its closing step; the first ends without one.
  EXPECT_EQ(std::count_if(published.begin(), published.end(), [](const auto& p) { return p.done; }), 1);
  // The second run's reset came right after the first run's opening step.
  EXPECT_EQ(steps()[0], 0);
  // Places 0 and 1 belong to the first run. Had it gone on, step 1 would stand here and not the
  // second run's reset.
  EXPECT_EQ(steps()[2], 0);
}

TEST_F(ContentPreloaderTest, TheCacheIsFreshWhenEitherListIsYoungerThanADay) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makeLocalParts();
  RowsPtr rows = wait(provider->loadMovies()).valueOrThrow();
  // The same rows serve for both lists, since only the time of saving matters here.
  wait(cache.save("movies_a", rows));
  clock.advance(23h);
  wait(cache.save("series_a", rows));
  clock.advance(2h);  // movies 25 h old, series 2 h
  EXPECT_TRUE(wait(preloader->temCatalogoEmCache(provider)));
  // Nothing was saved for account "b", and the fresh list of "a" must not count for it.
  EXPECT_FALSE(wait(preloader->temCatalogoEmCache(provider, std::string("b"))));
  // Now the series are 25 hours old and the movies 48, so neither list is fresh.
  clock.advance(23h);
  EXPECT_FALSE(wait(preloader->temCatalogoEmCache(provider)));
}

TEST_F(ContentPreloaderTest, TheMirrorIsWrittenButNeverReadBack) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  makeLocalParts();
  wait(preloader->preloadAll(provider, nullptr));
  // The mirror's write has to be finished before the wipe, else it could fill the table again
  // afterwards and spoil the last check.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return rowsIn("kind = 'movie'") == 120; }, 10s));
  wait(database->wipe());
  // Without this the provider would still hold the lists and the restore would prove nothing.
  provider->clearMemoryCaches();
  published.clear();
  // The catalogue comes back from the persistent cache; the emptied mirror plays no part.
  EXPECT_TRUE(wait(preloader->restoreFromCache(provider, nullptr)));
  EXPECT_EQ(provider->movieItems()->size(), 120u);
  // A restore has its own shorter sequence. It stops at step 6 without done, so its end shows in
  // the returned value and not in the progress.
  EXPECT_EQ(steps(), (std::vector<int>{0, 1, 4, 6}));
  EXPECT_EQ(published.back().text, "Finalizing...");
  EXPECT_FALSE(published.back().done);
  EXPECT_EQ(rowsIn("kind = 'movie'"), 0);
}

// Lets the I/O workers go once the teardown's fixed drain is over.
Task<void> releaseLater(std::shared_ptr<std::promise<void>> release) {
  // The pointer is passed by value, so the coroutine's own copy keeps the promise alive after the
  // test body has returned.
  co_await core::delay(400ms);
  release->set_value();
}

// A save still on the workers when a test ends (a late list's, on a loaded machine): the
// teardown waits for it before the cache goes, else it resumes into the freed cache during the
// next test (under the sanitizer a use after free there).
TEST_F(ContentPreloaderTest, ASaveLeftOnTheWorkersIsWaitedForBeforeTheCacheGoes) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  RowsPtr rows = wait(provider->loadMovies()).valueOrThrow();
  auto release = std::make_shared<std::promise<void>>();
  // A shared future can be waited on by several jobs, so a single set_value lets them all go.
  std::shared_future<void> held = release->get_future().share();
  // One blocking job per thread: the save submitted after them finds no free worker and is still
  // pending when the test ends.
  for (std::size_t i = 0; i < core::WorkerPool::io().threadCount(); ++i)
    core::WorkerPool::io().submit([held] { held.wait(); });
  // Neither task is waited for. The body has no check of its own, because what is tested is the
  // teardown that follows it.
  core::detach(cache.save("movies_held", rows), "test");
  core::detach(releaseLater(release), "test");
}

// A link account whose channel logos are served by a loopback image host.
TEST_F(ContentPreloaderTest, OnTheDesktopTheWarmUpFetchesOnlyTheFirstChannelLogosOnce) {
  narvo::test::LoopbackServer host;
  const std::string logo = host.baseUrl() + "/logo";
  std::string playlist = "#EXTM3U\n";
  const char* logos[] = {"1", "2", "2", "3", "5", "6"};  // the first four: 1, 2, 2, 3
  for (int i = 0; i < 6; ++i) {
    // The logo names repeat: channels 1 and 2 share the picture "2", so one fetch has to serve
    // both.
    playlist += "#EXTINF:-1 tvg-id=\"c" + std::to_string(i) + "\" tvg-logo=\"" + logo + logos[i] +
                ".png\" group-title=\"News\",Canal " + std::to_string(i) + "\n" + host.baseUrl() + "/live/" +
                std::to_string(i) + ".ts\n";
  }
  host.on("GET", "/lista.m3u", narvo::test::ScriptedReply{.body = playlist, .contentType = "audio/x-mpegurl"});
  // Logos 5 and 6 are served as well, so fetching them by mistake would work and show up in the
  // list of requests.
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
  makeLocalParts();
  // One logo is cached already: it is not fetched again.
  wait(images->getSingleFile(logo + "3.png"));
  // Forgets the playlist and the fetch of logo 3, so a second request for that logo would be
  // noticed.
  host.clearRequests();

  wait(preloader->preloadAll(provider, nullptr));
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] {
        std::size_t n = 0;
        // The comparison counts as 0 or 1, so n is the number of logo requests so far.
        for (const auto& r : host.requests()) n += r.path.starts_with("/logo");
        return n >= 2;
      },
      5s));
  // Two requests are expected; the extra time gives an unwanted third one the chance to appear.
  narvo::test::runMainLoopUntil([] { return false; }, 300ms);
  std::vector<std::string> fetched;
  for (const auto& r : host.requests())
    if (r.path.starts_with("/logo")) fetched.push_back(r.path);
  // Sorted because the order in which the downloads reach the host is not part of the rule.
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, (std::vector<std::string>{"/logo1.png", "/logo2.png"}));
  // The carousel is not prepared on the desktop, so none of its keys may be stored.
  for (const std::string& key : prefs_->keys()) EXPECT_FALSE(key.starts_with("tv_featured_carousel")) << key;
}

// The tv device's carousel source, asked directly (the desktop never builds category groups).
TEST_F(ContentPreloaderTest, TheCarouselSourceIsKeptForADayAndFallsBackToTheBestRatedRows) {
  start({});
  makeLocalParts();
  int asked = 0;
  // Stands in for the search for trending titles and counts how often it is asked. Its only answer
  // has no picture, which forces the fallback to the rated rows.
  preloader->trending().matches = [&asked](std::string, RowsPtr, std::size_t limit, bool) {
    ++asked;
    EXPECT_EQ(limit, 10u);
    // A match whose row has no picture does not qualify.
    TrendingPick pick;
    pick.row = engine::EncodableMap{{"name", engine::EncodableValue("Sem capa")}};
    return Task<std::vector<TrendingPick>>::fromValue({pick});
  };
  engine::EncodableList list;
  for (int i = 0; i < 9; ++i) {
    engine::EncodableMap row{{"stream_id", engine::EncodableValue(std::int64_t{i})},
                             {"name", engine::EncodableValue("Filme " + std::to_string(i))},
                             {"category_name", engine::EncodableValue(i < 5 ? "A" : "B")},
                             {"rating", engine::EncodableValue(static_cast<double>(i % 5))}};
    if (i != 4) row["stream_icon"] = engine::EncodableValue("http://img/" + std::to_string(i));
    list.emplace_back(std::move(row));
  }
  auto rows = std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
  catalogue::CategoryGroups groups = wait(catalogue::groupRowsByCategory(rows, {}, "movie", core::systemClock()));
  const std::string key = std::string(kCarouselKeyPrefix) + "movie_a";
  const std::string timeKey = std::string(kCarouselTimeKeyPrefix) + "movie_a";

  // Only the time is stored, without a carousel. At 23 hours that is enough for the source to be
  // left alone, so the age alone decides.
  prefs_->setString(timeKey, core::localIsoTimestamp(clock.wallNow() - 23h));
  wait(preloader->topCarouselSource("a", "movie", groups, true));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(prefs_->containsKey(key));

  // Exactly 24 hours already counts as too old.
  prefs_->setString(timeKey, core::localIsoTimestamp(clock.wallNow() - 24h));
  wait(preloader->topCarouselSource("a", "movie", groups, true));
  EXPECT_EQ(asked, 1);
  // With nothing stored this parses to a JSON null, which has no elements, so the comparison of
  // names fails instead of the parser throwing.
  auto saved = nlohmann::json::parse(prefs_->getString(key).value_or("null"));
  std::vector<std::string> names;
  for (const auto& row : saved) names.push_back(row["name"]);
  // Six of the rows with a picture, best rated first (ties in category order); "Filme 4" has none.
  EXPECT_EQ(names, (std::vector<std::string>{"Filme 3", "Filme 8", "Filme 2", "Filme 7", "Filme 1", "Filme 6"}));
  // The time is renewed along with the list, which starts a new day.
  EXPECT_EQ(prefs_->getString(timeKey), core::localIsoTimestamp(clock.wallNow()));
}

}  // namespace
}  // namespace narvo::catalogue_data
