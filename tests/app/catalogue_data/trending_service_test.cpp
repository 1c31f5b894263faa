// TrendingApi and TrendingService against a scripted backend on 127.0.0.1 through the real
// ApiClient, the real preferences on a temporary file, a FakeClock for the list ages and a
// pinned locale.
#include <gtest/gtest.h>

#include <memory>

#include "app/catalogue_data/trending_service.hpp"
#include "app/catalogue_data/trending_api.hpp"
#include "app/catalogue_data/trending_match.hpp"
#include "app/catalogue_data/trending_rows.hpp"
#include "app/core/errors/date_time.hpp"
#include "tests/app/catalogue_data/logged_lines.hpp"
#include "tests/app/catalogue_data/trending_service_test_access.hpp"
#include "tests/app/core/api/api_test_support.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/pool_hold.hpp"

namespace narvo::catalogue_data {
namespace {

using namespace std::chrono_literals;
using engine::EncodableList;
using engine::EncodableMap;
using narvo::test::RecordedRequest;
using narvo::test::ScriptedReply;
using TrendingAccess = narvo::catalogue_data::test::TrendingServiceTestAccess;

// Every log record of the process (the logger has no removal).

std::string itemsBody(const std::vector<std::string>& titles, const std::string& key = "title") {
  std::string body = "{\"items\":[";
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (i) body += ",";
    body += "{\"tmdb_id\":" + std::to_string(100 + i) + ",\"rank\":" + std::to_string(i + 1) + ",\"" + key +
            "\":\"" + titles[i] + "\"}";
  }
  return body + "]}";
}

TrendingRowsPtr catalogueOf(const std::vector<std::string>& names, std::int64_t firstId = 1) {
  EncodableList list;
  std::int64_t id = firstId;
  for (const std::string& name : names) {
    list.push_back(EncodableMap{{"stream_id", id}, {"name", name}, {"cover", "http://img/x.jpg"},
                                {"rating", static_cast<double>(id % 10)}});
    ++id;
  }
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

std::vector<std::string> namesOf(const std::vector<TrendingMatch>& matches) {
  std::vector<std::string> out;
  for (const TrendingMatch& m : matches) out.emplace_back(*m.catalogueRow().get("name").asText());
  return out;
}

class TrendingTest : public core::test::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    test::loggedLines();
  }
  TrendingApi api(std::string locale = "pt_BR") {
    auto p = prefs;
    return TrendingApi(TrendingApi::Dependencies{
        .api = [this]() -> core::ApiClient& { return client(); },
        .preferences = [p] { return core::Task<core::AppPreferences*>::fromValue(p.get()); },
        .clock = &clock,
        .localeName = [locale] { return locale; },
    });
  }
  std::size_t trendingRequests() const { return server.requestCount("/trending"); }
  // Replies per type.
  void serve(std::vector<std::string> movies, std::vector<std::string> series) {
    server.onHandler("GET", "/trending", [movies, series](const RecordedRequest& r) {
      return ScriptedReply{.body = itemsBody(r.param("type") == "tv" ? series : movies)};
    });
  }
};

