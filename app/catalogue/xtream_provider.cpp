/*
 * Holds the account list, the active account and its in-memory lists, and tells listeners when
 * they change. create() loads the stored accounts and prepares link-account playlists; afterwards
 * changes to accounts_ and activeAccount_ reach listeners through notifyChanged, which a running
 * batch can hold back. Account and cloud operations queue on two task chains, each step starting
 * once the one before has ended, failed or not. memoryCache_ is keyed by list prefix plus account
 * id and trimmed by recent use. The HTTP client, the playlist loader and stream addresses branch
 * on whether an account is a link account.
 */
#include "app/catalogue/xtream_provider.hpp"

#include <algorithm>
#include <set>

#include "app/catalogue/emulated_player_api.hpp"
#include "app/catalogue/player_api_urls.hpp"
#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::catalogue {

using core::Task;

namespace {

constexpr std::size_t kLegacyPruneChunk = 50;

// Ends normally whatever the load does, so it can be detached without an error that nobody awaits.
Task<void> ignoreOutcome(Task<sources::CatalogoM3uPtr> load) {
  try {
    co_await std::move(load);
  } catch (...) {
    // A link account whose playlist does not load now is loaded again when it is used.
  }
}

// Both parameters are taken by value, so they live in the coroutine frame while it waits. Only the
// action's failure leaves here; the previous one's is swallowed.
Task<void> afterPrevious(Task<void> previous, std::function<Task<void>()> action) {
  try {
    co_await std::move(previous);
  } catch (...) {
    // The previous operation's caller saw its failure.
  }
  co_await action();
}

// Turns an operation into a task that only signals its end. The chains store this form, so one
// failed step never blocks or fails the next.
Task<void> settled(Task<void> operation) {
  try {
    co_await std::move(operation);
  } catch (...) {
  }
}

const RowsPtr& emptyRows() { return emptyCatalogueRows(); }

}  // namespace

// One shared instance stands for "no rows", so readers can dereference a list without a null
// check.
const RowsPtr& emptyCatalogueRows() {
  static const RowsPtr empty = std::make_shared<const core::CatalogueRows>();
  return empty;
}

bool isLegacyCatalogPrefKey(std::string_view key) {
  return key.starts_with("movies_cache_") || key.starts_with("series_cache_") || key.starts_with("live_cache_");
}

// Members initialise in declaration order: clock_ reads options.clock before options_ takes the
// options over, and notifyTimer_ needs clock_ already bound.
XtreamProvider::XtreamProvider(XtreamProviderOptions options, core::AppPreferences& preferences)
    : clock_(options.clock ? *options.clock : core::defaultClock()),
      options_(std::move(options)),
      preferences_(preferences),
      notifyTimer_(clock_) {
  // The lambda reads accounts_ when it is called, so a save writes the list as it is then, not as
  // it was at construction.
  accountStore_ = std::make_unique<AccountStore>([this] { return accounts_; }, preferences_, options_.secureStorage);
  syncService_ = std::make_unique<SyncService>(SyncService::Dependencies{options_.api, &preferences_, options_.secureStorage});
}

// The guard is revoked first, so delayed steps that check it do nothing; the timer is cancelled
// because its callback holds a raw this.
XtreamProvider::~XtreamProvider() {
  alive_.revoke();
  notifyTimer_.cancel();
}

Task<std::shared_ptr<XtreamProvider>> XtreamProvider::create(XtreamProviderOptions options, OpenPreferences open) {
  Task<core::AppPreferences*> opening = open ? open() : core::AppPreferences::instance();
  core::AppPreferences* preferences = co_await opening;
  auto provider = std::make_shared<XtreamProvider>(std::move(options), *preferences);
  provider->pruneLegacyCacheKeys();
  // Awaited before anything below, which works on the loaded list.
  LoadedAccounts loaded = co_await provider->accountStore_->loadAccounts();
  provider->accounts_ = std::move(loaded.accounts);
  // Skipped when the load reported a problem, because the marks would then be derived from a list
  // that may not match the stored one.
  if (loaded.problem == LoadedAccounts::Problem::none) provider->migrateSyncedMarks();

  // A copy, because the loop suspends at co_await and a change to accounts_ in the meantime would
  // invalidate its iterators.
  std::vector<XtreamAccount> accounts = provider->accounts_;
  std::set<std::string> links;
  for (const XtreamAccount& account : accounts) {
    if (!account.isLinkAccount()) continue;
    sources::CarregadorDaListaM3u& loader = provider->playlistLoader();
    // The saved index is tried first and awaited; only when it yields no stream addresses does a
    // full playlist load start, in the background, so start-up does not wait for the network.
    co_await loader.restoreStreamUrls(account.id());
    if (!loader.knowsStreamUrls(account.id())) core::detach(ignoreOutcome(loader.load(account.id())), "XtreamProvider.create");
    links.insert(account.url());
  }
  if (!links.empty()) core::detach(provider->playlistLoader().pruneDiskCache(std::move(links)), "XtreamProvider.create");
  co_return provider;
}

