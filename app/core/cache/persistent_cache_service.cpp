#include "app/core/cache/persistent_cache_service.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

#include "app/core/async/worker_pool.hpp"
#include "app/core/cache/cache_file.hpp"
#include "app/core/cache/cache_keys.hpp"
#include "app/core/cache/json_encoding.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/version/application_info.hpp"

namespace narvo::core {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPieceChars = 65535;
constexpr auto kPaceSlice = std::chrono::microseconds(3999);
constexpr auto kPaceWait = std::chrono::milliseconds(1);

// The temporary file of a list write; written by workers one piece at a time.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

void writePiece(std::shared_ptr<OpenFile> file, std::string piece) {
  writeAllToFile(file->fd, piece.data(), piece.size());
}

void removeQuietly(fs::path path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

void removeTree(fs::path path) { fs::remove_all(path); }

using KeyPredicate = std::function<bool(const std::string&)>;

// Deletes the folder's cache files whose key matches, one after the other; the first failure
// stops it.
void deleteFilesMatching(fs::path folder, KeyPredicate matches) {
  std::vector<fs::path> doomed;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    auto key = cacheKeyFromFileName(entry.path().filename().string());
    if (key && matches(*key)) doomed.push_back(entry.path());
  }
  for (const auto& path : doomed) fs::remove(path);
}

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
  return std::chrono::floor<std::chrono::milliseconds>(clock().wallNow().time_since_epoch()).count();
}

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
  fs::create_directories(folder);
  co_return folder;
}

fs::path PersistentCacheService::fileFor(const std::string& key) const {
  fs::path folder = folder_ ? *folder_
                    : options_.folder.empty() ? applicationSupportDirectory() / "content_cache"
                                              : options_.folder;
  return folder / (cacheFileStem(key) + ".json");
}

std::uint64_t PersistentCacheService::generationOf(const std::string& key) const {
  auto it = generations_.find(key);
  return it == generations_.end() ? 0 : it->second;
}

void PersistentCacheService::invalidateWhere(const std::function<bool(const std::string&)>& predicate) {
  for (const auto& [key, write] : pending_) {
    if (predicate(key)) ++generations_[key];
  }
}

bool PersistentCacheService::isTooOld(const fs::path& file, Duration maxAge) const {
  auto timestamp = readCacheTimestamp(file);
  return timestamp && nowMs() - *timestamp > toMs(maxAge);
}

// ---- list writes ----

Task<void> PersistentCacheService::save(std::string key, std::shared_ptr<const CatalogueRows> rows) {
  std::uint64_t generation = generationOf(key);
  Task<void> previous = Task<void>::fromValue();
  if (auto it = pending_.find(key); it != pending_.end()) previous = it->second.task;
  Task<void> write = chainWrite(std::move(previous), key, std::move(rows), generation);
  std::uint64_t id = ++nextWriteId_;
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
  if (auto it = pending_.find(key); it != pending_.end() && it->second.id == id) pending_.erase(it);
  if (failure) std::rethrow_exception(failure);
}