TEST_F(TrendingTest, ListsAreRequestedByTypeAndKeptADayPerTypeAndLanguage) {
  signIn();
  serve({"Matrix", "Dune"}, {"Dark"});
  TrendingApi trending = api();
  auto movies = wait(trending.fetchTrending("movie"));
  ASSERT_EQ(movies.size(), 2u);
  EXPECT_EQ(movies[0].title, "Matrix");
  EXPECT_EQ(movies[1].rank, 2);
  const RecordedRequest sent = server.requests().back();
  EXPECT_EQ(sent.target, "/trending?type=movie");  // the language only names the stored copy
  EXPECT_EQ(sent.header("auth-token"), "old-token");
  auto series = wait(trending.fetchTrending("tv"));
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series[0].title, "Dark");
  EXPECT_NE(prefs->getString("trending_cache_movie_pt_v2").value_or("").find("Matrix"), std::string::npos);
  EXPECT_NE(prefs->getString("trending_cache_tv_pt_v2").value_or("").find("Dark"), std::string::npos);
  ASSERT_TRUE(prefs->getString("trending_cache_time_movie_pt_v2"));
  EXPECT_TRUE(core::tryParseDateTime(*prefs->getString("trending_cache_time_movie_pt_v2")));
  EXPECT_EQ(trendingRequests(), 2u);

  // 23 h later: the stored list, no request. Another language has no copy of its own yet.
  clock.advance(23h);
  EXPECT_EQ(wait(trending.fetchTrending("movie")).size(), 2u);
  EXPECT_EQ(wait(api("pt").fetchTrending("movie")).size(), 2u);
  EXPECT_EQ(trendingRequests(), 2u);
  EXPECT_EQ(wait(api("en_US").fetchTrending("movie")).size(), 2u);
  EXPECT_EQ(trendingRequests(), 3u);
  EXPECT_TRUE(prefs->containsKey("trending_cache_movie_en_v2"));

  // After 24 h it asks again; a failure gives nothing and leaves the old copy in place.
  clock.advance(1h + 1s);
  const std::string savedTime = *prefs->getString("trending_cache_time_movie_pt_v2");
  server.on("GET", "/trending", ScriptedReply{.status = 500});
  EXPECT_TRUE(wait(trending.fetchTrending("movie")).empty());
  EXPECT_GT(trendingRequests(), 3u);
  EXPECT_EQ(*prefs->getString("trending_cache_time_movie_pt_v2"), savedTime);
  EXPECT_NE(prefs->getString("trending_cache_movie_pt_v2").value_or("").find("Matrix"), std::string::npos);
}

TEST_F(TrendingTest, TheLanguageComesFromTheLocaleName) {
  EXPECT_EQ(trendingLanguageOf("pt_BR"), "pt");
  EXPECT_EQ(trendingLanguageOf("DE_de.UTF-8"), "de");
  EXPECT_EQ(trendingLanguageOf("p"), "en");
  EXPECT_EQ(trendingLanguageOf(""), "en");
  serve({"Matrix"}, {});
  auto p = prefs;
  TrendingApi failing(TrendingApi::Dependencies{
      .api = [this]() -> core::ApiClient& { return client(); },
      .preferences = [p] { return core::Task<core::AppPreferences*>::fromValue(p.get()); },
      .clock = &clock,
      .localeName = []() -> std::string { throw std::runtime_error("no locale"); },
  });
  EXPECT_EQ(wait(failing.fetchTrending("movie")).size(), 1u);
  EXPECT_TRUE(prefs->containsKey("trending_cache_movie_en_v2"));
}

TEST_F(TrendingTest, BadRepliesGiveEmptyListsStoreNothingAndLogNoHeaders) {
  signIn("secret-token");
  struct Case {
    const char* what;
    ScriptedReply reply;
  } cases[] = {
      {"no content", ScriptedReply{.status = 204}},
      {"not an object", ScriptedReply{.body = "[]"}},
      {"items not a list", ScriptedReply{.body = "{\"items\":{}}"}},
      {"a rank that is no number", ScriptedReply{.body = "{\"items\":[{\"title\":\"A\",\"rank\":\"1\"}]}"}},
      {"empty items", ScriptedReply{.body = "{\"items\":null}"}},
      {"dropped connection", ScriptedReply{.body = itemsBody({"Matrix", "Dune", "Up"}), .cutAfter = 12}},
      {"not found", ScriptedReply{.status = 404}},
  };
  for (const Case& c : cases) {
    server.on("GET", "/trending", c.reply);
    EXPECT_TRUE(wait(api().fetchTrending("movie")).empty()) << c.what;
    EXPECT_FALSE(prefs->containsKey("trending_cache_movie_pt_v2")) << c.what;
    EXPECT_FALSE(prefs->containsKey("trending_cache_time_movie_pt_v2")) << c.what;
  }
  bool loggedFailure = false;
  for (const std::string& line : test::loggedLines()) {
    EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
    loggedFailure = loggedFailure || line.starts_with("TrendingApi.fetchTrending");
  }
  EXPECT_TRUE(loggedFailure);
}