void XtreamProvider::pruneLegacyCacheKeys() {
  // Keys are collected before any removal, so the preferences are not changed while their keys are
  // being walked.
  std::vector<std::string> legacy;
  for (const std::string& key : preferences_.keys())
    if (isLegacyCatalogPrefKey(key)) legacy.push_back(key);
  try {
    // Removals are in memory; the store writes them once, after the last chunk.
    for (std::size_t i = 0; i < legacy.size(); i += kLegacyPruneChunk)
      for (std::size_t j = i; j < std::min(legacy.size(), i + kLegacyPruneChunk); ++j) preferences_.remove(legacy[j]);
  } catch (...) {
    // An old cache left behind only costs space.
  }
}

// ---- accounts -----------------------------------------------------------------------------

Task<bool> XtreamProvider::saveAccounts() { return accountStore_->saveAccounts(); }

std::optional<std::string> XtreamProvider::activeAccountId() const {
  if (!activeAccount_) return std::nullopt;
  return activeAccount_->id();
}

bool XtreamProvider::isActive(const std::string& accountId) const {
  return activeAccount_ && activeAccount_->id() == accountId;
}

// activeAccount_ is a separate copy of the list's entry, so both are replaced; otherwise the
// screens and the saved list would disagree. Listeners hear of it after the save.
Task<void> XtreamProvider::storeFlaggedAccount(XtreamAccount flagged) {
  auto it = std::find_if(accounts_.begin(), accounts_.end(),
                         [&](const XtreamAccount& a) { return a.id() == flagged.id(); });
  if (it != accounts_.end()) *it = flagged;
  activeAccount_ = std::move(flagged);
  co_await saveAccounts();
  notifyChanged();
}

Task<void> XtreamProvider::markActiveAccountProblem(std::optional<std::string> status,
                                                    std::optional<std::string> expiration) {
  if (!activeAccount_) co_return;
  const XtreamAccount& active = *activeAccount_;
  // Without a new expiration the stored one is kept, so a repeated report of the same status
  // compares equal on the next line and causes neither a write nor a notification.
  std::optional<std::string> exp = expiration ? expiration : active.expirationDate();
  if (active.isExpired() && active.status() == status && active.expirationDate() == exp) co_return;
  bool listed = std::any_of(accounts_.begin(), accounts_.end(),
                            [&](const XtreamAccount& a) { return a.id() == active.id(); });
  // An active account that is no longer in the list is left alone.
  if (!listed) co_return;
  // The stored address stays as the user saved it: a rewritten one would lose its scheme.
  XtreamAccountFields fields = active.fields();
  fields.isExpired = true;
  fields.status = std::move(status);
  fields.expirationDate = std::move(exp);
  XtreamAccount flagged(std::move(fields));
  // The record is captured by value, since the step may outlive the references taken above.
  std::function<Task<void>()> step = [this, flagged] { return storeFlaggedAccount(flagged); };
  co_await batchNotifications(std::move(step));
}

// ---- notification -------------------------------------------------------------------------

void XtreamProvider::notifyChanged() {
  if (disposed_) return;
  // Inside a batch only the wish to notify is recorded; batchNotifications delivers it at the end.
  if (holding_) {
    pending_ = true;
    return;
  }
  notifyListeners();
}

