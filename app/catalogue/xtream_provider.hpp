#pragma once
// XtreamProvider: the one change-notifying holder of the user's sources and of the active
// account's catalogue. It keeps the movie, series and live lists of a few accounts in memory
// (compact rows, shared, never copied), loads them from memory, the persistent cache or the
// server (one retry, shared loads, delayed freshness checks, long lists in chunks), builds
// stream addresses and reads series and movie details.
//
// Threads: main loop only; every member coroutine runs there and keeps `this`, so the provider
// must outlive the tasks it hands out (it lives for the whole run; tests drain before dropping
// it). Heavy decoding runs on the worker pool (catalog_payload_decoder.hpp).
//
// Time: every wait, debounce and time limit runs on the injected clock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/catalogue/account_store.hpp"
#include "app/catalogue/catalogue_payload.hpp"
#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/catalogue_provider_hooks.hpp"
#include "app/catalogue/favorites.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/catalogue/login_reply.hpp"
#include "app/catalogue/sync_service.hpp"
#include "app/catalogue/xtream_account.hpp"
#include "app/catalogue/xtream_http_client.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/errors/result.hpp"
#include "app/core/log/carries_user_text.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/core/net/http_headers.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue {

// The login check's reply had an HTTP status other than 200. Its message is the connection
// failure text that the add form recognises, from the current message set, else the built-in
// Portuguese one. Any thread.
class ServerConnectionException : public core::Exception, public core::CarriesUserText {
 public:
  explicit ServerConnectionException(int statusCode);
  int statusCode() const noexcept { return statusCode_; }
  std::string userText() const override { return message(); }

 private:
  int statusCode_;
};

// One long list that is still arriving in chunks.
struct CatalogInFlightLoad {
  CatalogInFlightLoad();
  core::Completer<RowsPtr> completer;
  core::Task<RowsPtr> list;  // observed at creation: a failure nobody awaits is not reported
  int waiters = 0;
};

}  // namespace narvo::catalogue

namespace narvo::core {
class ApiClient;
class AppPreferences;
class DeviceCapacityService;
class HttpClient;
class HttpTransport;
class PersistentCacheService;
class SettingsProvider;
}  // namespace narvo::core
namespace narvo::sources {
class CarregadorDaListaM3u;
}

namespace narvo::catalogue {

namespace test {
struct XtreamProviderTestAccess;
}

using RowsResult = core::Result<RowsPtr>;
using DetailsResult = core::Result<std::optional<engine::EncodableMap>>;

inline constexpr auto kRetryWait = std::chrono::milliseconds(700);
inline constexpr auto kChunkNotifyDelay = std::chrono::milliseconds(150);
inline constexpr auto kLateListSaveDelay = std::chrono::seconds(2);
inline constexpr auto kFullListWait = std::chrono::seconds(180);
inline constexpr auto kMoviesFreshnessDelay = std::chrono::seconds(8);
inline constexpr auto kSeriesFreshnessDelay = std::chrono::seconds(12);
inline constexpr auto kLiveFreshnessDelay = std::chrono::seconds(16);
inline constexpr auto kStaleAfter = std::chrono::hours(6);
inline constexpr std::size_t kBackgroundTextBytes = 524'288;   // list bodies decoded on a worker above this
inline constexpr std::size_t kBackgroundJsonChars = 51'200;    // detail and live-category replies

// The one shared empty list.
const RowsPtr& emptyCatalogueRows();

// Preference keys of an older list cache.
bool isLegacyCatalogPrefKey(std::string_view key);

// The ApiError of a caught failure; its details (exception texts may carry stream and API
// addresses) are masked by sanitizeForLog, since screens may show them.
core::ApiError catalogueApiError(const std::exception_ptr& error);

// A series' "episodes" as season text -> that season's episodes (see the .cpp).
engine::EncodableMap normalizeEpisodes(const engine::EncodableValue& value);
// The season keys of normalizeEpisodes(value) in the seasons' own order: a list's order of first
// appearance, a map's `keyOrder` (the order of the reply's text) where it names its keys, then
// any other key in the map's order. The map itself keeps its keys sorted as text.
std::vector<std::string> seasonOrderOf(const engine::EncodableValue& value, const std::vector<std::string>& keyOrder = {});
// The series info's member that carries the season keys in that order (a list of texts) beside
// "episodes"; getSeriesInfo fills it, and the cached copy keeps it.
inline constexpr const char* kSeasonOrderKey = "season_order";
// The season keys of a series info's "episodes" in their order: its kSeasonOrderKey where it
// has one, else the map's order. Readers that walk the seasons use this, not the map's order.
std::vector<std::string> seasonsInOrder(const engine::EncodableMap& seriesInfo);

struct XtreamProviderOptions {
  core::Clock* clock = nullptr;                        // defaultClock() when null
  core::HttpTransport* transport = nullptr;            // HttpTransport::shared() when null
  core::PersistentCacheService* persistentCache = nullptr;  // instance() when null
  core::DeviceCapacityService* capacity = nullptr;     // instance() when null
  AccountStore::StorageAccess secureStorage;           // core::secureStorage() when empty
  std::filesystem::path supportFolder;                 // the playlist copies; application support when empty
  core::ApiClient* api = nullptr;                      // the backend of the cloud copy; instance() when null
};

// What an account change did beyond its own outcome, for the interface to tell the user.
struct AccountChange {
  bool saved = true;          // false: the store refused the list; memory went back to what it holds
  bool savedOverHttp = false; // the https address spoke plain http: the account was saved with http
};

// Collaborators of other areas, filled by them; each does nothing until then.
struct XtreamProviderHooks {
  std::function<core::Task<void>(std::string accountId)> accountDataDeleter;  // the account's database rows
  std::function<void()> resetPlaybackState;                                   // before another account plays
  std::function<void(std::string accountId)> rememberLastAccount;             // the session's last account
  std::function<void()> resetTrending;                                        // with the catalogue state
  // The trending matcher's index of a freshly loaded movie or series list.
  std::function<void(RowsPtr rows, std::string kind, std::string accountId)> feedTrendingIndex;
  std::function<void(std::optional<std::string> accountId)> forgetUserSets;   // favourites and watched (none: all)
};

class XtreamProvider : public core::ChangeNotifier, public CatalogueProviderHooks {
 public:
  using OpenPreferences = std::function<core::Task<core::AppPreferences*>()>;