TEST_F(TrendingTest, AnUnreadableStoredCopyIsAskedForAgain) {
  prefs->setString("trending_cache_movie_pt_v2", "{not json");
  prefs->setString("trending_cache_time_movie_pt_v2", core::localIsoTimestamp(clock.wallNow()));
  serve({"Matrix"}, {});
  EXPECT_EQ(wait(api().fetchTrending("movie")).size(), 1u);
  EXPECT_EQ(trendingRequests(), 1u);
  // A saved time in the future counts as fresh.
  prefs->setString("trending_cache_time_movie_pt_v2", core::localIsoTimestamp(clock.wallNow() + 48h));
  EXPECT_EQ(wait(api().fetchTrending("movie")).size(), 1u);
  EXPECT_EQ(trendingRequests(), 1u);
}

// ---- the service --------------------------------------------------------------------------------

const std::vector<std::string> kCatalogue{"Matrix (1999)", "Dune [LEG]",  "Oppenheimer", "Barbie 4K",
                                          "Wonka",         "Napoleon",    "Saltburn",    "Elvis",
                                          "Other One",     "Other Two",   "Other Three", "Other Four"};
const std::vector<std::string> kTrendingMovies{"Matrix", "Dune", "Oppenheimer", "Barbie", "Wonka", "Napoleon"};

class TrendingServiceTest : public TrendingTest {
 protected:
  TrendingService::CatalogueSource source(TrendingRowsPtr rows) {
    return [this, rows] {
      ++catalogueCalls;
      return rows;
    };
  }
  int catalogueCalls = 0;
};

TEST_F(TrendingServiceTest, MatchesAreCachedAndGivenUpToTheLimit) {
  serve(kTrendingMovies, {});
  TrendingService service(api());
  TrendingRowsPtr rows = catalogueOf(kCatalogue);
  auto first = wait(service.trendingMovies("a", source(rows), 30));
  EXPECT_EQ(namesOf(first), (std::vector<std::string>{"Matrix (1999)", "Dune [LEG]", "Oppenheimer", "Barbie 4K",
                                                      "Wonka", "Napoleon"}));
  EXPECT_EQ(std::count_if(first.begin(), first.end(), isUnflaggedTrendingMatch), 6);
  EXPECT_EQ(catalogueCalls, 1);
  // The cache answers: the first 5, and never more than it holds.
  EXPECT_EQ(wait(service.trendingMovies("a", source(rows), 5)).size(), 5u);
  EXPECT_EQ(wait(service.trendingMovies("a", source(rows), 30)).size(), 6u);
  EXPECT_EQ(catalogueCalls, 1);
  EXPECT_EQ(trendingRequests(), 1u);
}

TEST_F(TrendingServiceTest, ConcurrentCallersShareOneRun) {
  serve(kTrendingMovies, {});
  TrendingService service(api());
  TrendingRowsPtr rows = catalogueOf(kCatalogue);
  auto a = service.trendingMovies("a", source(rows));
  auto b = service.trendingMovies("a", source(rows));
  EXPECT_EQ(wait(a).size(), 6u);
  EXPECT_EQ(wait(b).size(), 6u);
  EXPECT_EQ(catalogueCalls, 1);
  EXPECT_EQ(trendingRequests(), 1u);
}

TEST_F(TrendingServiceTest, FewMatchesAreFilledUpAndAnEmptyCatalogueIsNotCached) {
  serve({"Matrix", "Nothing Like It"}, {"Dark"});
  TrendingService service(api());
  // No catalogue and no index: nothing, and nothing kept.
  EXPECT_TRUE(wait(service.trendingMovies("a", source(nullptr))).empty());
  TrendingRowsPtr rows = catalogueOf(kCatalogue);
  auto filled = wait(service.trendingMovies("a", source(rows), 10));
  ASSERT_EQ(filled.size(), 10u);
  EXPECT_FALSE(filled[0].fallback);
  EXPECT_EQ(namesOf(filled)[0], "Matrix (1999)");
  for (std::size_t i = 1; i < filled.size(); ++i) EXPECT_TRUE(filled[i].fallback);
  EXPECT_EQ(filled[1].item.rank, 1);  // fallback ranks count from 1 in their order
  EXPECT_EQ(trendingRequests(), 1u);  // the items were held from the first call
  // Series use their own items.
  auto series = wait(service.trendingSeries("a", source(catalogueOf({"Dark", "Lost"}, 50))));
  ASSERT_EQ(series.size(), 2u);
  EXPECT_FALSE(series[0].fallback);
  EXPECT_EQ(server.requests().back().param("type"), "tv");
}

