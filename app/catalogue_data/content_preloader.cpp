/*
 * Loads the active account's series, movies and channels through the provider while publishing
 * numbered progress steps, then prepares pictures and the saved carousel rows. A full preload
 * starts in preloadAll; restoreFromCache and loadFromCache take the shorter path over lists
 * already cached. Both paths call reset() first, which cancels the token of the run before and
 * drops its grouped lists. In a full preload each loaded list goes to the SQLite mirror in a
 * detached job and, on a TV, is grouped by category; the movie and series groups then feed the
 * artwork step. Cancelling is cooperative: steps look at their token between waits, so work
 * already begun runs on.
 */
#include "app/catalogue_data/content_preloader.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "app/catalogue/category_groups.hpp"
#include "app/catalogue_data/content_database.hpp"
#include "app/catalogue_data/preload_cancel_token.hpp"
#include "app/catalogue_data/preload_progress.hpp"
#include "app/catalogue_data/preloader_trending.hpp"
#include "app/sources/picture_urls.hpp"
#include "app/catalogue_data/trending_service.hpp"
#include "app/core/async/when_all.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/core/log/log_record.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::catalogue_data {

using catalogue::RowsPtr;
using catalogue::RowsResult;
using core::Logger;
using core::Task;

namespace {

// Turns a failed load and a null list alike into the empty list, so the steps go on with one test,
// isEmpty. The error itself is lost here; a caller that needs it must look at the RowsResult.
RowsPtr rowsOf(const RowsResult& result) {
  if (result.isSuccess()) {
    RowsPtr rows = result.valueOrThrow();
    if (rows) return rows;
  }
  return catalogue::emptyCatalogueRows();
}

// Null is accepted because lists read straight from the provider do not pass through rowsOf.
bool isEmpty(const RowsPtr& rows) { return !rows || rows->empty(); }

// A snapshot taken when the grouping starts: a favourite changed later does not reach groups
// already built. std::less<> allows lookups by string_view without building a string.
std::set<std::string, std::less<>> favouriteSet(catalogue::XtreamProvider& provider) {
  std::vector<std::string> keys = provider.favoriteKeys();
  return std::set<std::string, std::less<>>(keys.begin(), keys.end());
}

RowsResult seriesTimedOut() { return core::Failure(preloadTimeoutError("series")); }
RowsResult moviesTimedOut() { return core::Failure(preloadTimeoutError("filmes")); }
RowsResult noChannelsYet() { return core::Success(catalogue::emptyCatalogueRows()); }

// Numbers and nulls also give an empty string, so callers need a single empty() test for absent,
// blank and non-text values.
std::string textField(const engine::EncodableMap& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end()) return {};
  if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
  return {};
}

// "cover", else "stream_icon" (a missing or non-text value counts as absent).
std::string coverOrIcon(const engine::EncodableMap& row) {
  std::string cover = textField(row, "cover");
  return !cover.empty() ? cover : textField(row, "stream_icon");
}

// The sort key of the carousel's fallback rows. Only values stored as numbers count: an integer 8
// gives 8.0, while the text "8.1" gives 0 and ranks with the unrated rows.
double ratingNumber(const engine::EncodableMap& row) {
  auto it = row.find("rating");
  if (it == row.end()) return 0;
  if (const auto* i = std::get_if<std::int64_t>(&it->second)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&it->second)) return *d;
  return 0;
}

// The matches as the carousel reads them: each row as a map, with its rank and backdrop.
}  // namespace

// The "3 min" is fixed text and does not follow kPreloadListLimit; change both together.
core::ApiError preloadTimeoutError(const std::string& what) {
  return core::ApiError("PRELOAD_TIMEOUT", "Timeout de 3 min ao carregar " + what + " no preload",
                        "O servidor demorou demais para responder.", std::nullopt, true);
}