  // Opens the preferences, makes the provider, loads the stored accounts and the link
  // accounts' stream addresses (a missing playlist index loads in the background). No account
  // is active afterwards.
  static core::Task<std::shared_ptr<XtreamProvider>> create(XtreamProviderOptions options = {},
                                                            OpenPreferences open = {});

  XtreamProvider(XtreamProviderOptions options, core::AppPreferences& preferences);
  ~XtreamProvider() override;

  // Accounts.
  const std::vector<XtreamAccount>& accounts() const { return accounts_; }
  const XtreamAccount* activeAccount() const { return activeAccount_ ? &*activeAccount_ : nullptr; }
  // Makes the account with this id active (none: nothing), marks it most recently used, notifies.
  void setActiveAccount(const std::string& id);
  // Writes the account list to the secure store (AccountStore::saveAccounts).
  core::Task<bool> saveAccounts();
  AccountStore& accountStore() { return *accountStore_; }

  // The lists of the active account: an empty list without one or when nothing is stored.
  RowsPtr movieItems() const { return itemsOf("movies_"); }
  RowsPtr seriesItems() const { return itemsOf("series_"); }
  RowsPtr liveItems() const { return itemsOf("live_"); }
  // The sizes of those three lists (movies, series, live) without copying them: cheap enough
  // for a listener that runs on every notification.
  std::array<std::size_t, 3> listSizes() const;
  const std::optional<std::vector<std::string>>& seriesCategoryNames() const { return seriesCategoryNames_; }
  const std::optional<CategoryMap>& movieCategoryMap() const { return movieCategoryMap_; }
  const std::optional<CategoryMap>& seriesCategoryMap() const { return seriesCategoryMap_; }

  // Notification: immediate, or pending while a batch runs; nothing after dispose.
  void notifyChanged();
  // The action's outcome; every notification asked inside (nested batches too) becomes one
  // when the outermost batch ends, also when the action failed.
  core::Task<void> batchNotifications(std::function<core::Task<void>()> action);
  // Chunk delivery's coalesced notification: now, or 150 ms after the last call.
  void scheduleNotify(bool immediate);
  // Runs action after the previous serialized operation ended (either way); the caller gets
  // the action's own outcome, the chain goes on.
  core::Task<void> runSerialized(std::function<core::Task<void>()> action);
  void dispose();

