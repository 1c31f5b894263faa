// The catalogue loaders of XtreamProvider: memory, persistent cache, then the server with one
// retry; long lists in chunks; categories; freshness checks.
#include <algorithm>
#include <utility>

#include "app/catalogue/catalog_load_exception.hpp"
#include "app/catalogue/http_status_error.hpp"
#include "app/catalogue/login_reply.hpp"
#include "app/catalogue/player_api_urls.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue/xtream_response.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/async/when_all.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/platform/utf8.hpp"

namespace narvo::catalogue {

using core::Failure;
using core::Success;
using core::Task;
using namespace std::chrono_literals;

// One kind of list (movies, series, live) and the provider fields it uses.
struct XtreamProvider::Kind {
  std::string k;
  // Noun set into the failure texts: "filmes" with a 503 on the list reads "Falha ao carregar
  // filmes (HTTP 503).".
  std::string fallbackLabel;
  std::string categoryAction;
  std::string listAction;
  std::string errorText;
  core::Duration freshnessDelay;
  // Pointers to members let one set of loaders serve several kinds: this->*kind->load is
  // moviesLoad_ for movies and seriesLoad_ for series. fetchKind and categoryMapFor dereference
  // names and map without a null check, so the live kind must not be passed to them.
  std::optional<SharedTask<RowsResult>> XtreamProvider::*load;
  std::optional<std::vector<std::string>> XtreamProvider::*names;  // null for live
  std::optional<CategoryMap> XtreamProvider::*map;                 // null for live
};

const XtreamProvider::Kind XtreamProvider::moviesKind_{
    "movies", "filmes", "get_vod_categories", "get_vod_streams", "getVodStreams falhou", kMoviesFreshnessDelay,
    &XtreamProvider::moviesLoad_, &XtreamProvider::movieCategoryNames_, &XtreamProvider::movieCategoryMap_};
const XtreamProvider::Kind XtreamProvider::seriesKind_{
    "series", "séries", "get_series_categories", "get_series", "getSeries falhou", kSeriesFreshnessDelay,
    &XtreamProvider::seriesLoad_, &XtreamProvider::seriesCategoryNames_, &XtreamProvider::seriesCategoryMap_};
const XtreamProvider::Kind XtreamProvider::liveKind_{
    "live", "canais", "get_live_categories", "get_live_streams", "getLiveStreams falhou", kLiveFreshnessDelay,
    &XtreamProvider::liveLoad_, nullptr, nullptr};

// What one network load hands to its chunks: where it stored its rows and which list it
// stored last (a chunk is appended only to that very list).
struct XtreamProvider::LoadBinding {
  std::string key;  // memory and persistent key
  std::string kind;  // "movies", "series", "live"
  std::string label;
  std::string accountId;
  // Shared with inFlightLoads_ and with those waiting for the whole list. dropInFlight compares
  // this pointer to tell one load's entry from a newer one under the same key.
  std::shared_ptr<CatalogInFlightLoad> inFlight = std::make_shared<CatalogInFlightLoad>();
  // Null until loadCatalogKind has stored its first rows; chunkTaken refuses chunks as long as it
  // is null.
  RowsPtr lastStored;
  // Chunks are taken one after the other, and only once the load has stored its first rows.
  core::Completer<void> stored;
  // Tail of the chunk queue. It starts as the task of stored, so the first chunk waits for the
  // first rows, and deliverChunk then replaces it with the newest chunk's task. It must stay
  // declared after stored, which its initializer reads.
  Task<void> chain = stored.task();
};

namespace {

constexpr auto kCategoryLimit = 30s;
constexpr auto kListLimit = 90s;
constexpr auto kLiveLimit = 15s;
constexpr auto kCategoriesOnceLimit = 10s;
// Live list bodies above this size are parsed through runInBackground; a body of exactly 30,000
// bytes is still parsed in place.
constexpr std::size_t kBackgroundBodyBytes = 30'000;

const RowsPtr& noRows() { return emptyCatalogueRows(); }

// A list reply of a server error reads as one; everything else as the caught failure says.
core::ApiError liveFailure(const std::exception_ptr& failure) {
  // Rethrowing is how the type inside an exception_ptr can be examined. A 503 returns from the
  // first handler; a 404 or another exception type is swallowed here and falls through to the
  // general mapping below.
  try {
    std::rethrow_exception(failure);
  } catch (const HttpStatusError& e) {
    if (e.statusCode() >= 500) return core::ApiError::serverError(e.message());
  } catch (...) {
  }
  return catalogueApiError(failure);
}

core::HttpHeaders headersFor(bool forceRefresh) {
  // An ordinary load sends no extra headers; a forced one asks caches on the way to check with the
  // server before they reuse a stored reply.
  if (!forceRefresh) return {};
  return core::HttpHeaders{{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
}

// Takes its text by value so that a background job owns what it reads. Well-formed UTF-8 is handed
// back as it is, and the lenient decoder runs just for the rest.
std::string lenientText(std::string bytes) {
  if (core::isWellFormedUtf8(bytes)) return bytes;
  return decodeUtf8Lenient(bytes);
}

engine::EncodableValue parseJsonOwned(std::string text) { return core::parseJsonValue(text); }

// The list with the chunk after it; both are shared, nothing is copied.
RowsPtr appendRows(const RowsPtr& list, RowsPtr chunk) {
  // Builds a new list object instead of growing the old one, so readers that still hold the
  // earlier list see no change under them.
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::joined({list, std::move(chunk)}));
}

bool isTimeout(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const core::TimeoutError&) {
    return true;
  } catch (const core::HttpError& e) {
    return e.kind() == core::HttpErrorKind::connectionTimeout || e.kind() == core::HttpErrorKind::sendTimeout ||
           e.kind() == core::HttpErrorKind::receiveTimeout || e.kind() == core::HttpErrorKind::totalTimeout;
  } catch (...) {
    return false;
  }
}

// A load step's failure as the CatalogLoadException the retry step reads.
std::exception_ptr asLoadFailure(std::exception_ptr error, const std::string& label) {
  // The handler order matters: a CatalogLoadException passes through with its own retryable flag,
  // so a deliberate "do not retry" survives. Whatever else arrives is wrapped as retryable, with
  // the caught error kept as the cause.
  try {
    std::rethrow_exception(error);
  } catch (const CatalogLoadException&) {
    return error;
  } catch (const core::FormatError&) {
    return std::make_exception_ptr(CatalogLoadException("Resposta inválida ao carregar " + label + ".", true, error));
  } catch (...) {
    if (isTimeout(error))
      return std::make_exception_ptr(CatalogLoadException("Tempo limite ao carregar " + label + ".", true, error));
    return std::make_exception_ptr(CatalogLoadException("Falha temporária ao carregar " + label + ".", true, error));
  }
}

}  // namespace

core::ApiError catalogueApiError(const std::exception_ptr& error) {
  core::ApiError mapped = core::ApiError::fromException(error);
  std::optional<std::string> details;
  // Details and user message go through sanitizeForLog before a caller can show or log them; the
  // code and the retry flag are carried over as they were.
  if (mapped.details()) details = core::sanitizeForLog(*mapped.details());
  return core::ApiError(mapped.code(), mapped.message(), core::sanitizeForLog(mapped.userMessage()), std::move(details),
                        mapped.isRetryable());
}

std::string XtreamProvider::label(const Kind& kind) { return kind.fallbackLabel; }

// ---- movies and series --------------------------------------------------------------------

Task<RowsResult> XtreamProvider::fetchMovies(bool forceRefresh, bool fullListWanted) {
  return fetchKind(&moviesKind_, forceRefresh, fullListWanted);
}
Task<RowsResult> XtreamProvider::fetchSeries(bool forceRefresh, bool fullListWanted) {
  return fetchKind(&seriesKind_, forceRefresh, fullListWanted);
}
Task<RowsResult> XtreamProvider::loadMovies(bool forceRefresh, bool fullListWanted) {
  return loadKind(&moviesKind_, forceRefresh, fullListWanted);
}
Task<RowsResult> XtreamProvider::loadSeries(bool forceRefresh, bool fullListWanted) {
  return loadKind(&seriesKind_, forceRefresh, fullListWanted);
}

Task<RowsResult> XtreamProvider::loadKind(const Kind* kind, bool forceRefresh, bool fullListWanted) {
  // Read before the first suspension: the account may change during the fetch, and the wait below
  // must look up the list of the account that was asked for.
  std::optional<std::string> id = activeAccountId();
  RowsResult result = co_await fetchKind(kind, forceRefresh, fullListWanted);
  // Without fullListWanted the caller gets the first rows at once, while later chunks go on
  // growing the cached list. With it, the call goes on to wait for the last chunk.
  if (!fullListWanted || !id) co_return result;
  RowsResult full = co_await awaitInFlightCatalog(kind->k + "_" + *id, std::move(result));
  co_return full;
}

Task<RowsResult> XtreamProvider::fetchKind(const Kind* kind, bool forceRefresh, bool fullListWanted) {
  if (!activeAccount_) co_return Success(noRows());
  // Copied, because activeAccount_ may point to another account after each co_await below. The key
  // has the same form as in loadCatalogKind and loadKind, such as "movies_" plus the id.
  const std::string id = activeAccount_->id();
  const std::string key = kind->k + "_" + id;
  if (forceRefresh) notifyChanged();
  if (!forceRefresh) {
    // A null or empty entry counts as a miss, so an empty list never stops the next call from
    // asking the persistent cache and the server.
    if (auto it = memoryCache_.find(key); it != memoryCache_.end() && it->second && !it->second->empty()) {
      RowsPtr list = it->second;
      if (!(this->*kind->names)) catalogue::setCategoryNames(*this, *list, kind->k);
      scheduleFreshnessCheck(kind);
      co_return Success(list);
    }
    RowsPtr stored = co_await persistent().load(key);
    // The account may have been switched while the cache was read. Storing these rows now would
    // bring the old account's list back into memory.
    if (!isActive(id)) co_return Success(noRows());
    if (stored && !stored->empty()) {
      memoryCache_[key] = stored;
      touchAccountCache(id);
      feedTrendingIndex(stored, kind->k, id);
      catalogue::setCategoryNames(*this, *stored, kind->k);
      // Stored rows come back without a category map in the provider, so the map is fetched
      // separately while the caller already has the list.
      refreshCategoriesInBackground(kind);
      scheduleFreshnessCheck(kind);
      co_return Success(stored);
    }
    // Only a load of this account: another one's (still running after a switch without a reset)
    // would hand over its rows, or hold this account up for as long as it takes.
    if (const auto& shared = this->*kind->load; shared && shared->accountId == id) {
      // The task is copied before the wait because clearSharedLoad may reset the field meanwhile,
      // which would leave the shared reference pointing at an empty optional.
      Task<RowsResult> running = shared->task;
      RowsResult result = co_await std::move(running);
      co_return result;
    }
  }
  Task<RowsResult> network = networkStep(kind, forceRefresh, fullListWanted);
  // A forced refresh is not registered, so ordinary callers do not join it, and it never joins a
  // running load itself. Ordinary loads are registered for later callers of the same account.
  if (!forceRefresh) {
    std::uint64_t serial = ++nextLoadSerial_;
    this->*kind->load = SharedTask<RowsResult>{serial, network, id};
    core::detach(clearSharedLoad(kind, serial), "XtreamProvider.fetch");
  }
  RowsResult result = co_await std::move(network);
  co_return result;
}

Task<void> XtreamProvider::clearSharedLoad(const Kind* kind, std::uint64_t serial) {
  auto& field = this->*kind->load;
  if (!field) co_return;
  Task<RowsResult> running = field->task;
  co_await std::move(running);  // never fails
  // The field may hold a newer load by now. If load 5 ends after load 6 was registered, the
  // serials differ and 6 stays in place.
  if (field && field->serial == serial) field.reset();
}

// Turns exceptions of the load into a Failure value. clearSharedLoad and callers sharing the task
// rely on this: they await it without a handler of their own.
Task<RowsResult> XtreamProvider::networkStep(const Kind* kind, bool forceRefresh, bool fullListWanted) {
  std::exception_ptr failure;
  try {
    RowsPtr rows = co_await loadWithRetry(kind, fullListWanted, forceRefresh);
    co_return Success(rows);
  } catch (...) {
    failure = std::current_exception();
  }
  core::Logger::error(kind->errorText, "XtreamProvider", failure);
  co_return Failure(catalogueApiError(failure));
}

Task<RowsPtr> XtreamProvider::loadWithRetry(const Kind* kind, bool fullListWanted, bool forceRefresh) {
  core::Duration wait = kRetryWait;
  // Two attempts at most. A retryable failure in attempt 1 waits kRetryWait and tries again, and a
  // failure in attempt 2 is thrown. A non-retryable one, such as having no active account, leaves
  // at once.
  for (int attempt = 1;; ++attempt) {
    try {
      RowsPtr rows = co_await loadCatalogKind(kind, fullListWanted, forceRefresh);
      co_return rows;
    } catch (const CatalogLoadException& e) {
      if (!e.retryable() || attempt == 2) throw;
    } catch (...) {
      if (attempt == 2)
        throw CatalogLoadException("Erro inesperado ao carregar " + label(*kind) + ".", true, std::current_exception());
    }
    // The wait stands after the try block because C++ does not allow co_await inside a catch
    // handler.
    co_await core::delay(wait, clock_);
    wait *= 2;
  }
}

Task<CategoryMap> XtreamProvider::categoryMapFor(const Kind* kind, XtreamAccount account, bool reuse,
                                                 core::HttpHeaders headers) {
  const auto& held = this->*kind->map;
  // Ordinary loads reuse the map in memory and save a request; a forced refresh passes reuse as
  // false. An empty map is treated as not loaded yet.
  if (reuse && held && !held->empty()) co_return *held;
  const std::string lbl = label(*kind);
  std::string url = playerApiUrl(apiBaseUrl(account), account.username(), account.password(), kind->categoryAction);
  Task<XtreamResponse> request = httpClient().get(std::move(url), std::move(headers));
  XtreamResponse reply = co_await core::withTimeout(std::move(request), kCategoryLimit, "categories", clock_);
  if (reply.statusCode != 200)
    throw CatalogLoadException(
        "Falha ao carregar categorias de " + lbl + " (HTTP " + std::to_string(reply.statusCode) + ").", true);
  CategoryMap map = co_await parseCategoriesReply(decodeResponseBody(reply), lbl, kind->k, account.id(), this);
  // After an account switch the map still goes back to the load that asked for it, but it must not
  // replace the categories of the account now active.
  if (isActive(account.id())) {
    this->*kind->map = map;
    this->*kind->names = sortedCategoryNames(map);
    notifyChanged();
  }
  co_return map;
}

// Fetches the categories first, because the list parser takes the map along with the body. Then it
// stores the first rows and leaves the rest to deliverChunk. The steps run on a copy of the
// account, and failures inside the try block leave as CatalogLoadException.
Task<RowsPtr> XtreamProvider::loadCatalogKind(const Kind* kind, bool fullListWanted, bool forceRefresh) {
  const std::string lbl = label(*kind);
  if (!activeAccount_) throw CatalogLoadException("Nenhuma conta ativa para carregar " + lbl + ".", false);
  const XtreamAccount account = *activeAccount_;
  const std::string id = account.id();
  auto binding = std::make_shared<LoadBinding>();
  binding->key = kind->k + "_" + id;
  binding->kind = kind->k;
  binding->label = lbl;
  binding->accountId = id;
  // Opens the chunks' way on every exit, so none of them waits forever.
  struct OpenOnExit {
    std::shared_ptr<LoadBinding> binding;
    // Runs as the coroutine body ends. On success lastStored is set by then, so queued chunks can
    // be appended. On failure it is still null, so chunkTaken refuses them and the last one fails
    // the completer instead of leaving waiters hanging.
    ~OpenOnExit() { binding->stored.complete(); }
  } open{binding};

  std::exception_ptr failure;
  try {
    CategoryMap map = co_await categoryMapFor(kind, account, !forceRefresh, headersFor(forceRefresh));
    std::string url = playerApiUrl(apiBaseUrl(account), account.username(), account.password(), kind->listAction);
    Task<XtreamResponse> request = httpClient().getCatalogBody(std::move(url), headersFor(forceRefresh));
    XtreamResponse reply = co_await core::withTimeout(std::move(request), kListLimit, "list", clock_);
    if (reply.statusCode != 200)
      throw CatalogLoadException("Falha ao carregar " + lbl + " (HTTP " + std::to_string(reply.statusCode) + ").", true);

    CatalogParseResult parsed;
    // A caller wanting the full list has the body parsed in one go without chunk callbacks.
    // Otherwise parseCatalogResponse gets the callbacks and may return with complete still false.
    if (fullListWanted) {
      if (reply.bytes)
        parsed = co_await parseWholeCatalog(std::move(reply.bytes), lbl, kind->k, std::move(map), id, this);
      else
        parsed = co_await parseWholeCatalog(std::move(reply.body), lbl, kind->k, std::move(map), id, this);
    } else {
      // The delivery outlives this step; chunks that come after the provider went are dropped.
      FailureCallback onFailure = [this, alive = alive_.token(), binding](std::exception_ptr error) {
        if (alive) dropInFlight(*binding);
        // Runs even when the provider is gone: the binding owns the completer, and whoever still
        // waits on it must get an answer.
        binding->inFlight->completer.fail(error);
      };
      ChunkCallback onChunk = [this, alive = alive_.token(), binding](RowsPtr chunk, bool isLast) {
        if (alive) deliverChunk(binding, std::move(chunk), isLast);
      };
      if (reply.bytes) {
        // The padded body is decoded in place and handed back to the system as it goes.
        parsed = co_await parseCatalogResponse(std::move(reply.bytes), std::move(onFailure), lbl, kind->k,
                                               std::move(map), id, std::move(onChunk), buildCatalogRows, this);
      } else {
        std::string text;
        // Small bodies are decoded right here; larger ones are moved to a background job so that
        // decoding does not hold up the calling loop.
        if (reply.body.size() <= kBackgroundTextBytes) text = decodeResponseBody(reply);
        else text = co_await core::runInBackground(lenientText, std::move(reply.body));
        parsed = co_await parseCatalogResponse(std::move(text), std::move(onFailure), lbl, kind->k, std::move(map), id,
                                               std::move(onChunk), buildCatalogRows, this);
      }
    }

    // Rows of an account that is no longer active are returned but not stored. lastStored then
    // stays null, which also shuts out the chunks that follow.
    if (!isActive(id)) co_return parsed.rows;
    memoryCache_[binding->key] = parsed.rows;
    // Must be the same pointer as the memory entry set just above, since chunkTaken compares the
    // two.
    binding->lastStored = parsed.rows;
    touchAccountCache(id);
    // Registered just while more rows are due. If onFailure has already run, its dropInFlight
    // found no entry to remove, and adding one now could leave it behind for good.
    if (!parsed.complete && !binding->inFlight->completer.isCompleted()) inFlightLoads_[binding->key] = binding->inFlight;
    // A partial list is neither indexed nor saved here, as it would pass for the whole catalogue
    // on the next start; takeChunk does both after the last chunk. An empty list is not saved
    // either.
    if (parsed.complete && !parsed.rows->empty()) {
      feedTrendingIndex(parsed.rows, kind->k, id);
      Task<void> save = persistent().save(binding->key, parsed.rows);
      // A caller that wants the full list continues after the save has finished; others get their
      // rows without waiting for storage.
      if (fullListWanted) co_await std::move(save);
      else core::detach(std::move(save), "XtreamProvider.save");
    }
    notifyChanged();
    co_return parsed.rows;
  } catch (...) {
    failure = asLoadFailure(std::current_exception(), lbl);
  }
  std::rethrow_exception(failure);
}

// ---- chunks -------------------------------------------------------------------------------

bool XtreamProvider::chunkTaken(const LoadBinding& binding) const {
  if (!isActive(binding.accountId) || !binding.lastStored) return false;
  auto it = memoryCache_.find(binding.key);
  // Compares identity, not content. If a refresh stored list B while load A was still delivering,
  // A's next chunk finds B instead of its own list and is refused, so rows of two loads never mix.
  return it != memoryCache_.end() && it->second == binding.lastStored;
}

void XtreamProvider::dropInFlight(const LoadBinding& binding) {
  auto it = inFlightLoads_.find(binding.key);
  // A newer load may have registered under the same key; its entry has a different inFlight
  // pointer and is left alone.
  if (it != inFlightLoads_.end() && it->second == binding.inFlight) inFlightLoads_.erase(it);
}

void XtreamProvider::deliverChunk(std::shared_ptr<LoadBinding> binding, RowsPtr chunk, bool isLast) {
  // Takes the current tail and puts the new chunk's task in its place, so chunks are appended in
  // the order of these calls even when one of them suspends.
  Task<void> previous = binding->chain;
  binding->chain = takeChunk(binding, std::move(previous), std::move(chunk), isLast);
}

Task<void> XtreamProvider::takeChunk(std::shared_ptr<LoadBinding> binding, Task<void> previous, RowsPtr chunk,
                                     bool isLast) {
  core::LifetimeToken alive = alive_.token();
  try {
    // Waits for its turn. A failure of the chunk before is ignored here, because this one must
    // still run and, if it is the last, settle the completer.
    co_await std::move(previous);
  } catch (...) {
  }
  // The provider may have been destroyed during the wait, so the token is checked before a member
  // is touched.
  if (!alive) co_return;
  std::exception_ptr failure;
  try {
    if (chunkTaken(*binding)) {
      // A list of 500 rows and a chunk of 200 become a new list of 700. Memory and lastStored must
      // then both point to it, or the next chunk would be refused.
      RowsPtr grown = appendRows(binding->lastStored, std::move(chunk));
      memoryCache_[binding->key] = grown;
      binding->lastStored = grown;
      touchAccountCache(binding->accountId);
      scheduleNotify(isLast);
      if (!isLast) co_return;
      // Removed before the completer is settled: from here on awaitInFlightCatalog finds no entry
      // and takes the grown list from memory.
      dropInFlight(*binding);
      if (binding->inFlight->waiters == 0) {
        binding->inFlight->completer.complete(grown);
        // The matcher's index is built off the main loop: fed now, so it is in by the time the
        // catalogue index of the whole list is; only the save waits.
        if (isActive(binding->accountId)) feedTrendingIndex(grown, binding->kind, binding->accountId);
        // The timer fires later, so provider and account are checked again. The lambda holds grown
        // itself and saves exactly this list, whatever memory contains by then.
        auto save = [this, alive = alive_.token(), binding, grown] {
          if (alive && isActive(binding->accountId)) core::detach(persistent().save(binding->key, grown), "XtreamProvider.save");
        };
        clock_.schedule(kLateListSaveDelay, std::move(save));
      } else {
        // With someone waiting, the save comes first and the completer after it, so the waiter
        // resumes once the list is stored. If the save throws, the waiter gets that failure
        // through the code below.
        if (isActive(binding->accountId)) co_await persistent().save(binding->key, grown);
        if (alive && isActive(binding->accountId)) feedTrendingIndex(grown, binding->kind, binding->accountId);
        binding->inFlight->completer.complete(grown);
      }
      co_return;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!isLast) co_return;  // a refused or failed middle chunk is dropped
  dropInFlight(*binding);
  // Reached without an exception when the last chunk was refused, for instance after an account
  // switch. Waiters then get a non-retryable error instead of a list that is short of rows.
  if (!failure)
    failure = std::make_exception_ptr(CatalogLoadException("Carga de " + binding->label + " interrompida.", false));
  binding->inFlight->completer.fail(failure);
}

Task<RowsResult> XtreamProvider::awaitInFlightCatalog(std::string key, RowsResult result) {
  if (result.isFailure()) co_return result;
  if (auto it = inFlightLoads_.find(key); it != inFlightLoads_.end()) {
    std::shared_ptr<CatalogInFlightLoad> load = it->second;
    // Counted before the wait starts, because takeChunk reads the number to choose between saving
    // first and saving later. Both the success path and the failure path lower it again.
    ++load->waiters;
    std::exception_ptr failure;
    try {
      Task<RowsPtr> whole = core::withTimeout(load->list, kFullListWait, "full list", clock_);
      RowsPtr list = co_await std::move(whole);
      --load->waiters;
      co_return Success(list);
    } catch (...) {
      failure = std::current_exception();
    }
    core::Logger::error("Catálogo completo não chegou (" + key + ")", "XtreamProvider", failure);
    --load->waiters;
    co_return Failure(catalogueApiError(failure));
  }
  // No load is registered, so either the list was complete or its last chunk arrived before this
  // call. With 500 rows in the result and 2,000 in memory the memory list wins; at equal size the
  // result is kept.
  std::size_t have = result.isSuccess() && result.valueOrThrow() ? result.valueOrThrow()->size() : 0;
  auto held = memoryCache_.find(key);
  if (held != memoryCache_.end() && held->second && held->second->size() > have) co_return Success(held->second);
  co_return result;
}

// ---- live channels ------------------------------------------------------------------------

Task<RowsResult> XtreamProvider::loadLiveChannels(bool forceRefresh) {
  std::optional<std::string> id = activeAccountId();
  // This is a plain function, not a coroutine: it hands out the running task itself, so callers
  // for the same account share one load.
  if (!forceRefresh && liveLoad_ && id && liveLoad_->accountId == *id) return liveLoad_->task;
  Task<RowsResult> load = getLiveStreams(forceRefresh);
  if (!forceRefresh && id) {
    std::uint64_t serial = ++nextLoadSerial_;
    liveLoad_ = SharedTask<RowsResult>{serial, load, *id};
    core::detach(clearSharedLoad(&liveKind_, serial), "XtreamProvider.loadLiveChannels");
  }
  return load;
}

Task<RowsResult> XtreamProvider::getLiveStreams(bool forceRefresh) {
  // Same cache order as fetchKind, but with a single network attempt and the list parsed whole,
  // without chunks.
  if (!activeAccount_) co_return Success(noRows());
  const XtreamAccount account = *activeAccount_;
  const std::string id = account.id();
  const std::string key = "live_" + id;
  if (!forceRefresh) {
    if (auto it = memoryCache_.find(key); it != memoryCache_.end() && it->second && !it->second->empty())
      co_return Success(it->second);
    RowsPtr stored = co_await persistent().load(key);
    if (!isActive(id)) co_return Success(noRows());
    if (stored && !stored->empty()) {
      memoryCache_[key] = stored;
      touchAccountCache(id);
      scheduleFreshnessCheck(&liveKind_);
      co_return Success(stored);
    }
  }
  std::exception_ptr failure;
  try {
    const std::string base = apiBaseUrl(account);
    Task<XtreamResponse> categories = core::withTimeout(
        httpClient().get(playerApiUrl(base, account.username(), account.password(), "get_live_categories"),
                         headersFor(forceRefresh)),
        kLiveLimit, "live categories", clock_);
    const std::string listUrl = playerApiUrl(base, account.username(), account.password(), "get_live_streams");
    Task<XtreamResponse> list =
        core::withTimeout(httpClient().getCatalogBody(listUrl, headersFor(forceRefresh)), kLiveLimit, "live list", clock_);
    // Both requests are created before either is awaited and are waited for together, each with
    // its own 15 second limit. A timeout or failure of either one ends the load in the handler
    // below.
    auto [categoryReply, listReply] = co_await core::whenAll(std::move(categories), std::move(list));

    CategoryMap map;
    // A category reply with another status is tolerated: the map stays empty and the channels
    // still load.
    if (categoryReply.statusCode == 200) {
      std::string text = decodeResponseBody(categoryReply);
      engine::EncodableValue value;
      if (text.size() > kBackgroundJsonChars) value = co_await core::runInBackground(parseJsonOwned, std::move(text));
      else value = core::parseJsonValue(text);
      // The reply can describe a problem with the account instead of listing categories. The
      // account is then marked, if it is still active, and the caller gets an empty success, not a
      // failure.
      if (auto problem = accountStatusProblem(value, clock_.wallNow())) {
        if (isActive(id)) co_await markActiveAccountProblem(problem, std::nullopt);
        co_return Success(noRows());
      }
      if (value.is<engine::EncodableList>()) map = categoryNameMap(value.asList());
    }
    // A server error is a failure, not an empty list: "no channels" and "server down" differ.
    if (listReply.statusCode != 200) throw HttpStatusError(listReply.statusCode, listUrl);

    CatalogBodyInput input{std::move(listReply.body), std::move(map), "catálogo de canais", "live",
                           std::move(listReply.bytes)};
    CatalogBodyOutput output;
    // Read before input is moved into the background job. A padded body, when there is one, counts
    // instead of the plain bytes.
    const std::size_t bodySize = input.padded ? input.padded->size() : input.bytes.size();
    if (bodySize > kBackgroundBodyBytes) output = co_await core::runInBackground(parseCatalogBody, std::move(input));
    else output = parseCatalogBody(input);
    if (output.problem) {
      if (isActive(id)) co_await markActiveAccountProblem(output.problem, std::nullopt);
      co_return Success(noRows());
    }
    // An empty list is not cached, so the next call asks the server again; rows of an account that
    // was left meanwhile are dropped.
    if (!output.rows || output.rows->empty() || !isActive(id)) co_return Success(noRows());
    memoryCache_[key] = output.rows;
    touchAccountCache(id);
    core::detach(persistent().save(key, output.rows), "XtreamProvider.save");
    notifyChanged();
    co_return Success(output.rows);
  } catch (...) {
    failure = std::current_exception();
  }
  core::Logger::error("getLiveStreams falhou", "XtreamProvider", failure);
  co_return Failure(liveFailure(failure));
}

// ---- categories ---------------------------------------------------------------------------

Task<bool> XtreamProvider::loadCategoryKind(const Kind* kind, XtreamAccount account) {
  try {
    std::string url = playerApiUrl(apiBaseUrl(account), account.username(), account.password(), kind->categoryAction);
    Task<XtreamResponse> request = httpClient().get(std::move(url));
    XtreamResponse reply = co_await core::withTimeout(std::move(request), kCategoriesOnceLimit, "categories", clock_);
    if (!isActive(account.id()) || reply.statusCode != 200) co_return false;
    CategoryMap map = co_await parseCategoriesReply(decodeResponseBody(reply), label(*kind), kind->k, account.id(), this);
    // The live kind has no map field, so its reply is fetched and parsed but nothing is stored and
    // the result is false. The account is checked again because parsing suspends.
    if (!isActive(account.id()) || !kind->map) co_return false;
    // The names are derived first, since the next line moves the map away.
    this->*kind->names = sortedCategoryNames(map);
    this->*kind->map = std::move(map);
    co_return true;
  } catch (...) {
    // Categories are kept as they were.
  }
  co_return false;
}

Task<void> XtreamProvider::loadAllCategories() {
  if (!activeAccount_) co_return;
  const XtreamAccount account = *activeAccount_;
  Task<bool> movies = loadCategoryKind(&moviesKind_, account);
  Task<bool> series = loadCategoryKind(&seriesKind_, account);
  Task<bool> live = loadCategoryKind(&liveKind_, account);
  // loadCategoryKind catches its own failures and returns false, so one kind failing does not stop
  // the others from being stored.
  co_await core::whenAll(std::move(movies), std::move(series), std::move(live));
  notifyChanged();
}

Task<void> XtreamProvider::loadCategoriesOnce() {
  const std::string id = activeAccountId().value_or("");
  // Joins a running load just for the same account; after a switch a new load takes over the
  // field, and the serial keeps the older one's cleanup from clearing it.
  if (categoriesLoad_ && categoriesLoad_->accountId == id) return categoriesLoad_->task;
  std::uint64_t serial = ++nextLoadSerial_;
  Task<void> load = loadAllCategories();
  categoriesLoad_ = SharedTask<void>{serial, load, id};
  core::detach(clearCategoriesLoad(serial), "XtreamProvider.loadCategoriesOnce");
  return load;
}

Task<void> XtreamProvider::clearCategoriesLoad(std::uint64_t serial) {
  if (!categoriesLoad_) co_return;
  Task<void> running = categoriesLoad_->task;
  co_await std::move(running);  // never fails
  if (categoriesLoad_ && categoriesLoad_->serial == serial) categoriesLoad_.reset();
}

void XtreamProvider::refreshCategoriesInBackground(const Kind* kind) {
  // Skipped when a load of all categories is already running for this account, or when this kind's
  // map is held.
  if (!activeAccount_ || (categoriesLoad_ && categoriesLoad_->accountId == activeAccount_->id()) ||
      (kind->map && this->*kind->map))
    return;
  core::detach(refreshCategories(kind, *activeAccount_), "XtreamProvider.refreshCategoriesInBackground");
}

Task<void> XtreamProvider::refreshCategories(const Kind* kind, XtreamAccount account) {
  bool stored = co_await loadCategoryKind(kind, std::move(account));
  if (stored) notifyChanged();
}

// ---- freshness ----------------------------------------------------------------------------

void XtreamProvider::scheduleFreshnessCheck(const Kind* kind) {
  // On TV devices movies and series are not rechecked by timer; live channels are on every device.
  if (kind != &liveKind_ && core::isTvDevice()) return;
  auto check = [this, alive = alive_.token(), kind] {
    if (alive) core::detach(runFreshnessCheck(kind), "XtreamProvider.freshness");
  };
  clock_.schedule(kind->freshnessDelay, std::move(check));
}

Task<void> XtreamProvider::runFreshnessCheck(const Kind* kind) {
  try {
    // The account is read when the timer fires, not when it was set, so after a switch the check
    // concerns the account active now.
    std::optional<std::string> id = activeAccountId();
    if (!id) co_return;
    bool fresh = co_await persistent().isFresh(kind->k + "_" + *id, kStaleAfter);
    if (fresh) co_return;
    // A stale list is reloaded with forceRefresh, because an ordinary load would be answered by
    // the very cache entry found too old.
    if (kind == &moviesKind_) co_await loadMovies(true);
    else if (kind == &seriesKind_) co_await loadSeries(true);
    else co_await loadLiveChannels(true);
  } catch (...) {
    // A later hit checks again.
  }
}

namespace {

// A failure of the list nobody awaits is dropped here, never reported as unobserved.
core::Task<RowsPtr> observedList(core::Task<RowsPtr> list) {
  try {
    // Awaiting the list here observes its outcome even when awaitInFlightCatalog was never called
    // for this load.
    co_return co_await std::move(list);
  } catch (...) {
    co_return nullptr;
  }
}

}  // namespace

CatalogInFlightLoad::CatalogInFlightLoad() : list(completer.task()) {
  core::detach(observedList(list), "CatalogInFlightLoad");
}

}  // namespace narvo::catalogue