// How many titles topCarouselSource keeps. With 20 usable rows an ultraLow device saves 3, a
// lowEnd one 4 and the others 6.
std::size_t featuredTitleCount(core::DeviceCapacityProfile profile) {
  switch (profile) {
    case core::DeviceCapacityProfile::ultraLow:
      return 3;
    case core::DeviceCapacityProfile::lowEnd:
      return 4;
    default:
      return 6;
  }
}

ContentPreloader& ContentPreloader::instance() {
  static ContentPreloader* preloader = new ContentPreloader();  // lives until exit
  return *preloader;
}

ContentPreloader::ContentPreloader(ContentPreloaderOptions options) : options_(std::move(options)) {
  // The matches callback decides: without it the whole trending option is replaced by the shared
  // service's, including anything else the caller had set in it.
  if (!options_.trending.matches) options_.trending = PreloaderTrending::of(TrendingService::instance());
}

// This accessor and the four below prefer the object given in the options and otherwise look up
// the shared one at each call, so building a preloader does not touch the database, cache or image
// manager.
core::Clock& ContentPreloader::clock() const { return options_.clock ? *options_.clock : core::defaultClock(); }
ContentDatabase& ContentPreloader::database() const {
  return options_.database ? *options_.database : ContentDatabase::instance();
}
core::PersistentCacheService& ContentPreloader::cache() const {
  return options_.persistentCache ? *options_.persistentCache : core::PersistentCacheService::instance();
}
core::DeviceCapacityProfile ContentPreloader::profile() const {
  return (options_.capacity ? *options_.capacity : core::DeviceCapacityService::instance()).profileOrDefault();
}
std::shared_ptr<ui_kit::ImageCacheManager> ContentPreloader::imageCache() const {
  return options_.imageCache ? options_.imageCache() : ui_kit::ImageCacheManager::instance();
}

void ContentPreloader::publish(int step, std::string text, bool done) {
  progress_.publish(PreloadProgress{step, std::move(text), done});
}

// Only marks the token and lets go of it. The running coroutine holds its own shared_ptr, so it
// can still read the mark at its next check.
void ContentPreloader::cancelRunning() {
  if (current_) current_->cancel();
  current_.reset();
}

void ContentPreloader::dropGroupedLists() {
  groupedMovies_.reset();
  groupedSeries_.reset();
}

// Cancelling comes first, so that the old run finds its token marked when it resumes, after the
// groups are gone and the progress is back at step 0.
void ContentPreloader::reset() {
  cancelRunning();
  dropGroupedLists();
  publish(0, "");
}

// ---- preloadAll -----------------------------------------------------------------------------