  // Memory cache of a few accounts (3; 1 on the lowEnd and ultraLow profiles).
  void touchAccountCache(const std::string& accountId);
  void evictAccountCaches();
  void clearMemoryCaches();
  // Before another account becomes active: memory caches, shared loads and category maps.
  void resetCatalogueState();
  // Hands a movie or series list to the trending matcher (feedTrendingIndex hook); live lists,
  // empty lists and failures are ignored.
  void feedTrendingIndex(RowsPtr rows, const std::string& kind, const std::string& accountId) noexcept;
  bool hasMemoryKey(const std::string& key) const { return memoryCache_.count(key) != 0; }
  // Drops the memory entries whose key satisfies predicate; returns how many went.
  std::size_t removeMemoryKeysWhere(const std::function<bool(const std::string&)>& predicate);
  std::size_t inFlightCount() const { return inFlightLoads_.size(); }
  void pruneLegacyCacheKeys();

  // CatalogueProviderHooks. The problem flag keeps the stored address.
  std::optional<std::string> activeAccountId() const override;
  core::Task<void> markActiveAccountProblem(std::optional<std::string> status,
                                            std::optional<std::string> expiration) override;
  void setCategoryNames(std::string kind, std::vector<std::string> names) override;

  // Loaders. Never fail: Success from memory, the persistent cache or the server, or Failure.
  core::Task<RowsResult> loadMovies(bool forceRefresh = false, bool fullListWanted = false);
  core::Task<RowsResult> loadSeries(bool forceRefresh = false, bool fullListWanted = false);
  core::Task<RowsResult> fetchMovies(bool forceRefresh, bool fullListWanted);
  core::Task<RowsResult> fetchSeries(bool forceRefresh, bool fullListWanted);
  core::Task<RowsResult> loadLiveChannels(bool forceRefresh = false);
  core::Task<RowsResult> getLiveStreams(bool forceRefresh);
  core::Task<void> loadAllCategories();
  core::Task<void> loadCategoriesOnce();
  core::Task<RowsResult> awaitInFlightCatalog(std::string key, RowsResult result);

  // Stream addresses of the active account. Throws core::Exception("No active account").
  std::string buildStreamUrl(const std::string& streamId, const std::string& kind, const std::string& extension);
  // Base of the player_api requests of a saved account.
  static std::string apiBaseUrl(const XtreamAccount& account);

  // Details; never fail.
  core::Task<DetailsResult> getSeriesInfo(std::string seriesId, bool forceRefresh = false);
  core::Task<DetailsResult> getVodInfo(std::string vodId);

  // Favourites, favourite channels, watched marks and recently watched items of an account
  // (xtream_provider_favorites.cpp). Each change runs on runSerialized and completes with the
  // write's failure, if any; a cached set changes only after its write succeeded.
  const KeySet& favoriteKeySet();
  std::vector<std::string> favoriteKeys();
  bool isFavoriteContent(std::string_view key);
  // item: a row map or a key text.
  core::Task<core::Result<void>> toggleFavorite(engine::EncodableValue item);
  const KeySet& favoriteChannelIds();
  bool isFavoriteChannel(std::string_view channelId);
  core::Task<core::Result<void>> toggleFavoriteChannel(std::string channelId);
  // For the cached account from memory, for any other read from the store each time.
  bool isWatched(const std::string& accountId, std::string_view key);
  core::Task<core::Result<void>> toggleWatched(std::string accountId, std::string key);
  // Does nothing (no write, no notification) for a key already watched.
  core::Task<core::Result<void>> addWatchedKey(std::string accountId, std::string key);
  // Newest first, one entry per favourite key, at most 20.
  core::Task<core::Result<void>> addToRecentlyWatched(engine::EncodableMap item);
  void resetFavoritesCache();
  void resetWatchedCache();
  void resetFavoriteChannelsCache();
  // After a removal (the account's id) or the erasing of all accounts (none): the resets of the
  // cached sets that belong to it, then the forgetUserSets hook.
  void forgetUserSets(std::optional<std::string> accountId);

  sources::CarregadorDaListaM3u& playlistLoader();
  XtreamHttpClient& httpClient();
  core::Clock& clock() const { return clock_; }

  // ---- account operations, the cloud copy, edits and removal ------------------------------
  // (xtream_provider_accounts.cpp, xtream_provider_cloud.cpp). Every change of the account list
  // runs on the operation chain (runSerialized), the cloud merge included.
  XtreamProviderHooks& hooks() { return hooks_; }
  SyncService& syncService() { return *syncService_; }

