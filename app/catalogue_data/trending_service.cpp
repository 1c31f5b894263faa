/*
 * Turns trending lists into matches in the active account's catalogue and remembers the result for
 * movies and series separately. A request returns the cached result, waits for a run already under
 * way, or starts its own: fetch the items, find or build the index, match, and fill up with
 * best-rated rows if too few are found. Runs suspend, so resets and new indexes can come in
 * between; generation and run numbers tell a resumed run whether it may still store its result. An
 * index can also be fed ahead of the requests.
 */
#include "app/catalogue_data/trending_service.hpp"

#include <cstdlib>

#include "app/catalogue_data/trending_item.hpp"
#include "app/catalogue_data/trending_match.hpp"
#include "app/catalogue_data/trending_rows.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/core/log/log_record.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::catalogue_data {

using core::Task;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

std::string trendingCacheKey(std::string_view type, std::string_view language) {
  return "trending_cache_" + std::string(type) + "_" + std::string(language) + "_v2";
}

std::string trendingCacheTimeKey(std::string_view type, std::string_view language) {
  return "trending_cache_time_" + std::string(type) + "_" + std::string(language) + "_v2";
}

// "PT_br" gives "pt", and the one-letter locale "C" gives "en". Only ASCII capitals are changed.
std::string trendingLanguageOf(std::string_view localeName) {
  if (localeName.size() < 2) return "en";
  std::string out(localeName.substr(0, 2));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string systemLocaleName() {
  // A variable that is set but empty is passed over: an empty LC_ALL leaves the choice to the next
  // one.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  return {};
}

// ---- TrendingService ----------------------------------------------------------------------------

namespace {

std::vector<TrendingMatch> firstOf(const std::vector<TrendingMatch>& cached, std::size_t limit) {
  if (cached.size() < limit) return cached;
  return std::vector<TrendingMatch>(cached.begin(), cached.begin() + static_cast<std::ptrdiff_t>(limit));
}

}  // namespace

TrendingService& TrendingService::instance() {
  // Never deleted, so no destructor runs at exit while other code may still use the service.
  static TrendingService* service = new TrendingService();
  return *service;
}

TrendingService::TrendingService(TrendingApi api) : api_(std::move(api)) {}

Task<std::vector<TrendingMatch>> TrendingService::trendingMovies(std::string accountId, CatalogueSource catalogue,
                                                                 std::size_t limit) {
  return matches(&movies_, "movie", kTrendingMovieThreshold, std::move(accountId), std::move(catalogue), limit);
}

Task<std::vector<TrendingMatch>> TrendingService::trendingSeries(std::string accountId, CatalogueSource catalogue,
                                                                 std::size_t limit) {
  return matches(&series_, "tv", kTrendingSeriesThreshold, std::move(accountId), std::move(catalogue), limit);
}

void TrendingService::checkAccount(const std::string& accountId) {
  if (accountId_ == accountId) return;
  // Must come before the assignment, because resetAll also clears the account. Listeners it
  // notifies therefore see no account yet.
  resetAll();
  accountId_ = accountId;
}

Task<std::vector<TrendingMatch>> TrendingService::matches(KindState* kind, std::string type, double threshold,
                                                          std::string accountId, CatalogueSource catalogue,
                                                          std::size_t limit) {
  // Comes before the cache is looked at, or the result of the previous account could be returned.
  checkAccount(accountId);
  if (kind->cached) co_return firstOf(*kind->cached, limit);
  // A loop, because several requests may wait for one run. If it stored nothing, the first to
  // resume starts a new run and the others then wait for that one.
  while (kind->pending) {
    // A copy is awaited, since a reset may empty the optional during the wait.
    Task<void> pending = *kind->pending;
    try {
      co_await std::move(pending);
    } catch (...) {
    }
    // The account changed during the wait, so what is held now belongs to another catalogue.
    if (accountId_ != accountId) co_return std::vector<TrendingMatch>{};
    if (kind->cached) co_return firstOf(*kind->cached, limit);
  }
  core::Completer<void> done;
  const std::uint64_t run = ++nextRun_;
  // Remembered before the first wait and compared before each store, so a run overtaken by a reset
  // still answers its caller but leaves no trace in the state.
  const std::uint64_t generation = kind->generation;
  kind->pending = done.task();
  kind->pendingRun = run;
  std::vector<TrendingMatch> out;
  try {
    TrendingRowsPtr rows = catalogue ? catalogue() : nullptr;
    std::vector<TrendingItem> items;
    if (kind->items) {
      items = *kind->items;
    } else {
      items = co_await api_.fetchTrending(type);
      // An empty list is held too: a failed fetch is not repeated until a reset.
      if (kind->generation == generation && !kind->items) kind->items = items;
    }
    std::vector<TrendingMatch> found;
    if (!items.empty()) {
      // Waiting for the fed build saves a second one over the catalogue. If that build fails,
      // index stays null and the branch below builds from rows.
      if (!kind->index && kind->building && kind->generation == generation) {
        Task<void> building = *kind->building;
        try {
          co_await std::move(building);
        } catch (...) {
        }
      }
      // Checked again after the waits: after a reset the index may come from another list, and the
      // run then uses the rows it took at its start.
      if (kind->index && kind->generation == generation) {
        found = matchTrendingItems(items, *kind->index, limit, threshold);
      } else if (rows && !rows->empty()) {
        TrendingIndexPtr own = co_await buildTrendingCatalogueIndex(rows);
        // Kept: the next request over this list matches at once.
        if (kind->generation == generation && !kind->index) kind->index = own;
        found = matchTrendingItems(items, *own, limit, threshold);
      }
    }
    // With a limit of 30, 4 matches are filled up towards 30, while 5 are returned as they are.
    if (found.size() < kTrendingFallbackBelow) {
      // Nothing is cached without rows, so a later request tries again once the catalogue is
      // there.
      if (!rows || rows->empty()) {
        out = std::move(found);
      } else {
        // It ranks every row: tens of ms over 200k rows, too long for the main loop.
        out = co_await core::runInBackground(trendingFallback, std::move(found), rows, limit);
        if (kind->generation == generation) kind->cached = out;
      }
    } else {
      out = std::move(found);
      if (kind->generation == generation) kind->cached = out;
    }
  } catch (const std::exception& error) {
    core::Logger::error("Falha ao montar títulos em alta", "TrendingService", error);
    out.clear();
  }
  // After a reset a newer run may have put its own task here, and that one must stay.
  if (kind->pendingRun == run) kind->pending.reset();
  // Completed only after pending is cleared and the result stored, so a resumed waiter finds the
  // final state and does not wait for this run again. It is reached after a logged error too.
  done.complete();
  co_return out;
}

// The trending items do not depend on the catalogue, so keeping them lets the next run match again
// without a fetch.
void TrendingService::resetKind(KindState& kind, bool keepItems) {
  kind.cached.reset();
  kind.index.reset();
  kind.pending.reset();
  kind.building.reset();
  kind.buildingRun = 0;  // a build still running stores nothing
  if (!keepItems) kind.items.reset();
  ++kind.generation;
}

void TrendingService::resetAll() {
  accountId_.reset();
  resetKind(movies_, false);
  resetKind(series_, false);
  notifyListeners();
}

void TrendingService::resetMovies() {
  resetKind(movies_, true);
  notifyListeners();
}

void TrendingService::resetSeries() {
  resetKind(series_, true);
  notifyListeners();
}

void TrendingService::setIndex(KindState& kind, TrendingIndexPtr index, std::string accountId) {
  // Has to run first: for another account it resets everything, which would drop an index set
  // before it.
  checkAccount(accountId);
  kind.index = std::move(index);
  // The cached matches came from the earlier index; the next request matches against the new one.
  kind.cached.reset();
  notifyListeners();
}

void TrendingService::setMovieIndex(TrendingIndexPtr index, std::string accountId) {
  setIndex(movies_, std::move(index), std::move(accountId));
}

void TrendingService::setSeriesIndex(TrendingIndexPtr index, std::string accountId) {
  setIndex(series_, std::move(index), std::move(accountId));
}

void TrendingService::feedIndex(TrendingRowsPtr rows, std::string kind, std::string accountId) {
  if (kind != "movies" && kind != "series") return;
  KindState& state = kind == "movies" ? movies_ : series_;
  core::Completer<void> done;
  state.building = done.task();
  // Runs and builds share one counter that is raised before use, so a real number is never 0, the
  // value a reset leaves. A second feed of the same kind takes over the number, and the earlier
  // build then stores nothing.
  state.buildingRun = ++nextRun_;
  core::detach(buildAndSet(this, alive_.token(), std::move(rows), std::move(kind), std::move(accountId),
                           state.buildingRun, std::move(done)),
               "TrendingService.feedIndex");
}

// Static, with the service passed as a pointer, because it can resume after the service is gone;
// self may be used only once the token has been checked.
Task<void> TrendingService::buildAndSet(TrendingService* self, core::LifetimeToken alive, TrendingRowsPtr rows,
                                        std::string kind, std::string accountId, std::uint64_t run,
                                        core::Completer<void> done) {
  TrendingIndexPtr index;
  try {
    index = co_await buildTrendingCatalogueIndex(std::move(rows));
  } catch (const std::exception&) {
    // a missing index only means the next request builds its own
  }
  // The build outlives a service dropped meanwhile: nothing of it may be touched then.
  if (!alive) co_return;
  KindState& state = kind == "movies" ? self->movies_ : self->series_;
  // False after a reset or a newer feed. This also keeps a late build for a previous account from
  // switching the service back to it.
  if (state.buildingRun == run) {
    if (index && kind == "movies") self->setMovieIndex(std::move(index), std::move(accountId));
    else if (index) self->setSeriesIndex(std::move(index), std::move(accountId));
    state.building.reset();
  }
  // Wakes waiting requests after the index is set, so they can match with it at once. A failed or
  // replaced build completes as well, or they would wait forever.
  done.complete();
}

}  // namespace narvo::catalogue_data