// A failed fetch is held as an empty list: the service keeps its fallback result until reset.
TEST_F(TrendingServiceTest, AfterAFailedFetchTheResultStaysEmptyOfMatchesUntilReset) {
  server.on("GET", "/trending", ScriptedReply{.status = 404});
  TrendingService service(api());
  TrendingRowsPtr rows = catalogueOf(kCatalogue);
  auto failed = wait(service.trendingMovies("a", source(rows), 5));
  EXPECT_EQ(std::count_if(failed.begin(), failed.end(), isUnflaggedTrendingMatch), 0);
  EXPECT_EQ(failed.size(), 5u);
  serve(kTrendingMovies, {});
  const std::size_t before = trendingRequests();
  service.resetMovies();  // keeps the (empty) items
  auto again = wait(service.trendingMovies("a", source(rows), 5));
  EXPECT_EQ(std::count_if(again.begin(), again.end(), isUnflaggedTrendingMatch), 0);
  EXPECT_EQ(trendingRequests(), before);
  service.resetAll();
  auto fresh = wait(service.trendingMovies("a", source(rows), 30));
  EXPECT_EQ(std::count_if(fresh.begin(), fresh.end(), isUnflaggedTrendingMatch), 6);
  EXPECT_EQ(trendingRequests(), before + 1);
}

// The fallback ranks every row of the catalogue (tens of ms over 200k rows): it runs on the CPU
// pool, so a run whose pool is held cannot end however long the main loop turns.
TEST_F(TrendingServiceTest, TheFallbackRanksTheCatalogueOnTheCpuPool) {
  server.on("GET", "/trending", ScriptedReply{.status = 404});
  TrendingService service(api());
  TrendingRowsPtr rows = catalogueOf(kCatalogue);
  std::shared_ptr<core::test::Outcome<std::vector<TrendingMatch>>> running;
  {
    narvo::test::PoolHold hold(core::WorkerPool::cpu());
    running = watch(service.trendingMovies("a", source(rows), 5));
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return trendingRequests() == 1; }));
    narvo::test::runMainLoopFor(300ms);  // the 404 is in well before
    EXPECT_FALSE(running->done);
  }
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return running->done; }));
  ASSERT_TRUE(running->value);
  EXPECT_EQ(running->value->size(), 5u);
  EXPECT_TRUE(std::all_of(running->value->begin(), running->value->end(), [](const TrendingMatch& m) { return m.fallback; }));
}

// A run that ends after a reset (an account switch) gives its caller its result but keeps
// nothing for the new state.
TEST_F(TrendingServiceTest, ARunThatEndsAfterAResetStoresNothing) {
  server.on("GET", "/trending", ScriptedReply{.body = itemsBody(kTrendingMovies), .delay = 300ms});
  TrendingService service(api());
  TrendingRowsPtr rows = catalogueOf(kCatalogue);
  auto running = watch(service.trendingMovies("a", source(rows)));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return trendingRequests() == 1; }));
  service.resetAll();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return running->done; }));
  ASSERT_TRUE(running->value);
  EXPECT_EQ(running->value->size(), 6u);
  EXPECT_EQ(service.accountId(), std::nullopt);
  wait(service.trendingMovies("a", source(rows)));
  EXPECT_EQ(catalogueCalls, 2);  // nothing was cached: a run of its own
}