Task<void> ContentPreloader::preloadAll(ProviderPtr provider, l10n::AppLocalizationsPtr messages) {
  // Without an active account nothing is touched: a preload already running goes on and its
  // progress stays.
  if (!provider || !provider->activeAccountId()) co_return;
  reset();
  // Each run gets a fresh token. Reusing one would start the new run already cancelled, since
  // reset() has just marked the previous token.
  auto token = std::make_shared<PreloadCancelToken>();
  current_ = token;
  publish(0, l10n::localizedOr(messages, &l10n::GeneratedMessages::connectingToServer, "Connecting..."));
  std::exception_ptr error;
  try {
    co_await runSteps(provider, messages, token);
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return;
  Logger::error("Erro no preload completo", "ContentPreloader.preloadAll", error);
  // A failed run still ends on the last step with done set, so whoever waits for the end is let
  // through. A cancelled run stays silent here, because the progress now belongs to the run that
  // replaced it.
  if (!token->isCancelled()) publish(kPreloadLastStep, l10n::localizedOr(messages, &l10n::GeneratedMessages::finalizingStatus, "Ready!"), true);
}

// Runs the steps in a fixed order and returns early once cancelled. Exceptions from the set-up
// calls reach preloadAll; a list that fails or times out as a RowsResult merely counts as empty,
// and the next step goes on.
Task<void> ContentPreloader::runSteps(ProviderPtr provider, l10n::AppLocalizationsPtr messages,
                                      std::shared_ptr<PreloadCancelToken> token) {
  using M = l10n::GeneratedMessages;
  // The cache folder and the database must be ready before the loads start, because the detached
  // writes use the database as soon as a list arrives.
  co_await cache().ensureDirectory();
  co_await database().init();
  if (token->isCancelled()) co_return;
  co_await provider->loadCategoriesOnce();

  // On an ultraLow device movies wait until the series step is over, so the two large lists are
  // not loaded at the same time. Other profiles load them side by side.
  const bool moviesBeside = profile() != core::DeviceCapacityProfile::ultraLow;
  // Started first but awaited last. The same task is also handed to channelFollowUp, so one load
  // serves both the final step and the database write.
  Task<RowsResult> live = provider->loadLiveChannels(false);
  Task<RowsResult> seriesLoad = core::withTimeoutOr(provider->loadSeries(false, true), kPreloadListLimit, seriesTimedOut, clock());
  std::optional<Task<RowsResult>> moviesLoad;
  if (moviesBeside)
    moviesLoad = core::withTimeoutOr(provider->loadMovies(false, true), kPreloadListLimit, moviesTimedOut, clock());
  core::detach(channelFollowUp(provider, live, token), "ContentPreloader.channelFollowUp");

  publish(1, l10n::localizedOr(messages, &M::loadingSeries, "Loading series..."));
  RowsResult seriesResult = co_await seriesLoad;
  RowsPtr series = rowsOf(seriesResult);
  // Detached, so the progress does not wait for the batched insert. The account is tested again
  // because it may have gone during the load.
  if (auto account = provider->activeAccountId(); !isEmpty(series) && account)
    core::detach(_dualWriteSqlite(*account, series, "series", token), "ContentPreloader._dualWriteSqlite");
  if (token->isCancelled()) co_return;

  publish(2, l10n::localizedOr(messages, &M::optimizingContent, "Optimizing..."));
  if (core::isTvDevice() && !isEmpty(series)) {
    try {
      // If the grouping throws, groupedSeries_ stays unset from reset() and warmArtwork skips the
      // series; the preload itself continues.
      groupedSeries_ = co_await catalogue::groupRowsByCategory(series, favouriteSet(*provider), "series", clock());
    } catch (...) {
      Logger::error("Erro ao processar series", "ContentPreloader.processSeries", std::current_exception());
    }
  }
  if (token->isCancelled()) co_return;

  publish(3, l10n::localizedOr(messages, &M::loadingMovies, "Loading movies..."));
  // Only the ultraLow path gets here without a task. Its time limit starts now, whereas on other
  // profiles the limit has been running since the series load began.
  if (!moviesLoad)
    moviesLoad = core::withTimeoutOr(provider->loadMovies(false, true), kPreloadListLimit, moviesTimedOut, clock());
  RowsResult moviesResult = co_await *moviesLoad;
  RowsPtr movies = rowsOf(moviesResult);
  if (auto account = provider->activeAccountId(); !isEmpty(movies) && account)
    core::detach(_dualWriteSqlite(*account, movies, "movie", token), "ContentPreloader._dualWriteSqlite");
  if (token->isCancelled()) co_return;

  publish(4, l10n::localizedOr(messages, &M::optimizingContent, "Optimizing..."));
  if (core::isTvDevice() && !isEmpty(movies)) {
    try {
      groupedMovies_ = co_await catalogue::groupRowsByCategory(movies, favouriteSet(*provider), "movie", clock());
    } catch (...) {
      Logger::error("Erro ao processar filmes", "ContentPreloader.processMovies", std::current_exception());
    }
  }
  if (token->isCancelled()) co_return;

  publish(5, l10n::localizedOr(messages, &M::loadingChannels, "Loading channels..."));
  // Bounds how long the last step waits for channels. When the limit passes the list counts as
  // empty here, but channelFollowUp still holds the same task and stores the rows when they come.
  RowsResult liveResult = co_await core::withTimeoutOr(live, kPreloadChannelWait, noChannelsYet, clock());
  RowsPtr channels = rowsOf(liveResult);
  if (token->isCancelled()) co_return;
  // All three lists empty is logged as an error but does not stop the run: the done step below is
  // still published. One list with rows is enough to avoid the message.
  if (isEmpty(series) && isEmpty(movies) && isEmpty(channels)) {
    Logger::error(
        "Preload terminou SEM conteudo em nenhuma etapa (series/filmes/canais vazios) — provavel falha de rede ou "
        "provedor; app vai depender do cache local",
        "ContentPreloader.preloadAll");
  }
  if (token->isCancelled()) co_return;

  // The groups are passed by value, so a later reset() can clear the members while the detached
  // job works on its own copies.
  core::detach(warmArtwork(groupedMovies_, groupedSeries_, provider->activeAccountId().value_or(""), token, provider),
               "ContentPreloader.warmArtwork");
  scheduleTrendingWarmUp(provider);
  publish(kPreloadLastStep, l10n::localizedOr(messages, &M::finalizingStatus, "Ready!"), true);
}

// Sees the channel load to its end, outside the progress steps and without a time limit. An empty
// or failed first answer is tried once more after kChannelRetryWait; a second empty answer is
// accepted and nothing is written.
Task<void> ContentPreloader::channelFollowUp(ProviderPtr provider, Task<RowsResult> live,
                                             std::shared_ptr<PreloadCancelToken> token) {
  RowsResult first = co_await live;
  RowsPtr rows = rowsOf(first);
  if (isEmpty(rows) && !token->isCancelled()) {
    co_await core::delay(kChannelRetryWait, clock());
    // Checked again after the pause, so a run cancelled meanwhile does not send another request.
    if (token->isCancelled()) co_return;
    RowsResult again = co_await provider->loadLiveChannels(false);
    rows = rowsOf(again);
  }
  auto account = provider->activeAccountId();
  if (!isEmpty(rows) && account && !token->isCancelled()) co_await _dualWriteSqlite(*account, rows, "live", token);
}

// Mirrors one list in the database. The token is read only before the write, so a rewrite that has
// begun finishes even if the run is cancelled. A failure is logged and goes no further: the loaded
// list stays usable, and replace has kept the old rows.
Task<void> ContentPreloader::_dualWriteSqlite(std::string accountId, RowsPtr rows, std::string kind,
                                              std::shared_ptr<PreloadCancelToken> token) {
  if (isEmpty(rows) || token->isCancelled()) co_return;
  try {
    co_await database().replace(accountId, rows, kind);
  } catch (...) {
    Logger::error("dual-write SQLite falhou (" + kind + ")", "ContentPreloader._dualWriteSqlite",
                  std::current_exception());
  }
}

// ---- the cache path ---------------------------------------------------------------------------

Task<bool> ContentPreloader::temCatalogoEmCache(ProviderPtr provider, std::optional<std::string> accountId) {
  // An explicit id wins over the provider's active account, so the provider may be null when an id
  // is given.
  std::optional<std::string> id = accountId ? accountId : (provider ? provider->activeAccountId() : std::nullopt);
  if (!id) co_return false;
  co_await cache().ensureDirectory();
  // One fresh list is enough. Movies are asked first, and the series entry is looked at only when
  // the movies are not fresh.
  bool movies = co_await cache().isFresh("movies_" + *id);
  if (movies) co_return true;
  co_return co_await cache().isFresh("series_" + *id);
}

// Returns true only when a fresh entry was found and the provider then holds series or movies.
// loadFromCache swallows its errors, so the provider's lists are what tells success from failure;
// on false the caller still has no catalogue to show.
Task<bool> ContentPreloader::restoreFromCache(ProviderPtr provider, l10n::AppLocalizationsPtr messages) {
  if (!provider || !provider->activeAccountId()) co_return false;
  bool fresh = co_await temCatalogoEmCache(provider);
  if (!fresh) co_return false;
  co_await loadFromCache(provider, messages);
  co_return !isEmpty(provider->seriesItems()) || !isEmpty(provider->movieItems());
}

Task<void> ContentPreloader::loadFromCache(ProviderPtr provider, l10n::AppLocalizationsPtr messages) {
  if (!provider || !provider->activeAccountId()) co_return;
  // Also stops a full preload that is still running. This path makes no token of its own, so a
  // later reset() has nothing here to cancel.
  reset();
  if (!messages) messages = l10n::currentLocalizations();
  try {
    co_await loadFromCacheSteps(provider, messages);
  } catch (...) {
    Logger::error("Erro ao carregar conteudo do cache", "ContentPreloader.loadFromCache", std::current_exception());
  }
}

// Starts both lists together and reports them in order of arrival. On a TV it also groups the
// series; movies are not grouped on this path.
Task<void> ContentPreloader::loadFromCacheSteps(ProviderPtr provider, l10n::AppLocalizationsPtr messages) {
  co_await cache().ensureDirectory();
  core::detach(provider->loadCategoriesOnce(), "XtreamProvider.loadCategoriesOnce");
  publish(1, l10n::localizedOr(messages, &l10n::GeneratedMessages::loadingSeries, "Loading series..."));
  Task<RowsResult> series = provider->loadSeries(false, false);
  Task<RowsResult> movies = provider->loadMovies(false, false);
  // Shared by the two announcers, which outlive no common frame of their own; the count tells them
  // which finished first.
  auto finished = std::make_shared<int>(0);
  Task<void> seriesDone = announceCacheList(series, finished, messages);
  Task<void> moviesDone = announceCacheList(movies, finished, messages);
  if (core::isTvDevice()) {
    RowsResult loaded = co_await series;
    // The groups are built from the list the provider holds now, which may differ from the one the
    // load returned. Both must have rows.
    RowsPtr held = provider->seriesItems();
    auto account = provider->activeAccountId();
    // True while some load is in flight and the series are not yet in memory. With 1 load in
    // flight and no "series_" key the grouping is skipped; with the key present it goes ahead,
    // whatever else is loading.
    const bool stillLoading = account && provider->inFlightCount() > 0 && !provider->hasMemoryKey("series_" + *account);
    if (!isEmpty(rowsOf(loaded)) && !isEmpty(held) && !stillLoading) {
      try {
        groupedSeries_ = co_await catalogue::groupRowsByCategory(held, favouriteSet(*provider), "series", clock());
      } catch (...) {
        Logger::error("Erro ao agrupar series do cache", "ContentPreloader.loadFromCache", std::current_exception());
      }
    }
  }
  // Channels and the trending timer start only after both lists are in, so they do not compete
  // with them.
  co_await core::whenAll(std::move(seriesDone), std::move(moviesDone));
  core::detach(provider->loadLiveChannels(false), "XtreamProvider.loadLiveChannels");
  scheduleTrendingWarmUp(provider);
}

// Steps go by order of arrival, not by list: the first to finish publishes 4 and the second 6,
// even when movies arrive before series. A load that throws does not count and passes its error on
// to whenAll.
Task<void> ContentPreloader::announceCacheList(Task<RowsResult> load, std::shared_ptr<int> finished,
                                               l10n::AppLocalizationsPtr messages) {
  co_await load;
  if (++*finished == 1) publish(4, l10n::localizedOr(messages, &l10n::GeneratedMessages::loadingMovies, "Loading movies..."));
  else publish(6, l10n::localizedOr(messages, &l10n::GeneratedMessages::finalizingStatus, "Finalizing..."));
}

// ---- artwork ------------------------------------------------------------------------------------

Task<void> ContentPreloader::prefetchOne(std::string url) {
  // Swallowing errors here matters to prefetch: one broken picture would otherwise fail the
  // whenAll of its pair and end the rest of the list.
  try {
    auto images = imageCache();
    if (!images) co_return;
    std::optional<std::filesystem::path> cached = co_await images->getFileFromCache(url);
    if (cached) co_return;
    co_await images->getSingleFile(url);
  } catch (...) {
    // A picture that does not come is drawn as its placeholder.
  }
}

// Fetches the new URLs two at a time, the next pair starting when both of the last are finished.
// Five new URLs run as (0,1), (2,3) and (4). Callers sharing one `seen` list skip each other's
// pictures.
Task<void> ContentPreloader::prefetch(std::vector<std::string> urls, std::shared_ptr<std::vector<std::string>> seen) {
  std::vector<std::string> fresh;
  for (auto& url : urls) {
    if (url.empty() || std::find(seen->begin(), seen->end(), url) != seen->end()) continue;
    // Copied into `seen` before the move below empties it. It is marked before the fetch, so a
    // picture that fails is not tried again with the same list.
    seen->push_back(url);
    fresh.push_back(std::move(url));
  }
  for (std::size_t i = 0; i < fresh.size(); i += 2) {
    std::vector<Task<void>> pair;
    pair.push_back(prefetchOne(fresh[i]));
    if (i + 1 < fresh.size()) pair.push_back(prefetchOne(fresh[i + 1]));
    co_await core::whenAll(std::move(pair));
  }
}

namespace {
// The first rows of the groups' first category: each row's picture through `pick`.
template <class Pick>
std::vector<std::string> firstCategoryPictures(const catalogue::CategoryGroups& groups, Pick pick) {
  std::vector<std::string> out;
  if (groups.orderedNames.empty() || !groups.rows) return out;
  const std::vector<std::uint32_t>* indexes = groups.rowsOf(groups.orderedNames.front());
  if (!indexes) return out;
  // The limit counts rows, not pictures: a row without one uses up its place, so fewer URLs than
  // kArtworkRowsPerKind may come back.
  for (std::size_t i = 0; i < indexes->size() && i < kArtworkRowsPerKind; ++i) {
    std::string url = pick((*groups.rows)[(*indexes)[i]]);
    if (!url.empty()) out.push_back(sources::resizeTmdbImageUrl(url, kArtworkWidth));
  }
  return out;
}

std::string rowText(const core::CatalogueRows::Row& row, const char* key) {
  return std::string(row.get(key).asText().value_or(""));
}
}  // namespace

// Works through the carousel sources, then movie posters, series covers and channel logos, looking
// at the token between stages. A missing group skips its stage; outside a TV both are missing and
// only the logos are fetched.
Task<void> ContentPreloader::warmArtwork(std::optional<catalogue::CategoryGroups> movies,
                                         std::optional<catalogue::CategoryGroups> series, std::string accountId,
                                         std::shared_ptr<PreloadCancelToken> token, ProviderPtr provider) {
  try {
    if (token->isCancelled()) co_return;
    if (movies) co_await topCarouselSource(accountId, "movie", *movies, true);
    if (token->isCancelled()) co_return;
    if (series) co_await topCarouselSource(accountId, "series", *series, false);
    if (token->isCancelled()) co_return;

    // Shared by the three prefetch calls below, so a picture used by both a movie and a series is
    // fetched once.
    auto seen = std::make_shared<std::vector<std::string>>();
    if (movies) {
      co_await prefetch(firstCategoryPictures(*movies, [](const auto& row) { return rowText(row, "stream_icon"); }), seen);
    }
    if (token->isCancelled()) co_return;
    if (series) {
      co_await prefetch(firstCategoryPictures(*series,
                                              [](const auto& row) {
                                                std::string cover = rowText(row, "cover");
                                                return !cover.empty() ? cover : rowText(row, "stream_icon");
                                              }),
                        seen);
    }
    if (token->isCancelled()) co_return;
    std::vector<std::string> logos;
    // Read only now, after the earlier stages, so channels that arrived after the last progress
    // step are included.
    RowsPtr live = provider ? provider->liveItems() : catalogue::emptyCatalogueRows();
    for (std::size_t i = 0; live && i < live->size() && i < kArtworkRowsPerKind; ++i) {
      std::string logo = rowText((*live)[i], "stream_icon");
      if (!logo.empty()) logos.push_back(std::move(logo));
    }
    co_await prefetch(std::move(logos), seen);
  } catch (...) {
    Logger::error("Falha no preparo das imagens", "ContentPreloader.warmArtwork", std::current_exception());
  }
}

// Chooses the titles of one carousel and saves them as JSON under a key made of kind and account.
// Trending matches are used when there are usable ones; otherwise the best rated of the first
// catalogue rows.
Task<void> ContentPreloader::topCarouselSource(std::string accountId, std::string kind, catalogue::CategoryGroups groups,
                                               bool isMovie) {
  try {
    Task<core::AppPreferences*> open = options_.openPreferences ? options_.openPreferences() : core::AppPreferences::instance();
    core::AppPreferences* prefs = co_await open;
    const std::string key = kCarouselKeyPrefix + kind + "_" + accountId;
    const std::string timeKey = kCarouselTimeKeyPrefix + kind + "_" + accountId;
    if (auto saved = prefs->getString(timeKey)) {
      if (auto when = core::tryParseDateTime(*saved)) {
        // Whole hours, rounded down: a list saved 23 h 59 min ago counts as 23 and is kept, one
        // saved 24 h ago is rebuilt. A missing or unreadable time also leads to a rebuild.
        auto hours = std::chrono::duration_cast<std::chrono::hours>(clock().wallNow() - *when).count();
        if (hours < 24) co_return;
      }
    }
    const std::size_t count = featuredTitleCount(profile());
    std::vector<engine::EncodableMap> chosen;
    try {
      if (options_.trending.matches) {
        std::vector<TrendingPick> matches =
            co_await options_.trending.matches(accountId, groups.rows, kCarouselMatchLimit, isMovie);
        // The best rank goes first, since the loop below stops at `count`. Equal ranks keep the
        // order the service gave.
        std::stable_sort(matches.begin(), matches.end(),
                         [](const TrendingPick& a, const TrendingPick& b) { return a.rank < b.rank; });
        for (auto& match : matches) {
          engine::EncodableMap row = match.row;
          row["type"] = engine::EncodableValue(std::string(isMovie ? "movie" : "series"));
          // A row without a picture or a name takes no place, so the next match moves up.
          if (coverOrIcon(row).empty() || textField(row, "name").empty()) continue;
          chosen.push_back(std::move(row));
          if (chosen.size() == count) break;
        }
      }
    } catch (...) {
      Logger::error("Erro ao obter fonte do top carousel", "ContentPreloader.topCarouselSource", std::current_exception());
      // Drops a partly filled choice, so that the fallback below runs instead of saving a short
      // list.
      chosen.clear();
    }
    if (chosen.empty() && groups.rows) {
      std::vector<engine::EncodableMap> candidates;
      for (const std::string& name : groups.orderedNames) {
        const std::vector<std::uint32_t>* indexes = groups.rowsOf(name);
        // Rows are taken in category order until kCarouselFallbackRows is reached. The rating sort
        // that follows therefore ranks only these candidates, not the whole catalogue.
        for (std::size_t i = 0; indexes && i < indexes->size() && candidates.size() < kCarouselFallbackRows; ++i) {
          engine::EncodableValue value = (*groups.rows)[(*indexes)[i]].toEncodable();
          auto* row = std::get_if<engine::EncodableMap>(&value);
          if (!row) continue;
          std::string picture = isMovie ? textField(*row, "stream_icon") : coverOrIcon(*row);
          if (picture.empty() || textField(*row, "name").empty()) continue;
          candidates.push_back(std::move(*row));
        }
        if (candidates.size() >= kCarouselFallbackRows) break;
      }
      // Returns without writing either key: the earlier saved list stays, and the next run tries
      // again.
      if (candidates.empty()) co_return;
      std::stable_sort(candidates.begin(), candidates.end(),
                       [](const auto& a, const auto& b) { return ratingNumber(a) > ratingNumber(b); });
      if (candidates.size() > count) candidates.resize(count);
      chosen = std::move(candidates);
    }
    engine::EncodableList list;
    std::vector<std::string> pictures;
    for (auto& row : chosen) {
      // The picture's address is read before the row is moved into the list two lines down.
      std::string icon = textField(row, "stream_icon");
      pictures.push_back(!icon.empty() ? icon : textField(row, "cover"));
      list.emplace_back(std::move(row));
    }
    // The list is written before its time. If encoding throws, the old time remains and the next
    // run does not take the old list for a new one.
    prefs->setString(key, core::encodeJson(engine::EncodableValue(std::move(list))));
    prefs->setString(timeKey, core::localIsoTimestamp(clock().wallNow()));
    co_await prefetch(std::move(pictures), std::make_shared<std::vector<std::string>>());
  } catch (...) {
    Logger::error("Erro ao obter fonte do top carousel", "ContentPreloader.topCarouselSource", std::current_exception());
  }
}

// Sets a delayed warm-up for the current account. The timer holds the provider weakly, so it does
// not keep it alive; if the provider is gone when it fires, nothing happens.
void ContentPreloader::scheduleTrendingWarmUp(ProviderPtr provider) {
  if (!core::isTvDevice() || !provider) return;
  auto account = provider->activeAccountId();
  if (!account) return;
  std::weak_ptr<catalogue::XtreamProvider> weak = provider;
  std::string id = *account;
  warmUps_.push_back(clock().schedule(kTrendingWarmUpDelay, [this, weak, id] {
    if (auto p = weak.lock()) core::detach(trendingWarmUp(p, id), "ContentPreloader");
  }));
}

// Fetches posters and backdrops of the first trending titles, series before movies. The id from
// scheduling time is compared with the active account at the start and before each kind, so a
// switch of account during the delay or a wait ends the job.
Task<void> ContentPreloader::trendingWarmUp(ProviderPtr provider, std::string accountId) {
  try {
    if (provider->activeAccountId() != accountId || !options_.trending.matches) co_return;
    for (bool movies : {false, true}) {
      if (provider->activeAccountId() != accountId) co_return;
      RowsPtr catalogueRows = movies ? provider->movieItems() : provider->seriesItems();
      std::vector<TrendingPick> matches = co_await options_.trending.matches(accountId, catalogueRows, 30, movies);
      // Takes the first three in the order returned, each with at most a poster and a backdrop: up
      // to 6 pictures per kind and 12 in all, fetched detached and not in pairs.
      for (std::size_t i = 0; i < matches.size() && i < 3; ++i) {
        const engine::EncodableMap& row = matches[i].row;
        auto cover = row.find("cover");
        engine::EncodableValue poster = cover != row.end() && !cover->second.isNull() ? cover->second
                                        : row.count("stream_icon")                   ? row.at("stream_icon")
                                                                                     : engine::EncodableValue();
        if (auto url = sources::firstUsableImageUrl(poster))
          core::detach(prefetchOne(sources::resizeTmdbImageUrl(*url, kTrendingPosterWidth)), "ContentPreloader");
        if (auto backdrop = sources::trendingBackdropUrl(matches[i].backdropPath); backdrop && !backdrop->empty())
          core::detach(prefetchOne(sources::largeTmdbBackdropUrl(*backdrop)), "ContentPreloader");
      }
    }
  } catch (...) {
    Logger::error("Falha ao aquecer os carrosséis", "ContentPreloader", std::current_exception());
  }
}

}  // namespace narvo::catalogue_data
