// The catalogue's side of the trending matcher: which loaded lists reach the index hook, and the
// reset hook of an account switch and of erasing every account.
#include "tests/app/catalogue/xtream_provider_support.hpp"
#include "tests/app/core/cache/persistent_cache_service_test_access.hpp"

namespace narvo::catalogue {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::FakeXtreamServer;
using test::serverOptions;
using CacheAccess = narvo::core::test::PersistentCacheServiceTestAccess;

struct Fed {
  std::size_t rows;
  std::string kind;
  std::string account;
};

class XtreamProviderTrendingTest : public test::XtreamProviderTest {
 protected:
  void hook() {
    provider->hooks().feedTrendingIndex = [this](RowsPtr rows, std::string kind, std::string account) {
      fed.push_back(Fed{rows ? rows->size() : 0, std::move(kind), std::move(account)});
    };
    provider->hooks().resetTrending = [this] { ++resets; };
  }
  std::vector<Fed> fed;
  int resets = 0;
};

TEST_F(XtreamProviderTrendingTest, CompleteListsAndListsReadFromTheCacheFeedTheIndexButLiveListsDoNot) {
  FakeXtreamServer server(serverOptions(120, 30));
  startOnServer(server);
  hook();
  ASSERT_TRUE(wait(provider->loadMovies()).isSuccess());
  ASSERT_TRUE(wait(provider->loadSeries()).isSuccess());
  ASSERT_TRUE(wait(provider->loadLiveChannels()).isSuccess());
  ASSERT_EQ(fed.size(), 2u);
  EXPECT_EQ(fed[0].kind, "movies");
  EXPECT_EQ(fed[0].rows, 120u);
  EXPECT_EQ(fed[0].account, "a");
  EXPECT_EQ(fed[1].kind, "series");
  EXPECT_EQ(fed[1].rows, 30u);
  // A memory hit feeds nothing again.
  wait(provider->loadMovies());
  EXPECT_EQ(fed.size(), 2u);

  // The switch's reset clears the matcher as its last step; the next load reads the cache file.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !CacheAccess::hasPendingWrite(cache, "movies_a"); }));
  provider->resetCatalogueState();
  EXPECT_EQ(resets, 1);
  ASSERT_TRUE(wait(provider->loadMovies()).isSuccess());
  EXPECT_EQ(requestsFor(server, "get_vod_streams"), 1u);
  ASSERT_EQ(fed.size(), 3u);
  EXPECT_EQ(fed[2].kind, "movies");
  EXPECT_EQ(fed[2].rows, 120u);
}

TEST_F(XtreamProviderTrendingTest, AChunkedListFeedsTheWholeListOnceAfterItsLastChunk) {
  FakeXtreamServer server(serverOptions(2500));
  startOnServer(server);
  hook();
  // With a waiter: after the awaited save, before the list is handed over.
  RowsResult full = wait(provider->loadMovies(false, true));
  ASSERT_EQ(full.valueOrThrow()->size(), 2500u);
  ASSERT_EQ(fed.size(), 1u);
  EXPECT_EQ(fed[0].rows, 2500u);
}

TEST_F(XtreamProviderTrendingTest, WithoutWaitersTheChunkedListIsFedWhenItsLastChunkIsInNotWithItsLateSave) {
  FakeXtreamServer server(serverOptions(1001));
  startOnServer(server);
  hook();
  wait(provider->loadMovies());
  // The first 1000 rows are no whole list; the whole one is fed at once, ahead of its late save.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return provider->movieItems()->size() == 1001u; }));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !fed.empty(); }));
  EXPECT_EQ(fed.size(), 1u);
  EXPECT_EQ(fed[0].rows, 1001u);
  EXPECT_EQ(fed[0].kind, "movies");
  clock.advance(2s);
  narvo::test::runMainLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(fed.size(), 1u);
}

TEST_F(XtreamProviderTrendingTest, ErasingEveryAccountResetsTheMatcher) {
  FakeXtreamServer server(serverOptions());
  startOnServer(server);
  hook();
  wait(provider->clearAll());
  EXPECT_EQ(resets, 1);
}

}  // namespace
}  // namespace narvo::catalogue