TEST_F(TrendingServiceTest, AnotherAccountStartsOverAndAnIndexReplacesTheCachedResult) {
  serve(kTrendingMovies, {});
  TrendingService service(api());
  EXPECT_EQ(wait(service.trendingMovies("a", source(catalogueOf(kCatalogue)))).size(), 6u);
  // Account b: its own catalogue, so its own result (the list comes from the stored copy).
  auto b = wait(service.trendingMovies("b", source(catalogueOf({"Matrix", "Elvis"}))));
  EXPECT_EQ(namesOf(b), (std::vector<std::string>{"Matrix", "Elvis"}));  // 1 match, 1 fallback
  EXPECT_EQ(service.accountId(), "b");

  // An index of b's movies is used from the next run on, whatever the catalogue function gives.
  TrendingIndexPtr index = buildTrendingCatalogueIndexNow(catalogueOf({"Wonka", "Napoleon", "Saltburn"}));
  service.setMovieIndex(index, "b");
  auto indexed = wait(service.trendingMovies("b", source(catalogueOf({"Elvis"}, 40))));
  EXPECT_EQ(namesOf(indexed), (std::vector<std::string>{"Wonka", "Napoleon", "Elvis"}));
  // An index for another account clears everything first.
  service.setSeriesIndex(index, "c");
  EXPECT_EQ(service.accountId(), "c");
  EXPECT_FALSE(TrendingAccess::movieIndex(service));
  EXPECT_TRUE(TrendingAccess::seriesIndex(service));
  service.resetSeries();
  EXPECT_FALSE(TrendingAccess::seriesIndex(service));
  EXPECT_EQ(service.accountId(), "c");
  service.resetAll();
  EXPECT_EQ(service.accountId(), std::nullopt);
}

TEST_F(TrendingServiceTest, FedListsBecomeTheIndexOfTheirKind) {
  TrendingService service(api());
  int changes = 0;
  service.addListener([&] { ++changes; });
  service.feedIndex(catalogueOf(kCatalogue), "movies", "a");
  service.feedIndex(catalogueOf({"Dark"}), "live", "a");  // no index of live lists
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return TrendingAccess::movieIndex(service) != nullptr; }));
  EXPECT_EQ(TrendingAccess::movieIndex(service)->size(), kCatalogue.size());
  EXPECT_FALSE(TrendingAccess::seriesIndex(service));
  EXPECT_EQ(service.accountId(), "a");
  EXPECT_GE(changes, 1);
  service.feedIndex(catalogueOf({"Dark"}), "series", "a");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return TrendingAccess::seriesIndex(service) != nullptr; }));
  EXPECT_EQ(TrendingAccess::seriesIndex(service)->size(), 1u);
}

// The home asks while the fed list is still being indexed: the request waits for that build
// instead of indexing the list a second time, and an index a request had to build is kept.
TEST_F(TrendingServiceTest, ARequestWaitsForTheFedBuildAndKeepsAnIndexItBuiltItself) {
  serve(kTrendingMovies, {"Matrix", "Dune"});
  TrendingService service(api());
  TrendingRowsPtr rows = catalogueOf(kCatalogue);
  service.feedIndex(rows, "movies", "a");
  auto filmes = wait(service.trendingMovies("a", source(rows), 30));
  EXPECT_EQ(std::count_if(filmes.begin(), filmes.end(), isUnflaggedTrendingMatch), 6);
  TrendingIndexPtr usado = TrendingAccess::movieIndex(service);
  ASSERT_TRUE(usado) << "the request ran before the fed index was in";
  narvo::test::runMainLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(TrendingAccess::movieIndex(service), usado) << "a second index replaced the one the request used";

  // No list was fed for the series: the request indexes it once and keeps that index.
  EXPECT_FALSE(TrendingAccess::seriesIndex(service));
  auto series = wait(service.trendingSeries("a", source(rows), 30));
  EXPECT_FALSE(series.empty());
  ASSERT_TRUE(TrendingAccess::seriesIndex(service));
  EXPECT_EQ(TrendingAccess::seriesIndex(service)->size(), kCatalogue.size());
}

// A screen's service can go while the index of a fed list is still built on a worker: the
// build ends without touching it (under the sanitizer a touch is a use after free).
TEST_F(TrendingServiceTest, AServiceDroppedDuringAFedBuildIsLeftAlone) {
  auto gone = std::make_unique<TrendingService>(api());
  gone->addListener([] { ADD_FAILURE() << "a dropped service told its listeners"; });
  gone->feedIndex(catalogueOf(kCatalogue), "movies", "a");
  gone->feedIndex(catalogueOf(kCatalogue), "series", "a");
  gone.reset();
  TrendingService kept(api());
  kept.feedIndex(catalogueOf(kCatalogue), "movies", "a");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return TrendingAccess::movieIndex(kept) != nullptr; }));
  narvo::test::runMainLoopFor(std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace narvo::catalogue_data
