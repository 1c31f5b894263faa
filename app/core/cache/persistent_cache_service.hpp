#pragma once
// Decoded server data kept on disk between runs: one JSON file per key in "content_cache" under
// the application support folder (format: cache_file.hpp; file names: cache_keys.hpp).
//
// Files go through ReplacementFile (a private temporary file of their own, 0600, flushed, then
// renamed into place) in a 0700 folder. Lists (catalogue rows, immutable and shared) are encoded
// in pieces on the CPU pool while the piece before is written on the I/O pool; writes of one
// key run one after the other, and a deletion cancels the writes of matching keys that are
// still queued or streaming. Maps are encoded and written on the I/O pool. Reads decode on the
// CPU pool.
//
// Threads: main thread only. Every operation returns a task; none of them fails except through
// ensureDirectory (folder not creatable), whose failure is passed on unlogged. Other failures
// are logged through Logger::error and answered with nothing, false or none.
//
// Lifetime: instance() lives until exit. An instance made by hand (tests, tools) must outlive
// every task it returned.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

namespace test {
struct PersistentCacheServiceTestAccess;
}

inline constexpr std::chrono::hours kListCacheMaxAge{24};
inline constexpr std::chrono::hours kMapCacheDefaultMaxAge{24 * 7};
inline constexpr std::chrono::hours kFreshDefaultMaxAge{24};

// The running package's build label for "appBuild": its build number (applicationInfo()),
// fixed when the program is built.
std::string packageBuildLabel();

struct PersistentCacheOptions {
  // The cache folder; "<application support>/content_cache" when empty.
  std::filesystem::path folder;
  // Present time for timestamps and ages, and the pacing waits; defaultClock() when null.
  Clock* clock = nullptr;
  // The build label; packageBuildLabel() when empty. Read once per instance.
  std::function<std::string()> buildLabel;
};

class PersistentCacheService {
 public:
  static PersistentCacheService& instance();
  explicit PersistentCacheService(PersistentCacheOptions options = {});
  PersistentCacheService(const PersistentCacheService&) = delete;
  PersistentCacheService& operator=(const PersistentCacheService&) = delete;

  // Resolves the folder on the first call and creates it with its parents, then removes the
  // temporary files a crash left there (on the I/O pool, not awaited). A folder that could not
  // be created is not tried again (list writes create it themselves).
  Task<std::filesystem::path> ensureDirectory();
  // "<folder>/<stem>.json". Needs the folder: valid once ensureDirectory was called.
  std::filesystem::path fileFor(const std::string& key) const;

  // Queues the write of key's list file behind the key's earlier writes. The rows are shared,
  // not copied: they are immutable. Completes when this write was done or skipped (superseded
  // by a deletion); a failed write is logged ("Erro ao salvar <key>") and leaves the previous
  // file in place.
  Task<void> save(std::string key, std::shared_ptr<const CatalogueRows> rows);
  // The list under key when it is at most 24 h old, else nullptr. A file of an unknown schema
  // version is deleted. Failures are logged ("Erro ao carregar <key>") and give nullptr.
  Task<std::shared_ptr<const CatalogueRows>> load(std::string key);

  // Writes key's map file on a worker (not queued with list writes). Failures are logged
  // ("Erro ao salvar mapa <key>").
  Task<void> saveMap(std::string key, engine::EncodableMap map);
  // The map under key when the file is at most maxAge old and its "data" is an object, else
  // nullopt. Failures are logged ("Erro ao carregar mapa <key>").
  Task<std::optional<engine::EncodableMap>> loadMap(std::string key, Duration maxAge = kMapCacheDefaultMaxAge);
  // True when key's file exists and the timestamp in its head is at most maxAge old.
  Task<bool> isFresh(std::string key, Duration maxAge = kFreshDefaultMaxAge);

  // Deletes every file (the folder is recreated empty) and cancels every pending list write.
  Task<void> clearAll();
  // Deletes the account's lists, playlist links and category lists (isAccountCacheKey) and
  // cancels their pending writes.
  Task<void> clearAccountCache(std::string accountId);
  // Deletes the account's category lists and details of the chosen kinds
  // (isDerivedCatalogueKey) and cancels their pending writes. Neither flag: nothing.
  Task<void> limparDerivadosDaConta(std::string accountId, bool movies, bool series);

  // Raises the generation of every key with a pending write that satisfies predicate: its
  // queued writes write nothing and a write already streaming drops its temporary file.
  void invalidateWhere(const std::function<bool(const std::string&)>& predicate);

  // The build label, read once.
  const std::string& appBuild();

 private:
  friend struct test::PersistentCacheServiceTestAccess;

  struct PendingWrite {
    std::uint64_t id;
    Task<void> task;
  };

  Clock& clock() const;
  std::int64_t nowMs() const;
  std::uint64_t generationOf(const std::string& key) const;
  bool isTooOld(const std::filesystem::path& file, Duration maxAge) const;
  Task<std::optional<CacheFileContents>> readCacheFile(std::filesystem::path file, CacheDataKind kind);
  Task<void> chainWrite(Task<void> previous, std::string key, std::shared_ptr<const CatalogueRows> rows,
                        std::uint64_t generation);
  Task<void> settleWrite(std::string key, std::uint64_t id, Task<void> write);
  Task<void> writeListFile(std::string key, std::shared_ptr<const CatalogueRows> rows, std::uint64_t generation);
  Task<void> deleteMatching(std::function<bool(const std::string&)> predicate, std::string message,
                            std::string context);

  PersistentCacheOptions options_;
  std::optional<std::filesystem::path> folder_;
  std::optional<std::string> buildLabel_;
  std::map<std::string, PendingWrite> pending_;
  std::map<std::string, std::uint64_t> generations_;
  std::uint64_t nextWriteId_ = 0;
};

}  // namespace narvo::core