  // Checks the login (an https address that speaks plain http is tried once over http), then
  // adds the account or replaces the same source, makes it active and saves. Empty user name
  // and password: a playlist link (addLinkAccount). Throws the user text on failure.
  core::Task<AccountChange> addAccount(std::string url, std::string username, std::string password,
                                       std::optional<std::string> profileName);
  core::Task<AccountChange> addLinkAccount(std::string link, std::optional<std::string> profileName);
  core::Task<AccountValidation> validateAccount(std::string url, std::string username, std::string password);
  // With a fresh login check for server accounts; one at a time.
  core::Task<AccountChange> switchAccount(std::string id);
  // True when the active account has a problem now. Never fails.
  core::Task<bool> refreshActiveAccountStatus();
  core::Task<void> recordValidStatus(std::optional<std::string> expiration);
  std::int64_t nextFreeAvatarIndex() const;

  // The id sets of the cloud copy (preferences).
  IdSet readTombstones() const;
  IdSet readPendingEdits() const;
  IdSet readSyncedIds() const;
  void addTombstone(const std::string& id);
  void removeTombstone(const std::string& id);
  void markPendingEdit(const std::string& id);
  void clearPendingEdits(const IdSet& ids);
  void markSynced(const IdSet& ids);
  void forgetSynced(const IdSet& ids);
  void migrateSyncedMarks();

  // Pushes (all accounts, or those in only) on the cloud chain. Never fails.
  core::Task<void> push(std::optional<IdSet> only = std::nullopt);
  core::Task<void> runCloudSerialized(std::function<core::Task<void>()> action);
  // Merges the cloud copy into the local list (on the operation chain). Never fails.
  core::Task<void> syncAccountsFromCloud();
  // The merge with the running and done flags the screens show.
  core::Task<void> runCloudSync();
  bool isSyncingAccounts() const { return accountsSyncing_; }
  bool accountsSynced() const { return accountsSynced_; }
  core::Task<void> deleteCloudCopy(std::string id);

  // Saves the edit here, then waits at most 15 s for the cloud to confirm it. Throws the
  // save-error text when either fails (the edit stays saved and pending when only the cloud did).
  core::Task<void> updateAccount(std::string id, std::string profileName, std::string url, std::string username,
                                 std::string password);
  core::Task<void> updateAccountAppearance(std::string id, std::int64_t avatarIndex,
                                           std::optional<std::int64_t> profileColor);
  core::Task<AccountChange> removeAccount(std::string id);
  core::Task<void> purgeAccountData(std::string id);
  void dropPlaylistCacheIfUnused(const std::string& url);
  // Erases every account and its data on this computer; pending loads are forgotten.
  core::Task<void> clearAll();

 private:
  friend struct test::XtreamProviderTestAccess;

  std::vector<std::string> favoriteChannelList();

  struct Kind;
  struct LoadBinding;
  // A shared load; the serial tells it apart from a newer one stored in its place.
  template <class T>
  struct SharedTask {
    std::uint64_t serial = 0;
    core::Task<T> task;
    std::string accountId;
  };
  static const Kind moviesKind_;
  static const Kind seriesKind_;
  static const Kind liveKind_;

  RowsPtr itemsOf(const char* prefix) const;
  // The memory keys of the active account's three lists, made again when the account changes.
  mutable std::string listKeysFor_;
  mutable std::array<std::string, 3> listKeys_;
  core::PersistentCacheService& persistent() const;
  bool isActive(const std::string& accountId) const;
  static std::string label(const Kind& kind);