// holdDepth_ counts batches that are open, nested or overlapping. With one batch inside another
// and three notifications asked, the depth goes 1, 2, 1, 0 and listeners run once, at 0.
Task<void> XtreamProvider::batchNotifications(std::function<Task<void>()> action) {
  ++holdDepth_;
  holding_ = true;
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    // Kept rather than thrown at once, so the depth is lowered and the pending notification sent
    // before the caller sees the failure.
    failure = std::current_exception();
  }
  if (--holdDepth_ == 0) {
    holding_ = false;
    if (pending_) {
      // Cleared before the listeners run, so a change made by a listener is not lost or counted
      // twice.
      pending_ = false;
      notifyListeners();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void XtreamProvider::scheduleNotify(bool immediate) {
  if (disposed_) return;
  // Each call restarts the wait: calls at 0, 100 and 200 ms give one notification at 350 ms. An
  // immediate call also drops the waiting one.
  notifyTimer_.cancel();
  if (immediate) {
    notifyChanged();
    return;
  }
  notifyTimer_.start(kChunkNotifyDelay, [this] { notifyChanged(); });
}

// The caller receives the action's own result, while the chain keeps its settled form. An action
// must not await runSerialized itself: the inner step can end up waiting for the outer one, which
// waits for it.
Task<void> XtreamProvider::runSerialized(std::function<Task<void>()> action) {
  Task<void> result = afterPrevious(operationChain_, std::move(action));
  operationChain_ = settled(result);
  return result;
}

// Works like runSerialized on a chain of its own, so cloud steps queue among themselves,
// independently of the account operations.
Task<void> XtreamProvider::runCloudSerialized(std::function<Task<void>()> action) {
  Task<void> result = afterPrevious(cloudChain_, std::move(action));
  cloudChain_ = settled(result);
  return result;
}

void XtreamProvider::dispose() {
  disposed_ = true;
  notifyTimer_.cancel();
}

// ---- memory cache -------------------------------------------------------------------------

RowsPtr XtreamProvider::itemsOf(const char* prefix) const {
  // For an account with id "7", the prefix "movies_" looks up "movies_7". A missing or null entry
  // yields the shared empty list.
  if (!activeAccount_) return emptyRows();
  auto it = memoryCache_.find(prefix + activeAccount_->id());
  return it == memoryCache_.end() || !it->second ? emptyRows() : it->second;
}

std::array<std::size_t, 3> XtreamProvider::listSizes() const {
  std::array<std::size_t, 3> sizes{0, 0, 0};
  if (!activeAccount_) return sizes;
  // The keys are rebuilt only when the active account changes, which spares three string
  // allocations per notification. The second test covers the first call, when an empty id would
  // equal the initial listKeysFor_.
  if (listKeysFor_ != activeAccount_->id() || listKeys_[0].empty()) {
    listKeysFor_ = activeAccount_->id();
    listKeys_ = {"movies_" + listKeysFor_, "series_" + listKeysFor_, "live_" + listKeysFor_};
  }
  for (std::size_t i = 0; i < 3; ++i) {
    auto it = memoryCache_.find(listKeys_[i]);
    if (it != memoryCache_.end() && it->second) sizes[i] = it->second->size();
  }
  return sizes;
}

// Removing the id before appending it keeps it unique and moves it to the most recently used end:
// a, b, c touched with a becomes b, c, a.
void XtreamProvider::touchAccountCache(const std::string& accountId) {
  std::erase(cachedAccounts_, accountId);
  cachedAccounts_.push_back(accountId);
  evictAccountCaches();
}

void XtreamProvider::evictAccountCaches() {
  core::DeviceCapacityService& capacity =
      options_.capacity ? *options_.capacity : core::DeviceCapacityService::instance();
  core::DeviceCapacityProfile profile = capacity.profileOrDefault();
  std::size_t limit =
      profile == core::DeviceCapacityProfile::lowEnd || profile == core::DeviceCapacityProfile::ultraLow ? 1 : 3;
  // With a limit of 3, the order a, b, c, d drops a, and its "movies_a", "series_a" and "live_a"
  // lists go with it. The suffix is built before the erase destroys the front id.
  while (cachedAccounts_.size() > limit) {
    std::string suffix = "_" + cachedAccounts_.front();
    cachedAccounts_.erase(cachedAccounts_.begin());
    std::erase_if(memoryCache_, [&](const auto& entry) { return entry.first.ends_with(suffix); });
  }
}

void XtreamProvider::clearMemoryCaches() {
  // Checked directly rather than through playlistLoader(), which would create a loader just to
  // clear it.
  if (playlistLoader_) playlistLoader_->forgetFinished();
  memoryCache_.clear();
  cachedAccounts_.clear();
  movieCategoryNames_.reset();
  seriesCategoryNames_.reset();
}

std::size_t XtreamProvider::removeMemoryKeysWhere(const std::function<bool(const std::string&)>& predicate) {
  return std::erase_if(memoryCache_, [&predicate](const auto& entry) { return predicate(entry.first); });
}

// Playback is reset before the lists go. Dropping a shared load does not stop its task; it only
// makes the next request start a new one.
void XtreamProvider::resetCatalogueState() {
  if (hooks_.resetPlaybackState) hooks_.resetPlaybackState();
  clearMemoryCaches();
  moviesLoad_.reset();
  seriesLoad_.reset();
  categoriesLoad_.reset();
  movieCategoryMap_.reset();
  seriesCategoryMap_.reset();
  if (hooks_.resetTrending) hooks_.resetTrending();
}

// The hook's exceptions must be caught here: leaving a noexcept function would end the process.
void XtreamProvider::feedTrendingIndex(RowsPtr rows, const std::string& kind, const std::string& accountId) noexcept {
  if (!hooks_.feedTrendingIndex || !rows || rows->empty() || (kind != "movies" && kind != "series")) return;
  try {
    hooks_.feedTrendingIndex(std::move(rows), kind, accountId);
  } catch (...) {
    // the next trending request builds its own index
  }
}

void XtreamProvider::setCategoryNames(std::string kind, std::vector<std::string> names) {
  if (kind == "movies") movieCategoryNames_ = std::move(names);
  else if (kind == "series") seriesCategoryNames_ = std::move(names);
}

// ---- clients ------------------------------------------------------------------------------

core::PersistentCacheService& XtreamProvider::persistent() const {
  return options_.persistentCache ? *options_.persistentCache : core::PersistentCacheService::instance();
}

sources::CarregadorDaListaM3u& XtreamProvider::playlistLoader() {
  if (!playlistLoader_) {
    core::HttpTransport& transport = options_.transport ? *options_.transport : core::HttpTransport::shared();
    // Made before the loader, which keeps a raw pointer to it. The members are declared in the
    // same order, so the loader is destroyed first.
    sharedClient_ = std::make_unique<core::HttpClient>(core::HttpClient::Options{.transport = &transport});
    sources::CarregadorDaListaM3uOptions o;
    o.client = sharedClient_.get();
    // Looks the address up on each call, so an edited account is seen without rebuilding the
    // loader; an unknown id gives nullopt.
    o.accountUrlOf = [this](const std::string& id) -> std::optional<std::string> {
      for (const XtreamAccount& a : accounts_)
        if (a.id() == id) return a.url();
      return std::nullopt;
    };
    o.persistentCache = &persistent();
    o.supportFolder = options_.supportFolder;
    o.clock = &clock_;
    playlistLoader_ = std::make_unique<sources::CarregadorDaListaM3u>(std::move(o));
  }
  return *playlistLoader_;
}

XtreamHttpClient& XtreamProvider::httpClient() {
  if (!httpClient_) {
    core::HttpTransport& transport = options_.transport ? *options_.transport : core::HttpTransport::shared();
    sources::CarregadorDaListaM3u* loader = &playlistLoader();
    // Captures the loader by raw pointer, so playlistLoader_ must stay in place as long as this
    // client. httpClient_ is declared after it and therefore destroyed before it.
    XtreamHttpClient::LocalAnswerer local = [loader](std::string accountId, std::map<std::string, std::string> params,
                                                     bool forced) {
      return answerFromPlaylist(*loader, std::move(accountId), std::move(params), forced);
    };
    httpClient_ = std::make_unique<XtreamHttpClient>(transport, std::move(local));
  }
  return *httpClient_;
}

// Link accounts get the pseudo host, so callers build the same requests for both sorts of account
// and the client answers these from the playlist.
std::string XtreamProvider::apiBaseUrl(const XtreamAccount& account) {
  return account.isLinkAccount() ? linkAccountPseudoBase(account.id()) : xtreamApiBase(account.url());
}

// ---- stream addresses ---------------------------------------------------------------------

std::string XtreamProvider::buildStreamUrl(const std::string& streamId, const std::string& kind,
                                           const std::string& extension) {
  if (!activeAccount_) throw core::Exception("No active account");
  const XtreamAccount account = *activeAccount_;
  if (account.isLinkAccount()) {
    sources::CarregadorDaListaM3u& loader = playlistLoader();
    if (auto url = loader.streamUrlFor(account.id(), streamId)) return *url;
    // This function cannot wait, so a missing address starts a background load and returns a
    // pseudo-host placeholder that is no playable stream; a later call can find the real one.
    core::detach(ignoreOutcome(loader.load(account.id())), "XtreamProvider.buildStreamUrl");
    return linkAccountPseudoBase(account.id()) + "/indice-nao-carregado/" + core::percentEncode(streamId);
  }
  std::string base = xtreamApiBase(account.url());
  if (base.ends_with('/')) base.pop_back();
  // Each segment is encoded: a "/", "?" or "#" in a password would otherwise change the path.
  std::string ext = extension;
  // For an all-blank extension the first erase empties the text and the second, starting at npos +
  // 1 = 0, is harmless; the default then applies.
  ext.erase(0, ext.find_first_not_of(" \t\r\n"));
  ext.erase(ext.find_last_not_of(" \t\r\n") + 1);
  if (ext.empty()) ext = "mp4";
  // Kind "movie", user "u1", password "a/b", id "42" and extension " mkv " give base +
  // "/movie/u1/a%2Fb/42.mkv". The result contains the login, so it must be masked before it is
  // logged or shown.
  return base + "/" + core::percentEncode(kind) + "/" + core::percentEncode(account.username()) + "/" +
         core::percentEncode(account.password()) + "/" + core::percentEncode(streamId) + "." + core::percentEncode(ext);
}

// Formats other than m3u8 get "ts". Like buildStreamUrl, it throws when no account is active.
std::string liveStreamUrl(XtreamProvider& provider, const core::SettingsProvider& settings,
                          const std::string& streamId) {
  return provider.buildStreamUrl(streamId, "live",
                                 settings.liveStreamFormat() == core::LiveStreamFormat::m3u8 ? "m3u8" : "ts");
}

}  // namespace narvo::catalogue
