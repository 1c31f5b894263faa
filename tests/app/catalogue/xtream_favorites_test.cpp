// Favourites, favourite channels, watched marks and recently watched items of XtreamProvider over
// the real preferences on a temporary file, and CatalogIndex rebuilt from the provider's lists
// loaded from the fake Xtream-style server.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/favorites.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/reporting/analytics_service.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "tests/app/catalogue/xtream_provider_support.hpp"
#include "tests/app/catalogue/xtream_provider_test_access.hpp"

namespace narvo::catalogue {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::Task;
using engine::EncodableMap;
using engine::EncodableValue;
using ProviderAccess = narvo::catalogue::test::XtreamProviderTestAccess;

// The tests drive a provider with two accounts, "a" and "b", and compare what it answers with what
// the preferences hold. Changes are tasks: a test starts them, passes them to wait() and then
// checks the result, the memory and the JSON stored under a key that ends in the account id. Sets
// are cached for an account, so several tests write to the store directly to tell a cached answer
// from a fresh read. The last test loads lists from the fake server and builds the index from the
// provider.
class XtreamFavoritesTest : public test::XtreamProviderTest {
 protected:
  void start(const std::string& url = "http://127.0.0.1:9") {
    XtreamProviderTest::start({test::account("a", url, "user", "pass"), test::account("b", url, "u2", "p2")});
  }
  // A key that was never written gives a JSON null, which differs from the empty array left behind
  // when the last entry is removed.
  nlohmann::json stored(const std::string& key) const {
    auto text = prefs_->getString(key);
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
  }
  static EncodableMap movie(int id) { return EncodableMap{{"stream_id", id}, {"name", "Filme " + std::to_string(id)}}; }
};

TEST(FavoriteKeyTest, KeysAndContentTypes) {
  struct Case {
    EncodableValue item;
    const char* key;
    const char* type;
  };
  const Case cases[] = {
      {EncodableMap{{"stream_id", 1}}, "movie_1", "filme"},
      {EncodableMap{{"series_id", "7"}, {"stream_id", 1}}, "series_7", "serie"},
      {EncodableMap{{"type", "live"}, {"stream_id", 3}}, "live_3", "canal"},
      {EncodableMap{{"type", "movie"}, {"id", 4}}, "movie_4", "filme"},
      {EncodableMap{{"type", nullptr}, {"name", "x"}}, "unknown_", "outro"},
      {EncodableValue("series_9"), "series_9", "serie"},
  };
  for (const auto& c : cases) {
    // An explicit type decides the prefix; without one a series id goes before a stream id, so the
    // second row is "series_7" although it also has stream 1. With neither an id nor a usable type
    // the key is "unknown_". Text is taken as a finished key and passes unchanged.
    EXPECT_EQ(favoriteKey(c.item), c.key);
    EXPECT_EQ(contentTypeOfKey(favoriteKey(c.item)), c.type);
  }
  // A type that is present but no text is an error, not an unknown item; toggleFavorite turns this
  // exception into a failed result.
  EXPECT_THROW(favoriteKey(EncodableMap{{"type", 5}}), core::FormatError);
  EXPECT_EQ(core::AnalyticsService::favoriteToggledParameters("canal"), (EncodableMap{{"tipo_conteudo", "canal"}}));
}

TEST_F(XtreamFavoritesTest, TogglesAreStoredInOrderPerAccount) {
  start();
  provider->setActiveAccount("a");
  int n = countNotifications();
  // Three quick toggles on the chain: none overwrites another.
  auto t1 = provider->toggleFavorite(movie(1));
  auto t2 = provider->toggleFavorite(movie(2));
  auto t3 = provider->toggleFavorite(EncodableMap{{"series_id", 5}});
  EXPECT_TRUE(wait(t1).isSuccess());
  EXPECT_TRUE(wait(t2).isSuccess());
  EXPECT_TRUE(wait(t3).isSuccess());
  EXPECT_EQ(stored("favorites_a"), nlohmann::json({"movie_1", "movie_2", "series_5"}));
  // Removed and added again: it moves to the end.
  wait(provider->toggleFavorite(movie(1)));
  EXPECT_FALSE(provider->isFavoriteContent("movie_1"));
  wait(provider->toggleFavorite(movie(1)));
  EXPECT_EQ(provider->favoriteKeys(), (std::vector<std::string>{"movie_2", "series_5", "movie_1"}));
  // Five changes were stored: three additions, one removal and one addition again, with one
  // notification for each.
  EXPECT_EQ(notifications(n), 5);

  // The other account has its own set; the first one's is read back when it is active again.
  provider->setActiveAccount("b");
  // Switching accounts must not show the favourites of the previous one, so the set is empty until
  // "b" has its own.
  EXPECT_TRUE(provider->favoriteKeySet().empty());
  wait(provider->toggleFavoriteChannel("99"));
  EXPECT_EQ(stored("favorite_channels_b"), nlohmann::json({"99"}));
  EXPECT_TRUE(provider->isFavoriteChannel("99"));
  provider->setActiveAccount("a");
  EXPECT_TRUE(provider->isFavoriteContent("series_5"));
  EXPECT_FALSE(provider->isFavoriteChannel("99"));
  wait(provider->toggleFavoriteChannel("99"));
  wait(provider->toggleFavoriteChannel("98"));
  wait(provider->toggleFavoriteChannel("99"));
  // Toggling 99, 98 and 99 adds both and then removes the first, which leaves 98. The list is read
  // through the test access so that its order can be compared as well.
  EXPECT_EQ(ProviderAccess::favoriteChannelList(*provider), std::vector<std::string>{"98"});
}

TEST_F(XtreamFavoritesTest, WithoutAnActiveAccountNothingChanges) {
  start();
  // A toggle without an active account succeeds and does nothing, so callers need not treat it as
  // an error.
  EXPECT_TRUE(wait(provider->toggleFavorite(movie(1))).isSuccess());
  EXPECT_TRUE(wait(provider->toggleFavoriteChannel("1")).isSuccess());
  EXPECT_TRUE(wait(provider->addToRecentlyWatched(movie(1))).isSuccess());
  EXPECT_TRUE(provider->favoriteKeySet().empty());
  EXPECT_TRUE(provider->favoriteChannelIds().empty());
  // The whole store is searched because favourites and favourite channels use different keys;
  // either one for account "a" would be caught here.
  for (const auto& key : prefs_->keys()) EXPECT_FALSE(key.find("_a") != std::string::npos && key.find("favorit") != std::string::npos) << key;
  EXPECT_FALSE(prefs_->containsKey("recently_watched_a"));
}

TEST_F(XtreamFavoritesTest, UnreadableStoredSetsReadAsEmpty) {
  // One entry of the wrong type spoils the whole list: in the third text "movie_1" is dropped
  // along with the 2.
  for (const char* bad : {"not json", "{\"a\":1}", "[\"movie_1\", 2]", "42"}) {
    prefs_->setString("favorites_a", bad);
    start();
    provider->setActiveAccount("a");
    EXPECT_TRUE(provider->favoriteKeySet().empty()) << bad;
    wait(provider->toggleFavorite(movie(3)));
    // The first toggle after an unreadable value replaces it, so the store holds valid JSON again
    // with just the new entry.
    EXPECT_EQ(stored("favorites_a"), nlohmann::json({"movie_3"})) << bad;
    // The provider is dropped so that the next round reads the next bad text instead of a set
    // cached in this one.
    provider.reset();
  }
}

TEST_F(XtreamFavoritesTest, AFailedWriteKeepsMemoryAndStoreAndReportsIt) {
  start();
  provider->setActiveAccount("a");
  wait(provider->toggleFavorite(movie(1)));
  int n = countNotifications();
  // A key the store refuses (not UTF-8): the toggle fails, nothing changes, the chain goes on.
  const std::string bad = "movie_\xff";
  auto failed = provider->toggleFavorite(EncodableValue(bad));
  // This toggle is queued before the failure is known; it must start from the set as it was before
  // the refused key.
  auto next = provider->toggleFavorite(movie(2));
  core::Result<void> r = wait(failed);
  ASSERT_TRUE(r.isFailure());
  EXPECT_FALSE(provider->isFavoriteContent(bad));
  EXPECT_TRUE(test::LogCapture::instance().contains("Falha ao persistir favoritos"));
  EXPECT_TRUE(wait(next).isSuccess());
  EXPECT_EQ(stored("favorites_a"), nlohmann::json({"movie_1", "movie_2"}));
  EXPECT_EQ(provider->favoriteKeys(), (std::vector<std::string>{"movie_1", "movie_2"}));
  // Only the toggle that was stored notifies; the failed one leaves listeners alone because
  // nothing changed.
  EXPECT_EQ(notifications(n), 1);

  wait(provider->addWatchedKey("a", "movie_1"));
  EXPECT_TRUE(wait(provider->toggleWatched("a", bad)).isFailure());
  EXPECT_TRUE(provider->isWatched("a", "movie_1"));
  EXPECT_FALSE(provider->isWatched("a", bad));
  EXPECT_EQ(stored("watched_a"), nlohmann::json({"movie_1"}));
  EXPECT_TRUE(wait(provider->toggleFavoriteChannel(bad)).isFailure());
  EXPECT_TRUE(provider->favoriteChannelIds().empty());
  // The item yields no key at all, and the error arrives as a failed result instead of an
  // exception thrown at the caller.
  EXPECT_TRUE(wait(provider->toggleFavorite(EncodableMap{{"type", 3}})).isFailure());
}

TEST_F(XtreamFavoritesTest, WatchedMarks) {
  start();
  provider->setActiveAccount("a");
  int n = countNotifications();
  EXPECT_TRUE(wait(provider->addWatchedKey("a", "movie_1")).isSuccess());
  EXPECT_EQ(notifications(n), 1);
  wait(provider->addWatchedKey("a", "movie_1"));  // already watched: no write, no notification
  EXPECT_EQ(notifications(n), 1);
  EXPECT_TRUE(provider->isWatched("a", "movie_1"));
  wait(provider->toggleWatched("a", "movie_1"));
  EXPECT_FALSE(provider->isWatched("a", "movie_1"));
  // Removing the last mark stores an empty list and does not delete the key.
  EXPECT_EQ(stored("watched_a"), nlohmann::json::array());
  // Another account than the cached one is read from the store on every call.
  prefs_->setString("watched_b", "[\"series_4\"]");
  EXPECT_TRUE(provider->isWatched("b", "series_4"));
  // The store is changed behind the provider, and the very next call sees it, which a cached set
  // for "b" would hide.
  prefs_->setString("watched_b", "[]");
  EXPECT_FALSE(provider->isWatched("b", "series_4"));
  provider->resetWatchedCache();
  EXPECT_FALSE(provider->isWatched("a", "movie_1"));

  // Forgetting an account's sets drops only the caches that hold that account.
  wait(provider->addWatchedKey("a", "movie_2"));
  wait(provider->toggleFavorite(movie(2)));
  // The stored sets are emptied while the provider still has its own copies. Forgetting "b" must
  // leave those copies in use, so both items are still found; forgetting "a" makes the next calls
  // read the empty lists.
  prefs_->setString("watched_a", "[]");
  prefs_->setString("favorites_a", "[]");
  provider->forgetUserSets(std::string("b"));
  EXPECT_TRUE(provider->isWatched("a", "movie_2"));
  EXPECT_TRUE(provider->isFavoriteContent("movie_2"));
  provider->forgetUserSets(std::string("a"));
  EXPECT_FALSE(provider->isWatched("a", "movie_2"));
  EXPECT_FALSE(provider->isFavoriteContent("movie_2"));
}

TEST_F(XtreamFavoritesTest, RecentlyWatchedNewestFirstOnePerTitleAtMost20) {
  start();
  provider->setActiveAccount("a");
  EXPECT_TRUE(wait(provider->addToRecentlyWatched(movie(1))).isSuccess());
  // Overlapping calls: both entries are kept (they run one after the other).
  auto a = provider->addToRecentlyWatched(movie(2));
  auto b = provider->addToRecentlyWatched(movie(3));
  wait(a);
  wait(b);
  // Title 1 is already listed, so it moves to the front instead of appearing twice. The order goes
  // from 3, 2, 1 to 1, 3, 2.
  wait(provider->addToRecentlyWatched(movie(1)));
  nlohmann::json list = stored("recently_watched_a");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["stream_id"], 1);
  EXPECT_EQ(list[1]["stream_id"], 3);
  EXPECT_EQ(list[2]["stream_id"], 2);
  // Twenty new titles, 10 to 29, fill the list and push out the three older ones; the newest, 29,
  // comes first and 10 last.
  for (int i = 10; i < 30; ++i) wait(provider->addToRecentlyWatched(movie(i)));
  list = stored("recently_watched_a");
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list[0]["stream_id"], 29);
  EXPECT_EQ(list[19]["stream_id"], 10);
  // A stored value that is not a list of maps starts a new list.
  prefs_->setString("recently_watched_a", "[1, 2]");
  wait(provider->addToRecentlyWatched(movie(5)));
  EXPECT_EQ(stored("recently_watched_a").size(), 1u);
  // An item the store cannot take fails and leaves the list.
  core::Result<void> failed = wait(provider->addToRecentlyWatched(EncodableMap{{"stream_id", 6}, {"name", "\xff"}}));
  EXPECT_TRUE(failed.isFailure());
  EXPECT_TRUE(test::LogCapture::instance().contains("addToRecentlyWatched falhou"));
  EXPECT_EQ(stored("recently_watched_a").size(), 1u);
}