  core::Task<void> storeFlaggedAccount(XtreamAccount flagged);
  core::Task<RowsResult> fetchKind(const Kind* kind, bool forceRefresh, bool fullListWanted);
  core::Task<RowsResult> loadKind(const Kind* kind, bool forceRefresh, bool fullListWanted);
  core::Task<void> clearSharedLoad(const Kind* kind, std::uint64_t serial);
  core::Task<void> clearLiveLoad(std::uint64_t serial);
  core::Task<void> clearCategoriesLoad(std::uint64_t serial);
  core::Task<RowsResult> networkStep(const Kind* kind, bool forceRefresh, bool fullListWanted);
  core::Task<RowsPtr> loadWithRetry(const Kind* kind, bool fullListWanted, bool forceRefresh);
  core::Task<RowsPtr> loadCatalogKind(const Kind* kind, bool fullListWanted, bool forceRefresh);
  core::Task<CategoryMap> categoryMapFor(const Kind* kind, XtreamAccount account, bool reuse, core::HttpHeaders headers);
  bool chunkTaken(const LoadBinding& binding) const;
  void dropInFlight(const LoadBinding& binding);
  void deliverChunk(std::shared_ptr<LoadBinding> binding, RowsPtr chunk, bool isLast);
  core::Task<void> takeChunk(std::shared_ptr<LoadBinding> binding, core::Task<void> previous, RowsPtr chunk,
                             bool isLast);
  void settleInFlight(const std::shared_ptr<LoadBinding>& binding, std::exception_ptr error, RowsPtr list);
  void refreshCategoriesInBackground(const Kind* kind);
  core::Task<void> refreshCategories(const Kind* kind, XtreamAccount account);
  // True when the map was stored.
  core::Task<bool> loadCategoryKind(const Kind* kind, XtreamAccount account);
  void scheduleFreshnessCheck(const Kind* kind);
  core::Task<void> runFreshnessCheck(const Kind* kind);
  core::Task<DetailsResult> linkAccountDetails(std::string accountId, std::string itemId, bool series);
  void persistFavoritesSet(const std::string& account, const KeySet& set);
  void persistWatchedSet(const std::string& account, KeySet set);
  KeySet currentWatchedSet(const std::string& accountId) const;

  // Account operations.
  struct RecordPlace {
    bool mustExist = false;   // else appended when missing
    bool makeActive = false;  // the active account is replaced by its new record anyway
    bool rollBack = true;     // a refused save puts memory back to what the store holds
  };
  XtreamAccount* findAccount(const std::string& id);
  core::Task<void> storeRecord(XtreamAccount record, RecordPlace place, std::shared_ptr<AccountChange> change);
  core::Task<AccountChange> storeSerialized(XtreamAccount record, RecordPlace place);
  core::Task<AccountChange> switchSteps(std::string id);
  core::Task<void> removeSteps(std::string id, std::shared_ptr<AccountChange> change);
  core::Task<void> clearAllSteps();
  core::Task<void> mergeFromCloud(std::shared_ptr<std::vector<XtreamAccount>> pulled);
  core::Task<std::optional<std::string>> confirmEditInCloud(XtreamAccount account);
  core::Task<void> confirmStep(XtreamAccount account, std::shared_ptr<std::optional<std::string>> status);
  core::Task<void> pushNow(std::optional<IdSet> only);
  void writeIdSet(const char* key, const IdSet& ids);
  void forgetPendingLoads();

  core::Clock& clock_;
  XtreamProviderOptions options_;
  core::AppPreferences& preferences_;
  std::unique_ptr<AccountStore> accountStore_;
  std::vector<XtreamAccount> accounts_;
  std::optional<XtreamAccount> activeAccount_;

  bool holding_ = false;
  bool pending_ = false;
  int holdDepth_ = 0;
  bool disposed_ = false;

  std::unique_ptr<core::HttpClient> sharedClient_;
  std::unique_ptr<sources::CarregadorDaListaM3u> playlistLoader_;
  std::unique_ptr<XtreamHttpClient> httpClient_;

  std::map<std::string, RowsPtr> memoryCache_;
  std::vector<std::string> cachedAccounts_;  // least recently used first
  std::optional<std::vector<std::string>> movieCategoryNames_, seriesCategoryNames_;
  std::optional<CategoryMap> movieCategoryMap_, seriesCategoryMap_;
  std::optional<SharedTask<RowsResult>> moviesLoad_, seriesLoad_, liveLoad_;
  std::optional<SharedTask<void>> categoriesLoad_;
  std::uint64_t nextLoadSerial_ = 0;
  std::map<std::string, std::shared_ptr<CatalogInFlightLoad>> inFlightLoads_;
  core::Timer notifyTimer_;
  core::Task<void> operationChain_ = core::Task<void>::fromValue();

  // Account operations and the cloud copy.
  XtreamProviderHooks hooks_;
  std::unique_ptr<SyncService> syncService_;
  core::Task<void> cloudChain_ = core::Task<void>::fromValue();
  bool switchInProgress_ = false;
  bool accountsSyncing_ = false;
  bool accountsSynced_ = false;
  // Delayed steps (freshness checks, late saves) that fire after the provider went do nothing.
  core::LifetimeGuard alive_;
  FavoriteCaches favoriteCaches_;
};

// The live stream address with the extension of the live stream format setting.
std::string liveStreamUrl(XtreamProvider& provider, const core::SettingsProvider& settings,
                          const std::string& streamId);

}  // namespace narvo::catalogue