Task<void> PersistentCacheService::writeListFile(std::string key, std::shared_ptr<const CatalogueRows> rows,
                                                 std::uint64_t generation) {
  co_await ensureDirectory();
  if (generationOf(key) != generation) co_return;

  const fs::path target = fileFor(key);
  fs::path temp = target;
  temp += ".tmp";
  const std::string build = appBuild();
  auto file = std::make_shared<OpenFile>();
  Task<void> inflight;  // at most one piece is being written while the next is encoded
  std::exception_ptr failure;
  try {
    fs::create_directories(temp.parent_path());
    file->fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file->fd < 0) throw fs::filesystem_error("open", temp, std::error_code(errno, std::generic_category()));

    std::string buffer;
    buffer.reserve(kPieceChars + 16384);
    appendCacheFileHead(buffer, nowMs(), kCacheSchemaVersion, build);
    buffer += '[';
    RowJsonWriter writer;
    const std::size_t count = rows ? rows->size() : 0;
    auto slice = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < count; ++i) {
      // Pacing is about the real loop, whatever clock the cache tells time with.
      if (std::chrono::steady_clock::now() - slice > kPaceSlice) {
        co_await delay(kPaceWait, systemClock());
        slice = std::chrono::steady_clock::now();
      }
      if (i) buffer += ',';
      writer.appendRow(buffer, (*rows)[i]);
      if (buffer.size() > kPieceChars) {
        Task<void> previous = std::exchange(inflight, Task<void>());
        if (previous.valid()) co_await std::move(previous);
        inflight = runInBackground(writePiece, file, std::move(buffer));
        buffer = std::string();
        buffer.reserve(kPieceChars + 16384);
      }
    }
    buffer += "]}";
    Task<void> previous = std::exchange(inflight, Task<void>());
    if (previous.valid()) co_await std::move(previous);
    co_await runInBackground(writePiece, file, std::move(buffer));
    int fd = std::exchange(file->fd, -1);
    if (::close(fd) != 0) throw fs::filesystem_error("close", temp, std::error_code(errno, std::generic_category()));

    if (generationOf(key) != generation) {
      co_await runInBackground(removeQuietly, temp);
      co_return;
    }
    // Checked and renamed in one main-loop turn, so a deletion cannot slip in between.
    fs::rename(temp, target);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;

  Logger::error("Erro ao salvar " + key, "PersistentCacheService.save", LoggedError(failure));
  if (inflight.valid()) {
    try {
      co_await inflight;
    } catch (...) {
    }
  }
  file.reset();
  co_await runInBackground(removeQuietly, temp);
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
      detach(runInBackground(removeQuietly, file), "PersistentCacheService.load");
      co_return nullptr;
    }
    if (nowMs() - requiredTimestamp(*contents) > toMs(kListCacheMaxAge)) co_return nullptr;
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
      detach(runInBackground(removeQuietly, file), "PersistentCacheService.loadMap");
      co_return std::nullopt;
    }
    if (nowMs() - requiredTimestamp(*contents) > toMs(maxAge)) co_return std::nullopt;
    if (contents->data != CacheFileContents::Data::map) co_return std::nullopt;
    co_return std::move(contents->map);
  } catch (...) {
    Logger::error("Erro ao carregar mapa " + key, "PersistentCacheService.loadMap",
                  LoggedError(std::current_exception()));
  }
  co_return std::nullopt;
}

Task<bool> PersistentCacheService::isFresh(std::string key, Duration maxAge) {
  co_await ensureDirectory();
  try {
    const fs::path file = fileFor(key);
    std::error_code ec;
    if (!fs::exists(file, ec)) co_return false;
    auto timestamp = readCacheTimestamp(file);
    if (!timestamp) co_return false;
    co_return nowMs() - *timestamp <= toMs(maxAge);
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
  request.appBuild = appBuild();
  request.data = std::move(map);
  try {
    co_await runInBackground(writeMapCacheFile, std::move(request));
  } catch (...) {
    Logger::error("Erro ao salvar mapa " + key, "PersistentCacheService.saveMap",
                  LoggedError(std::current_exception()));
  }
}

// ---- deletions ----

Task<void> PersistentCacheService::clearAll() {
  const fs::path folder = co_await ensureDirectory();
  auto everything = [](const std::string&) { return true; };
  invalidateWhere(everything);
  try {
    std::error_code ec;
    if (fs::exists(folder, ec)) {
      // Swapped for an empty folder at once; the old content goes away on a worker, so writes
      // started after this call never land in a folder that is being deleted.
      static std::atomic<unsigned> counter{0};
      fs::path discarded = folder;
      discarded += ".discard-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
      fs::rename(folder, discarded);
      fs::create_directories(folder);
      co_await runInBackground(removeTree, discarded);
    }
  } catch (...) {
    Logger::error("Erro ao limpar todo o cache", "PersistentCacheService.clearAll",
                  LoggedError(std::current_exception()));
  }
}

Task<void> PersistentCacheService::deleteMatching(std::function<bool(const std::string&)> predicate,
                                                  std::string message, std::string context) {
  const fs::path folder = co_await ensureDirectory();
  invalidateWhere(predicate);
  try {
    co_await runInBackground(deleteFilesMatching, folder, predicate);
  } catch (...) {
    Logger::error(message, context, LoggedError(std::current_exception()));
  }
}

Task<void> PersistentCacheService::clearAccountCache(std::string accountId) {
  auto matches = [accountId](const std::string& key) { return isAccountCacheKey(key, accountId); };
  return deleteMatching(matches, "Erro ao limpar cache da conta", "PersistentCacheService.clearAccountCache");
}

Task<void> PersistentCacheService::limparDerivadosDaConta(std::string accountId, bool movies, bool series) {
  if (!movies && !series) return Task<void>::fromValue();
  auto matches = [accountId, movies, series](const std::string& key) {
    return isDerivedCatalogueKey(key, accountId, movies, series);
  };
  return deleteMatching(matches, "Erro ao limpar derivados do catálogo",
                        "PersistentCacheService.limparDerivadosDaConta");
}

}  // namespace narvo::core