TEST_F(XtreamFavoritesTest, TheIndexIsRebuiltFromTheProvidersLists) {
  narvo::test::FakeXtreamServer::Options options;
  // The three lists have different lengths, so an index that confused one kind with another would
  // fail the size checks below.
  options.vodRows = 120;
  options.seriesRows = 30;
  options.liveRows = 40;
  // The logins must match the ones start() gives to accounts "a" and "b", because the lists are
  // loaded with them.
  options.accounts = {narvo::test::FakeAccount{"user", "pass"}, narvo::test::FakeAccount{"u2", "p2"}};
  narvo::test::FakeXtreamServer server(options);
  start(server.baseUrl());
  provider->setActiveAccount("a");
  // ASSERT is used for the loads because the lists are dereferenced further down.
  ASSERT_TRUE(wait(provider->loadMovies()).isSuccess());
  ASSERT_TRUE(wait(provider->loadSeries()).isSuccess());
  ASSERT_TRUE(wait(provider->loadLiveChannels()).isSuccess());
  // The index gets a plain pointer. The provider belongs to the fixture and so outlives this local
  // object.
  CatalogIndex index(provider.get());
  wait(index.rebuild(OrdemDasCategorias::recomendada, OrdemDasCategorias::alfabetica, OrdemDasCategorias::daLista));
  EXPECT_EQ(index.accountId(), "a");
  EXPECT_EQ(index.movies().size(), provider->movieItems()->size());
  EXPECT_EQ(index.series().size(), provider->seriesItems()->size());
  EXPECT_EQ(index.channels().size(), provider->liveItems()->size());
  ASSERT_FALSE(index.movies().empty());
  // The section sizes must add up to the full list; a movie left out of the sections, or put in
  // two, would change the sum.
  std::size_t sectioned = 0;
  for (const auto& s : index.movieSections()) sectioned += s.items.size();
  EXPECT_EQ(sectioned, index.movies().size());
  const ContentItem& first = index.movies().front();
  // Looking the first item up by its id must lead back to row 0, and its raw row must carry the
  // same name, so item, id and row stay tied together.
  EXPECT_EQ(index.itemById(TipoDeItem::filme, first.id())->rowIndex(), 0u);
  EXPECT_EQ(first.raw().get("name").asText().value_or(""), first.name());
  const std::string title(first.name());
  // Other titles may match the same words, so the item is looked for anywhere in the results and
  // not expected in first place.
  bool found = false;
  for (const auto& item : index.search(title).movies) found = found || item == first;
  EXPECT_TRUE(found) << title;
}

}  // namespace
}  // namespace narvo::catalogue
