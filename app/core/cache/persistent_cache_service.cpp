/*
 * Keeps catalogue lists and maps as JSON files named after their keys, stamped with the time of
 * writing and refused on reading once too old. The coroutines own the state (folder, pending list
 * writes, a generation per key) and hand encoding, decoding and most disk work to worker
 * functions, which get what they need as arguments. List writes for one key run in call order,
 * each through a temporary file renamed into place. A deletion first raises the generation of
 * matching keys with a pending list write; a write that finds its number changed gives up.
 */
#include "app/core/cache/persistent_cache_service.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

#include "app/core/async/worker_pool.hpp"
#include "app/core/cache/cache_file.hpp"
#include "app/core/cache/cache_keys.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/cache/row_json_writer.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/replacement_file.hpp"
#include "app/core/platform/safe_file.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/version/application_info.hpp"

namespace narvo::core {

namespace fs = std::filesystem;

namespace {

// A list file is encoded and written in pieces of about this size: the encoding of one piece
// (CPU pool) overlaps the write of the one before (I/O pool).
constexpr std::size_t kPieceChars = 1u << 20;

// The encoder of one list write. Handed from one worker job to the next; one uses it at a time.
struct ListEncoding {
  // Shared, so the rows stay alive until the last piece is encoded, whatever the caller does with
  // its own pointer.
  std::shared_ptr<const CatalogueRows> rows;
  std::string head;  // goes in front of the first piece
  RowJsonWriter writer;
  // Index of the first row not yet encoded. Above 0, the next row needs a comma in front, also
  // when it opens a new piece.
  std::size_t next = 0;
  // Set once the closing brackets are in a piece. writeListFile reads it between encoding jobs,
  // not during one.
  bool done = false;
};

// Continues at next and stops after the row that brings the text to kPieceChars or beyond, so a
// piece can exceed the limit by part of a row; the extra 16384 characters reserved are room for
// that.
std::string encodePiece(std::shared_ptr<ListEncoding> e) {
  std::string out = std::exchange(e->head, std::string());
  out.reserve(kPieceChars + 16384);
  const std::size_t count = e->rows ? e->rows->size() : 0;
  while (e->next < count && out.size() < kPieceChars) {
    if (e->next) out += ',';
    e->writer.appendRow(out, (*e->rows)[e->next++]);
  }
  // Tested after the loop, so a list that ends right at the piece limit is closed in that same
  // piece, and an empty or null list gives one piece holding just the head and the brackets.
  if (e->next == count) {
    out += "]}";
    e->done = true;
  }
  return out;
}

// The folder may have been swapped for an empty one by clearAll since ensureDirectory.
std::shared_ptr<ReplacementFile> openReplacement(fs::path target) {
  ensureOwnPrivateFolder(target.parent_path());
  return std::make_shared<ReplacementFile>(target, kCacheFileMode);
}

void writePiece(std::shared_ptr<ReplacementFile> file, std::string piece) { file->write(piece); }
void finishFile(std::shared_ptr<ReplacementFile> file) { file->finish(); }
void discardFile(std::shared_ptr<ReplacementFile> file) { file->discard(); }
void syncFolderQuietly(fs::path folder) {
  try {
    syncFolder(folder);
  } catch (...) {
    // The file is in place; only its survival of a crash right now is less certain.
  }
}

// Failures are swallowed because the callers detach this job and nobody waits for its result.
void removeQuietly(fs::path path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

void removeTree(fs::path path) { fs::remove_all(path); }

void removeLeftovers(fs::path folder) { removeStaleTemporaryFiles(folder); }

using KeyPredicate = std::function<bool(const std::string&)>;

// Deletes the folder's cache files whose key matches, one after the other; the first failure
// stops it.
void deleteFilesMatching(fs::path folder, KeyPredicate matches) {
  // Paths are collected before anything is removed, since it is unspecified whether a directory
  // iterator still reports entries removed during the walk.
  std::vector<fs::path> doomed;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // A file whose name gives no key is left alone.
    auto key = cacheKeyFromFileName(entry.path().filename().string());
    if (key && matches(*key)) doomed.push_back(entry.path());
  }
  for (const auto& path : doomed) fs::remove(path);
}

// An exception from the label source becomes "unknown", so it cannot make a save fail.
std::string labelOr(const std::function<std::string()>& read) {
  try {
    return read();
  } catch (...) {
    return "unknown";
  }
}

// A missing "schemaVersion" is version 1; a value that is no integer is an error.
bool schemaAccepted(const CacheFileContents& contents) {
  using Member = CacheFileContents::Member;
  if (contents.schemaVersion == Member::absent) return true;
  if (contents.schemaVersion == Member::other) throw FormatError("\"schemaVersion\" is not an integer");
  // Any other integer returns false, and the loaders then delete the file; the throw above is
  // logged by them and leaves the file in place.
  return contents.schemaVersionValue == 1 || contents.schemaVersionValue == 2;
}

std::int64_t requiredTimestamp(const CacheFileContents& contents) {
  if (contents.timestamp != CacheFileContents::Member::integer) throw FormatError("\"timestamp\" missing or not an integer");
  return contents.timestampMs;
}

std::int64_t toMs(Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

}  // namespace

// The version's CMakeLists requires the build number to be digits, so it is never empty.
std::string packageBuildLabel() { return applicationInfo().buildNumber; }

PersistentCacheService& PersistentCacheService::instance() {
  static auto* service = new PersistentCacheService();  // used until exit
  return *service;
}

PersistentCacheService::PersistentCacheService(PersistentCacheOptions options) : options_(std::move(options)) {}

Clock& PersistentCacheService::clock() const { return options_.clock ? *options_.clock : defaultClock(); }

std::int64_t PersistentCacheService::nowMs() const {
  // Rounds down rather than toward zero, so the step is even around the epoch: half a millisecond
  // before it gives -1, not 0.
  return std::chrono::floor<std::chrono::milliseconds>(clock().wallNow().time_since_epoch()).count();
}

// Worked out at the first write and kept for the life of the service, "unknown" included.
const std::string& PersistentCacheService::appBuild() {
  if (!buildLabel_) buildLabel_ = options_.buildLabel ? labelOr(options_.buildLabel) : packageBuildLabel();
  return *buildLabel_;
}

Task<fs::path> PersistentCacheService::ensureDirectory() {
  if (folder_) co_return *folder_;
  bool standard = options_.folder.empty();
  fs::path folder = standard ? applicationSupportDirectory() / "content_cache" : options_.folder;
  folder_ = folder;  // remembered before creating: a failure is not retried
  if (standard) ensureApplicationSupportDirectory();
  ensureOwnPrivateFolder(folder);
  // Temporary files a crash left behind; a write under way is never touched.
  detach(runBlockingIo(removeLeftovers, folder), "PersistentCacheService.ensureDirectory");
  co_return folder;
}

// Repeats the folder choice of ensureDirectory for the case where that has not run yet, without
// creating anything; the two must agree.
fs::path PersistentCacheService::fileFor(const std::string& key) const {
  fs::path folder = folder_ ? *folder_
                    : options_.folder.empty() ? applicationSupportDirectory() / "content_cache"
                                              : options_.folder;
  return folder / (cacheFileStem(key) + ".json");
}

// A key with no entry counts as generation 0, and looking it up adds none.
std::uint64_t PersistentCacheService::generationOf(const std::string& key) const {
  auto it = generations_.find(key);
  return it == generations_.end() ? 0 : it->second;
}

// Keys without a pending write need no new number, as no writer holds their old one. Example: a
// write starts at 0, a deletion raises the key to 1 and the write stops; a save made afterwards
// reads 1 and goes ahead.
void PersistentCacheService::invalidateWhere(const std::function<bool(const std::string&)>& predicate) {
  for (const auto& [key, write] : pending_) {
    if (predicate(key)) ++generations_[key];
  }
}

// A cheap test before decoding the whole file. An unreadable timestamp counts as not too old,
// which leaves the decision to the check on the decoded contents.
bool PersistentCacheService::isTooOld(const fs::path& file, Duration maxAge) const {
  auto timestamp = readCacheTimestamp(file);
  return timestamp && cacheAgeExceeds(nowMs(), *timestamp, toMs(maxAge));
}

// ---- list writes ----

Task<void> PersistentCacheService::save(std::string key, std::shared_ptr<const CatalogueRows> rows) {
  // Read at the time of the call, so a deletion that comes while this write waits its turn still
  // cancels it.
  std::uint64_t generation = generationOf(key);
  Task<void> previous = Task<void>::fromValue();
  if (auto it = pending_.find(key); it != pending_.end()) previous = it->second.task;
  Task<void> write = chainWrite(std::move(previous), key, std::move(rows), generation);
  std::uint64_t id = ++nextWriteId_;
  // Replaces the entry of an earlier write for this key, so a third save waits for the second,
  // which waits for the first. It must be in the map before settleWrite runs, which looks for it
  // there.
  pending_.insert_or_assign(key, PendingWrite{id, write});
  return settleWrite(std::move(key), id, std::move(write));
}

Task<void> PersistentCacheService::chainWrite(Task<void> previous, std::string key,
                                              std::shared_ptr<const CatalogueRows> rows, std::uint64_t generation) {
  // A failure of the write before (the folder could not be made) fails this one unwritten.
  co_await std::move(previous);
  co_await writeListFile(std::move(key), std::move(rows), generation);
}

Task<void> PersistentCacheService::settleWrite(std::string key, std::uint64_t id, Task<void> write) {
  std::exception_ptr failure;
  try {
    co_await std::move(write);
  } catch (...) {
    failure = std::current_exception();
  }
  // Removes the entry only if it is still this write's. With writes 1 and 2 on one key, the end of
  // 1 finds id 2 and leaves it, so a later save still queues behind 2.
  if (auto it = pending_.find(key); it != pending_.end() && it->second.id == id) pending_.erase(it);
  // Rethrown after the entry is gone; a failed write left in the map would fail every later save
  // of the key.
  if (failure) std::rethrow_exception(failure);
}

Task<void> PersistentCacheService::writeListFile(std::string key, std::shared_ptr<const CatalogueRows> rows,
                                                 std::uint64_t generation) {
  co_await ensureDirectory();
  // Catches a deletion made while this write waited for the one before it or for the folder.
  if (generationOf(key) != generation) co_return;

  const fs::path target = fileFor(key);
  auto encoding = std::make_shared<ListEncoding>();
  encoding->rows = std::move(rows);
  appendCacheFileHead(encoding->head, nowMs(), kCacheSchemaVersion, appBuild());
  encoding->head += '[';
  std::shared_ptr<ReplacementFile> file;
  Task<void> inflight;  // at most one piece is being written while the next is encoded
  bool placed = false;
  std::exception_ptr failure;
  try {
    file = co_await runBlockingIo(openReplacement, target);
    // A deletion between pieces stops the write; its temporary file is dropped below.
    while (!encoding->done && generationOf(key) == generation) {
      // With three pieces: 1 is encoded, 2 is encoded while 1 is written, then 1 is awaited before
      // the write of 2 starts, and so on. This keeps the pieces in file order and bounds the text
      // held in memory.
      std::string piece = co_await runInBackground(encodePiece, encoding);
      // Emptied before the wait, so if that write failed, the cleanup below does not await it a
      // second time.
      Task<void> previous = std::exchange(inflight, Task<void>());
      if (previous.valid()) co_await std::move(previous);
      inflight = runBlockingIo(writePiece, file, std::move(piece));
    }
    Task<void> last = std::exchange(inflight, Task<void>());
    if (last.valid()) co_await std::move(last);
    if (generationOf(key) == generation) co_await runBlockingIo(finishFile, file);
    // Checked and renamed in one main-loop turn, so a deletion cannot slip in between.
    if (generationOf(key) == generation) {
      file->renameIntoPlace();
      placed = true;
    }
  } catch (...) {
    // Stored rather than handled here, because co_await is not allowed inside a catch block.
    failure = std::current_exception();
  }
  if (failure) {
    Logger::error("Erro ao salvar " + key, "PersistentCacheService.save", LoggedError(failure));
    // When encoding fails, the write of the piece before may still be using the file, so it is
    // awaited before the file is discarded. Its own error is dropped, the first one being logged
    // already.
    if (inflight.valid()) {
      try {
        co_await inflight;
      } catch (...) {
      }
    }
  }
  if (placed) {
    // The rename changes the folder, not the file, so the folder is synced separately and after
    // it.
    co_await runBlockingIo(syncFolderQuietly, target.parent_path());
  } else if (file) {
    co_await runBlockingIo(discardFile, file);
  }
}

// ---- reads ----

Task<std::optional<CacheFileContents>> PersistentCacheService::readCacheFile(fs::path file, CacheDataKind kind) {
  try {
    co_return co_await runInBackground(decodeCacheFile, file, kind);
  } catch (...) {
    Logger::error("Erro ao ler arquivo de cache", "PersistentCacheService._readCacheFile",
                  LoggedError(std::current_exception()));
  }
  co_return std::nullopt;
}

// Returns null for a missing, expired, undecodable or refused file; apart from a failure to set up
// the folder, errors are logged, not thrown. Of these files only one with an unaccepted schema
// version is deleted.
Task<std::shared_ptr<const CatalogueRows>> PersistentCacheService::load(std::string key) {
  co_await ensureDirectory();
  const fs::path file = fileFor(key);
  try {
    std::error_code ec;
    if (!fs::exists(file, ec)) co_return nullptr;
    if (isTooOld(file, kListCacheMaxAge)) co_return nullptr;
    std::optional<CacheFileContents> contents = co_await readCacheFile(file, CacheDataKind::list);
    if (!contents) co_return nullptr;
    if (!schemaAccepted(*contents)) {
      detach(runBlockingIo(removeQuietly, file), "PersistentCacheService.load");
      co_return nullptr;
    }
    // Repeated on the decoded timestamp, since the quick check lets a file without a readable one
    // pass, and time has gone by during decoding.
    if (cacheAgeExceeds(nowMs(), requiredTimestamp(*contents), toMs(kListCacheMaxAge))) co_return nullptr;
    if (contents->data != CacheFileContents::Data::list) throw FormatError("\"data\" is not a list of maps");
    co_return contents->rows;
  } catch (...) {
    Logger::error("Erro ao carregar " + key, "PersistentCacheService.load", LoggedError(std::current_exception()));
  }
  co_return nullptr;
}

Task<std::optional<engine::EncodableMap>> PersistentCacheService::loadMap(std::string key, Duration maxAge) {
  co_await ensureDirectory();
  const fs::path file = fileFor(key);
  try {
    std::error_code ec;
    if (!fs::exists(file, ec)) co_return std::nullopt;
    if (isTooOld(file, maxAge)) co_return std::nullopt;
    std::optional<CacheFileContents> contents = co_await readCacheFile(file, CacheDataKind::map);
    if (!contents) co_return std::nullopt;
    if (!schemaAccepted(*contents)) {
      detach(runBlockingIo(removeQuietly, file), "PersistentCacheService.loadMap");
      co_return std::nullopt;
    }
    if (cacheAgeExceeds(nowMs(), requiredTimestamp(*contents), toMs(maxAge))) co_return std::nullopt;
    // Unlike in load, data of the wrong kind is not logged here, just reported as no map.
    if (contents->data != CacheFileContents::Data::map) co_return std::nullopt;
    // A member of a local is not moved implicitly, so without std::move the whole map would be
    // copied.
    co_return std::move(contents->map);
  } catch (...) {
    Logger::error("Erro ao carregar mapa " + key, "PersistentCacheService.loadMap",
                  LoggedError(std::current_exception()));
  }
  co_return std::nullopt;
}

// Looks at the timestamp alone, so true does not promise that a load will accept the schema or
// data. Here a missing timestamp means not fresh, and so does any error after the folder is set
// up.
Task<bool> PersistentCacheService::isFresh(std::string key, Duration maxAge) {
  co_await ensureDirectory();
  try {
    const fs::path file = fileFor(key);
    std::error_code ec;
    if (!fs::exists(file, ec)) co_return false;
    auto timestamp = readCacheTimestamp(file);
    if (!timestamp) co_return false;
    co_return !cacheAgeExceeds(nowMs(), *timestamp, toMs(maxAge));
  } catch (...) {
  }
  co_return false;
}

// ---- map writes ----

Task<void> PersistentCacheService::saveMap(std::string key, engine::EncodableMap map) {
  co_await ensureDirectory();
  MapCacheFileRequest request;
  request.path = fileFor(key);
  request.timestampMs = nowMs();
  request.schemaVersion = kCacheSchemaVersion;
  // Resolved before the job starts, so the worker does not touch the service's cached label.
  request.appBuild = appBuild();
  request.data = std::move(map);
  try {
    co_await runBlockingIo(writeMapCacheFile, std::move(request));
  } catch (...) {
    Logger::error("Erro ao salvar mapa " + key, "PersistentCacheService.saveMap",
                  LoggedError(std::current_exception()));
  }
}

// ---- deletions ----

Task<void> PersistentCacheService::clearAll() {
  const fs::path folder = co_await ensureDirectory();
  auto everything = [](const std::string&) { return true; };
  // Comes before the swap, so a list write already under way cannot place its file in the new
  // folder.
  invalidateWhere(everything);
  try {
    std::error_code ec;
    if (fs::exists(folder, ec)) {
      // Swapped for an empty folder at once; the old content goes away on a worker, so writes
      // started after this call never land in a folder that is being deleted.
      static std::atomic<unsigned> counter{0};
      fs::path discarded = folder;
      // Appended to the folder's own name, so the target is a sibling and the rename stays within
      // one parent. In process 812 the first two calls on content_cache give
      // content_cache.discard-812-0 and content_cache.discard-812-1.
      discarded += ".discard-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
      fs::rename(folder, discarded);
      // No await between the rename and this, so no other coroutine on the main loop runs while
      // the folder is missing.
      ensureOwnPrivateFolder(folder);
      co_await runBlockingIo(removeTree, discarded);
    }
  } catch (...) {
    Logger::error("Erro ao limpar todo o cache", "PersistentCacheService.clearAll",
                  LoggedError(std::current_exception()));
  }
}

// Pending writes are invalidated before the files are deleted; otherwise one could put its file
// back after the scan. The predicate is also called on a worker, so it must own what it captures,
// as the lambdas below do by copying.
Task<void> PersistentCacheService::deleteMatching(std::function<bool(const std::string&)> predicate,
                                                  std::string message, std::string context) {
  const fs::path folder = co_await ensureDirectory();
  invalidateWhere(predicate);
  try {
    co_await runBlockingIo(deleteFilesMatching, folder, predicate);
  } catch (...) {
    Logger::error(message, context, LoggedError(std::current_exception()));
  }
}

Task<void> PersistentCacheService::clearAccountCache(std::string accountId) {
  auto matches = [accountId](const std::string& key) { return isAccountCacheKey(key, accountId); };
  return deleteMatching(matches, "Erro ao limpar cache da conta", "PersistentCacheService.clearAccountCache");
}

Task<void> PersistentCacheService::limparDerivadosDaConta(std::string accountId, bool movies, bool series) {
  // With neither kind chosen there is nothing to match, so the folder is not even scanned.
  if (!movies && !series) return Task<void>::fromValue();
  auto matches = [accountId, movies, series](const std::string& key) {
    return isDerivedCatalogueKey(key, accountId, movies, series);
  };
  return deleteMatching(matches, "Erro ao limpar derivados do catálogo",
                        "PersistentCacheService.limparDerivadosDaConta");
}

}  // namespace narvo::core
