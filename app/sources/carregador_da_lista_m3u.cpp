/*
 * Turns an account's playlist address into a parsed catalogue and shares that result between
 * callers. load() decides whether an existing entry will do; if not, runLoad drives fetchAndParse,
 * which tries the disk copy, then the download, and parses the bytes. A finished catalogue goes
 * through rememberResult, which updates the address maps in memory and saves them in the
 * background. Entries can be replaced or forgotten while a load waits, so serial numbers tell a
 * load whether the entry it finds is its own.
 */
#include "app/sources/carregador_da_lista_m3u.hpp"

#include <atomic>

#include "app/core/net/http_failure.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/sources/background.hpp"
#include "app/sources/m3u_functions.hpp"
#include "app/sources/playlist_bytes.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/net/http_client.hpp"
#include "app/sources/stream_url_table.hpp"

namespace narvo::sources {
namespace {

constexpr const char* kStreamUrlsKeyPrefix = "m3u_urls_";

// Whether the reply head came within its limit. The flag is set on the network thread.
struct HeadWatch {
  std::atomic<bool> arrived{false};
  bool timedOut = false;  // main loop
};

// The reader and the disk copy take the text as a string; the copy is made off the main loop.
std::shared_ptr<const std::string> bodyText(std::shared_ptr<core::PaddedBytes> bytes) {
  // A reply without a body becomes an empty string, so download() still hands on a valid pointer.
  if (!bytes) return std::make_shared<const std::string>();
  // For a moment both the received buffer and the string exist: a body at the default cap takes
  // about 300 MiB here.
  auto text = std::make_shared<const std::string>(bytes->view());
  bytes.reset();
  return text;
}

// Despite the name, parseBytes also calls this directly, without a worker, for lists that are
// small enough.
CatalogoM3uPtr parseInWorker(std::shared_ptr<const std::string> bytes, std::string url) {
  return std::make_shared<const CatalogoM3u>(parsePlaylistBytes(std::move(bytes), std::move(url)));
}

// Shared, so that handing it to the main loop never copies a map of many thousand entries.
std::shared_ptr<engine::EncodableMap> streamUrlRecord(std::shared_ptr<const StreamUrlTable> urls,
                                                      std::optional<std::string> guide) {
  auto record = std::make_shared<engine::EncodableMap>();
  // Both keys are written even when there is nothing to store: an empty map for no table, a null
  // value for no guide. restoreStreamUrls checks the types when it reads them back.
  record->emplace("urls", urls ? urls->toEncodable() : engine::EncodableMap{});
  record->emplace("guia", guide ? engine::EncodableValue(*guide) : engine::EncodableValue());
  return record;
}

std::shared_ptr<const StreamUrlTable> tableFromRecord(engine::EncodableMap urls) {
  return std::make_shared<const StreamUrlTable>(StreamUrlTable::fromEncodable(urls));
}

// Failure texts name the kind of failure and the transport's reason (a redirect loop, a
// scheme it will not follow), sanitised: the reason may hold an address with credentials.
ErroDaListaM3u transportFailure(std::exception_ptr failure) {
  // Rethrown to sort the failure by type. The specific handlers must stay ahead of std::exception,
  // which would otherwise take any of them derived from it and lose the detail.
  try {
    std::rethrow_exception(failure);
  } catch (const core::HttpFailure& f) {
    if (f.kind() == core::HttpErrorKind::tooLarge) return ErroDaListaM3u(MotivoM3u::grandeDemais);
    // A refused reply is named by its status alone, for example "HTTP 404", in the same form
    // download() uses for a status other than 200.
    if (f.kind() == core::HttpErrorKind::badResponse && f.reply()) {
      return ErroDaListaM3u(MotivoM3u::naoBaixou, "HTTP " + std::to_string(f.reply()->statusCode));
    }
    std::string detail = "HttpFailure [" + std::string(core::httpErrorKindName(f.kind())) + "]";
    if (!f.message().empty()) detail += ": " + core::sanitizeForLog(f.message());
    return ErroDaListaM3u(MotivoM3u::naoBaixou, std::move(detail), failure);
  } catch (const core::TimeoutError&) {
    return ErroDaListaM3u(MotivoM3u::naoBaixou, "TimeoutError", failure);
  } catch (const std::exception& e) {
    return ErroDaListaM3u(MotivoM3u::naoBaixou, core::exceptionTypeName(e), failure);
  } catch (...) {
    return ErroDaListaM3u(MotivoM3u::naoBaixou, core::exceptionTypeName(failure), failure);
  }
}

}  // namespace

CarregadorDaListaM3u::CarregadorDaListaM3u(CarregadorDaListaM3uOptions options)
    : options_(std::move(options)), cache_(options_.supportFolder, options_.clock) {}

core::Clock& CarregadorDaListaM3u::clock() const { return options_.clock ? *options_.clock : core::defaultClock(); }

core::PersistentCacheService& CarregadorDaListaM3u::persistentCache() const {
  return options_.persistentCache ? *options_.persistentCache : core::PersistentCacheService::instance();
}

core::Task<CatalogoM3uPtr> CarregadorDaListaM3u::load(std::string accountId, bool force) {
  if (auto it = entries_.find(accountId); it != entries_.end()) {
    const EntradaDaListaM3u& e = it->second;
    // A forced call cannot join an unforced load still running, because that one may end with the
    // disk copy. It starts its own load and replaces the entry.
    if (!e.done) {
      if (e.forced || !force) return e.result;
    } else if (!force) {
      return e.result;
    } else if (*e.fromNetwork && clock().now() - e.startedAt < kNetworkLoadReuse) {
      return e.result;
    }
  }
  // Looked up only when a new load is needed. An account without an address gets a failed task
  // that is not stored, so the next call asks again.
  const std::optional<std::string> url = options_.accountUrlOf ? options_.accountUrlOf(accountId) : std::nullopt;
  if (!url || url->empty()) {
    return core::Task<CatalogoM3uPtr>::fromError(
        std::make_exception_ptr(ErroDaListaM3u(MotivoM3u::naoBaixou, "conta sem endereço")));
  }
  // Shared between the entry and the running load: the load sets it once the bytes are in, and
  // later forced calls read it through the entry.
  auto fromNetwork = std::make_shared<bool>(false);
  const std::uint64_t serial = ++nextSerial_;
  const core::TimePoint startedAt = clock().now();
  core::Task<CatalogoM3uPtr> result = runLoad(accountId, *url, force, fromNetwork, serial);
  entries_.insert_or_assign(accountId, EntradaDaListaM3u{result, startedAt, fromNetwork, force, false, serial});
  // A load that failed before its first wait (an address that does not parse) found no entry
  // to remove.
  if (result.hasError()) entries_.erase(accountId);
  return result;
}

core::Task<CatalogoM3uPtr> CarregadorDaListaM3u::runLoad(std::string accountId, std::string url, bool force,
                                                         std::shared_ptr<bool> fromNetwork, std::uint64_t serial) {
  std::exception_ptr failure;
  CatalogoM3uPtr catalogue;
  try {
    // Captures the flag alone, so the callback does not depend on the entry, which may be replaced
    // before it runs.
    std::function<void()> onDownloaded = [fromNetwork] { *fromNetwork = true; };
    catalogue = co_await fetchAndParse(url, !force, std::move(onDownloaded));
  } catch (...) {
    failure = std::current_exception();
  }
  // Looked up only after the wait, since the map may have changed. If load 1 is running and a
  // forced call stores load 2, load 1 finds serial 2 here and neither removes that entry nor marks
  // it done.
  const auto it = entries_.find(accountId);
  const bool current = it != entries_.end() && it->second.serial == serial;
  if (failure) {
    if (current) entries_.erase(it);
    std::rethrow_exception(failure);
  }
  // Does not touch entries_, so the iterator is still valid on the next line.
  rememberResult(accountId, catalogue);
  if (current) it->second.done = true;
  co_return catalogue;
}

core::Task<CatalogoM3uPtr> CarregadorDaListaM3u::fetchAndParse(std::string url, bool preferCache,
                                                               std::function<void()> onDownloaded) {
  if (preferCache) {
    std::optional<std::string> cached = co_await cache_.read(url);
    if (cached) {
      // A flag carries the outcome out of the handler because C++ does not allow co_await inside a
      // catch block, and the deletion below has to wait.
      bool broken = false;
      CatalogoM3uPtr fromCopy;
      try {
        fromCopy = co_await parseBytes(std::make_shared<const std::string>(std::move(*cached)), url);
      } catch (const ErroDaListaM3u&) {
        broken = true;
      }
      if (!broken) co_return fromCopy;
      // Awaited before the download, so this deletion cannot hit the new copy written at the end.
      // Failures other than ErroDaListaM3u do not get here: they leave the copy and end the load.
      co_await cache_.del(url);
    }
  }
  std::shared_ptr<const std::string> bytes = co_await download(url);
  // Called before parsing, so the mark means that bytes were downloaded, not that they were a good
  // list.
  if (onDownloaded) onDownloaded();
  // Passes a second reference to the same bytes; the disk write below still needs them.
  CatalogoM3uPtr catalogue = co_await parseBytes(bytes, url);
  // Only a download that parsed replaces the copy: an HTML page or an empty list never does.
  core::detach(cache_.write(url, std::move(bytes)), "CacheDaListaM3u.write");
  co_return catalogue;
}

core::Task<std::shared_ptr<const std::string>> CarregadorDaListaM3u::download(std::string url) {
  // Needs a scheme and a non-empty authority. Anything else fails before a request or timer
  // exists.
  const auto parts = splitUri(url);
  if (!parts || !parts->scheme || !parts->authority || parts->authority->empty()) {
    throw ErroDaListaM3u(MotivoM3u::naoBaixou, "endereço inválido");
  }
  core::CancellationSource cancel;
  // Shared with the header and timer callbacks, so it stays alive as long as one of them may still
  // use it.
  auto head = std::make_shared<HeadWatch>();

  core::HttpRequest request;
  request.path = url;
  // Playlist servers filter on the player's name.
  request.headers.set("User-Agent", "VLC/3.0.18 LibVLC/3.0.18");
  request.headers.set("Accept", "*/*");
  request.cachePolicy = core::CachePolicy{core::CachePolicy::Mode::bypass};
  request.cancel = cancel.token();
  request.replyBody = core::ReplyBody::bytes;
  // Any reply's body, an error page's too, stops at the cap.
  request.maxBodyBytes = options_.maxBodyBytes;
  // With the default limits this is 60 s + 180 s, that is 240,000 ms for the whole exchange.
  request.totalTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(options_.headLimit + options_.bodyLimit);
  request.onHeaders = [head](int, const core::HttpHeaders&) {
    head->arrived = true;
    return true;
  };
  // The head limit runs on the loader's clock; past it the transfer is cancelled.
  core::TimerHandle headTimer = clock().schedule(options_.headLimit, [head, cancel]() mutable {
    if (head->arrived) return;
    // Set before cancelling, so that the code after the fetch can tell this time limit from any
    // other cause of failure.
    head->timedOut = true;
    cancel.cancel();
  });

  std::exception_ptr failure;
  std::shared_ptr<core::PaddedBytes> bytes;
  int status = 0;
  try {
    core::HttpReply reply = co_await options_.client->fetch(std::move(request));
    status = reply.statusCode;
    bytes = std::move(reply.bytes);
  } catch (...) {
    failure = std::current_exception();
  }
  // Stopped on success and failure alike, before anything is thrown, because the head limit has no
  // meaning once the fetch is over.
  headTimer.cancel();
  if (failure) {
    // The fetch fails here because the timer cancelled it, so the time limit is reported in place
    // of the cancellation.
    if (head->timedOut) {
      throw ErroDaListaM3u(MotivoM3u::naoBaixou, "TimeoutError",
                           std::make_exception_ptr(core::TimeoutError("playlist head time limit")));
    }
    throw transportFailure(failure);
  }
  // Only 200 is a playlist (a 204 or 206 is a success to the client, not here).
  if (status != 200) throw ErroDaListaM3u(MotivoM3u::naoBaixou, "HTTP " + std::to_string(status));
  co_return co_await runBlockingIo(bodyText, std::move(bytes));
}

core::Task<CatalogoM3uPtr> CarregadorDaListaM3u::parseBytes(std::shared_ptr<const std::string> bytes, std::string url) {
  CatalogoM3uPtr catalogue;
  // bytes must not be null. Small lists are parsed on the spot; either way a parse error reaches
  // the caller through the returned task.
  if (parsesInBackground(*bytes)) {
    catalogue = co_await core::runInBackground(parseInWorker, std::move(bytes), std::move(url));
  } else {
    catalogue = parseInWorker(std::move(bytes), std::move(url));
  }
  if (catalogue->droppedEntries > 0) {
    // Logs a count and one scheme, not the dropped addresses, which may carry credentials.
    core::Logger::warning("Lista M3U: " + std::to_string(catalogue->droppedEntries) +
                              " entradas ignoradas por esquema de endereço não aceito (" +
                              catalogue->firstDroppedScheme + ")",
                          "CarregadorDaListaM3u.parseBytes");
  }
  co_return catalogue;
}

// The catalogue must not be null. Memory is updated first, so lookups answer at once without
// waiting for the save. An account whose new list has no guide loses its old guide address.
void CarregadorDaListaM3u::rememberResult(const std::string& accountId, const CatalogoM3uPtr& catalogue) {
  streamUrls_.insert_or_assign(accountId, catalogue->streamUrls);
  guideUrls_.insert_or_assign(accountId, catalogue->guideUrl);
  core::detach(saveStreamUrls(accountId, catalogue->streamUrls, catalogue->guideUrl), "CarregadorDaListaM3u.rememberResult");
}

core::Task<void> CarregadorDaListaM3u::saveStreamUrls(std::string accountId, std::shared_ptr<const StreamUrlTable> urls,
                                                      std::optional<std::string> guide) {
  // Encoding a big table is worker work; the save itself writes on a worker too.
  const core::LifetimeToken vivo = vivo_.token();
  std::shared_ptr<engine::EncodableMap> record =
      co_await core::runInBackground(streamUrlRecord, std::move(urls), std::move(guide));
  if (!vivo) co_return;  // the loader went away meanwhile
  // persistentCache() reads options_, hence the check above. The map is moved out, as the record
  // has no further use.
  co_await persistentCache().saveMap(kStreamUrlsKeyPrefix + accountId, std::move(*record));
}

std::optional<std::string> CarregadorDaListaM3u::streamUrlFor(const std::string& accountId, std::string_view streamId) const {
  const auto it = streamUrls_.find(accountId);
  if (it == streamUrls_.end() || !it->second) return std::nullopt;
  // An id that parseCanonicalId does not accept gives nullopt, the same answer as an unknown
  // account.
  const auto id = parseCanonicalId(streamId);
  if (!id) return std::nullopt;
  return it->second->find(*id);
}

std::optional<std::string> CarregadorDaListaM3u::guideUrlFor(const std::string& accountId) const {
  const auto it = guideUrls_.find(accountId);
  // An unknown account and a known one without a guide look the same to the caller.
  return it == guideUrls_.end() ? std::nullopt : it->second;
}

core::Task<void> CarregadorDaListaM3u::restoreStreamUrls(std::string accountId) {
  if (streamUrls_.count(accountId)) co_return;
  // The maximum age is 24 * 3650 = 87,600 h, or 3,650 days, so in practice a record hardly
  // expires.
  std::optional<engine::EncodableMap> record =
      co_await persistentCache().loadMap(kStreamUrlsKeyPrefix + accountId, kStreamUrlRecordMaxAge);
  // Checked again after the wait: a load that finished meanwhile has already stored its own
  // addresses.
  if (!record || streamUrls_.count(accountId)) co_return;
  const auto urls = record->find("urls");
  const auto guia = record->find("guia");
  std::optional<std::string> guide;
  // The null stored for a missing guide is not a string, so guide stays empty.
  if (guia != record->end() && guia->second.is<std::string>()) guide = guia->second.asString();
  if (urls != record->end() && urls->second.is<engine::EncodableMap>()) {
    // Moved, not copied: the record is local and its map can be large.
    engine::EncodableMap map = std::move(std::get<engine::EncodableMap>(urls->second));
    std::shared_ptr<const StreamUrlTable> table = co_await core::runInBackground(tableFromRecord, std::move(map));
    // A load may have finished meanwhile; its addresses are newer.
    if (!streamUrls_.count(accountId)) streamUrls_.emplace(accountId, std::move(table));
  }
  // try_emplace keeps a guide address that a load stored during the waits.
  guideUrls_.try_emplace(accountId, std::move(guide));
}

void CarregadorDaListaM3u::adoptResult(std::string accountId, CatalogoM3uPtr catalogue) {
  EntradaDaListaM3u entry;
  entry.result = core::Task<CatalogoM3uPtr>::fromValue(catalogue);
  // Counts as a download made now, so forced calls within the next 15 s get this catalogue too.
  entry.startedAt = clock().now();
  entry.fromNetwork = std::make_shared<bool>(true);
  entry.forced = true;
  entry.done = true;
  // A fresh serial makes a load still running for the account find an entry that is not its own
  // and leave this one alone.
  entry.serial = ++nextSerial_;
  entries_.insert_or_assign(accountId, std::move(entry));
  rememberResult(accountId, catalogue);
}

// Clears memory only. The persisted addresses and the disk copy stay, so restoreStreamUrls can
// bring the addresses back.
void CarregadorDaListaM3u::forgetAccount(const std::string& accountId) {
  entries_.erase(accountId);
  streamUrls_.erase(accountId);
  guideUrls_.erase(accountId);
}

void CarregadorDaListaM3u::forgetFinished() {
  // Running loads stay, so later calls can still join them, and the address maps are kept for
  // playback lookups.
  std::erase_if(entries_, [](const auto& item) { return item.second.done; });
}

core::Task<void> CarregadorDaListaM3u::clearAll() {
  // The maps are emptied before the wait, so callers see them cleared at once, while the disk
  // folder goes later on a worker. The persisted address records are not touched.
  entries_.clear();
  streamUrls_.clear();
  guideUrls_.clear();
  co_await cache_.clear();
}

core::Task<void> CarregadorDaListaM3u::deleteCachedPlaylist(std::string url) { co_await cache_.del(std::move(url)); }

core::Task<void> CarregadorDaListaM3u::pruneDiskCache(std::set<std::string> urls) { co_await cache_.prune(std::move(urls)); }

}  // namespace narvo::sources
