#pragma once
// ContentDatabase: the SQLite mirror of the catalogue lists (live channels, movies, series) of
// every server account, in "narvo_content.db" in the databases folder. The start-up preload and
// the full refresh write each list they load; removing an account deletes its rows; the local
// data wipe empties the table. Nothing reads the rows back but the schema upgrade's backfill.
//
// Threads: the public calls are made on the main loop and return tasks; every SQLite call runs
// on the I/O pool. One connection for the process, used by one job at a time: operations run
// one after the other in call order, and a list rewrite keeps its turn (and its transaction)
// across its batches. The rows handed to replace are shared and read on the worker, never
// copied.
//
// Lifetime: instance() lives until exit; it is opened once and never closed. An instance made
// by hand (tests, benchmarks) must outlive every task it returned.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/storage/sqlite_db.hpp"

namespace narvo::catalogue_data {

// Use before a successful init. Its text form is "Bad state: " + the message.
class DatabaseStateError : public core::Exception {
 public:
  using Exception::Exception;
  std::string toString() const override { return "Bad state: " + message(); }
};

namespace test {
struct ContentDatabaseTestAccess;
}

inline constexpr const char* kContentDatabaseFile = "narvo_content.db";
inline constexpr std::int64_t kContentSchemaVersion = 3;
inline constexpr std::size_t kContentInsertBatch = 400;
inline constexpr std::chrono::milliseconds kContentInsertPause{4};
inline constexpr std::size_t kBackfillPage = 500;
inline constexpr const char* kContentDatabaseNotOpen = "ContentDatabase.init() não foi chamado antes do uso";

// The table and its indexes, in the order they are created.
inline constexpr const char* kCreateContentTable =
    "CREATE TABLE content ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "account_id TEXT NOT NULL, "
    "kind TEXT NOT NULL, "
    "stream_id TEXT NOT NULL, "
    "category_id TEXT, "
    "category_name TEXT, "
    "name TEXT NOT NULL COLLATE NOCASE, "
    "name_normalized TEXT COLLATE NOCASE, "
    "name_compact TEXT, "
    "poster_url TEXT, "
    "rating REAL, "
    "added_at INTEGER, "
    "raw TEXT NOT NULL, "
    "UNIQUE(account_id, kind, stream_id) ON CONFLICT REPLACE)";
inline constexpr const char* kContentIndexes[] = {
    "CREATE INDEX idx_content_kind_cat ON content(account_id, kind, category_id)",
    "CREATE INDEX idx_content_kind_name ON content(account_id, kind, name COLLATE NOCASE)",
    "CREATE INDEX idx_content_kind_name_norm ON content(account_id, kind, name_normalized)",
    "CREATE INDEX idx_content_kind_added ON content(account_id, kind, added_at DESC)",
};

// Field rules of a row (any thread). The kind decides which key is read first: "series" reads
// "series_id" / "cover" first, every other kind "stream_id" / "stream_icon". A null counts as
// absent; the value is taken as text.
std::string streamIdOf(const core::CatalogueRows::Row& row, std::string_view kind);
std::optional<std::string> posterUrlOf(const core::CatalogueRows::Row& row, std::string_view kind);
// "rating": a number as itself, any other value's text read as a real number; else none.
std::optional<double> ratingOf(const core::CatalogueRows::Row& row);
// "added": an integer as itself, a real number's integer part, a text of an integer; else none.
std::optional<std::int64_t> addedAtOf(const core::CatalogueRows::Row& row);
// The two derived name columns: lower case with Latin accents folded, and its compact form.
std::string normalizedContentName(std::string_view name);

// The open callbacks, on the database worker (tests build old files and call them too).
void configureContentDatabase(core::SqliteDb& db);
void createContentSchema(core::SqliteDb& db);
void upgradeContentSchema(core::SqliteDb& db, std::int64_t oldVersion);
void backfillNormalizedNames(core::SqliteDb& db);
// Opens (creating it 0600 when missing, in a 0700 folder) and brings the file to the current
// version: configure, then create or upgrade inside one transaction that also sets the version.
std::shared_ptr<core::SqliteDb> openContentDatabase(const std::filesystem::path& file);

// True for the errors of a damaged file ("database disk image is malformed", "file is not a
// database").
bool isDamagedDatabaseError(std::exception_ptr error);

// A damaged file set aside and a fresh one opened in its place.
struct RebuiltContentDatabase {
  std::shared_ptr<core::SqliteDb> db;
  std::filesystem::path keptAside;  // "<file>.corrupt-<UTC time as 20240131T120501Z>"
};

struct ContentDatabaseOptions {
  std::filesystem::path file;  // <databasesFolder()>/narvo_content.db when empty
  core::Clock* clock = nullptr;  // the pause between batches; defaultClock() when null
  std::chrono::milliseconds batchPause = kContentInsertPause;
};

class ContentDatabase {
 public:
  static ContentDatabase& instance();
  explicit ContentDatabase(ContentDatabaseOptions options = {});
  ContentDatabase(const ContentDatabase&) = delete;
  ContentDatabase& operator=(const ContentDatabase&) = delete;

  // Opens the file once; later calls return at once and concurrent ones share the open. A
  // failed open fails every caller waiting on it; the next call tries again.
  //
  // The file is a copy of what the servers hold: once a run, a damaged file (met at the open or
  // by any operation) is kept aside under a dated name with one warning, and a fresh one is
  // created at the current schema; the operation that met it then runs on the fresh file.
  core::Task<void> init();
  // The open connection, for the database worker's jobs only. Throws DatabaseStateError
  // (kContentDatabaseNotOpen) before a successful init.
  const std::shared_ptr<core::SqliteDb>& db() const;

  // Rewrites the account's rows of that kind in one transaction: delete, then insert in
  // batches of 400 with a pause between them; returns the rows inserted. An empty list writes
  // nothing and keeps the old rows. A failure rolls back, keeping the old rows, and is passed on.
  core::Task<std::int64_t> replace(std::string accountId, std::shared_ptr<const core::CatalogueRows> rows,
                                   std::string kind);
  core::Task<void> deleteAccount(std::string accountId);
  // Deletes every row; the table and its indexes stay.
  core::Task<void> wipe();

  const std::filesystem::path& file() const { return file_; }

 private:
  friend struct test::ContentDatabaseTestAccess;

  class Turn;
  core::Task<void> openOnce();
  core::Task<void> waitForTurn(core::Task<void> before);
  // Sets the damaged file aside and opens a fresh one (nullptr), or gives the error to pass on.
  core::Task<std::exception_ptr> rebuild(std::shared_ptr<core::SqliteDb> damaged, std::exception_ptr problem);
  core::Task<void> deleteOrRebuild(std::function<void(std::shared_ptr<core::SqliteDb>)> removal);
  core::Clock& clock() const;

  ContentDatabaseOptions options_;
  std::filesystem::path file_;
  std::shared_ptr<core::SqliteDb> db_;
  std::optional<core::Task<void>> pending_;
  bool rebuilt_ = false;
  // Completes when the operation started last has finished.
  core::Task<void> queue_ = core::Task<void>::fromValue();
};

}  // namespace narvo::catalogue_data
