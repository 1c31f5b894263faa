/*
 * Mirrors the catalogue rows of each account in a SQLite file. Opening creates or upgrades the
 * schema, replace rewrites one account's list of one kind in a single transaction, and the
 * deletions remove an account or everything. The coroutines only direct the work: SQLite runs on
 * the I/O worker and rows are turned into columns on a CPU worker. Writers queue through Turn, so
 * one at a time uses the connection, and init must have succeeded before them. A file found
 * damaged is set aside and replaced by a fresh one, once per run.
 */
#include "app/catalogue_data/content_database.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "app/catalogue/search_text.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/cache/row_json_writer.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/sources/m3u_functions.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/safe_file.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/storage/sqlite_error.hpp"
#include "app/core/storage/sqlite_transaction.hpp"

namespace narvo::catalogue_data {

using core::CatalogueRows;
using core::FieldKind;
using core::FieldValue;
using core::SqliteDb;
using core::SqliteStmt;
using core::Task;

namespace {

// Field names interned once, so that reading a row does not look up each name again. The static in
// contentKeys() is initialised under the language's thread-safe rule, which matters because
// workers call it too.
struct ContentKeys {
  core::RowKey streamId = core::internRowKey("stream_id");
  core::RowKey seriesId = core::internRowKey("series_id");
  core::RowKey cover = core::internRowKey("cover");
  core::RowKey streamIcon = core::internRowKey("stream_icon");
  core::RowKey categoryId = core::internRowKey("category_id");
  core::RowKey categoryName = core::internRowKey("category_name");
  core::RowKey name = core::internRowKey("name");
  core::RowKey title = core::internRowKey("title");
  core::RowKey rating = core::internRowKey("rating");
  core::RowKey added = core::internRowKey("added");
};
const ContentKeys& contentKeys() {
  static const ContentKeys keys;
  return keys;
}

// A value's text form; none for absent and null.
std::optional<std::string> textFormOf(const FieldValue& value) {
  switch (value.kind()) {
    case FieldKind::absent:
    case FieldKind::null:
      return std::nullopt;
    case FieldKind::boolean:
      return *value.asBool() ? "true" : "false";
    case FieldKind::integer:
      return std::to_string(*value.asInt());
    case FieldKind::real: {
      std::string out;
      // JSON has no spelling for NaN and the infinities, so these are written by name instead of
      // going through the JSON writer.
      double d = *value.asDouble();
      if (std::isfinite(d)) core::appendJsonDouble(out, d);
      else out = std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity");
      return out;
    }
    case FieldKind::text:
      return std::string(*value.asText());
    case FieldKind::json:
      return std::string(value.json());
  }
  return std::nullopt;
}

// The second key is read only when the first is absent or null. An empty text counts as found and
// ends the search.
std::optional<std::string> firstTextOf(const CatalogueRows::Row& row, core::RowKey first, core::RowKey second) {
  if (auto text = textFormOf(row.get(first))) return text;
  return textFormOf(row.get(second));
}

std::string_view trimmed(std::string_view text) {
  const char* spaces = " \t\n\r\f\v";
  std::size_t begin = text.find_first_not_of(spaces);
  // Blank text returns here; substr with npos as its start would throw.
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(spaces) - begin + 1);
}

// Accepts a number only if it fills the whole text: " +7.5 " gives 7.5, while "7,5" and "7.5/10"
// give none. The plus sign is removed by hand because from_chars refuses it, and the finite check
// drops texts such as "inf".
std::optional<double> parseReal(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Follows the same rules for whole numbers: "12.5" stops at the point and gives none, and so does
// a value too large for 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A file made 0600 before SQLite opens it: its -wal and -shm files take the same mode.
void createPrivateFile(const std::filesystem::path& file) {
  // O_NOFOLLOW makes the call fail when the name is a symbolic link. A file that already exists
  // keeps its contents and mode, and SQLite takes an empty one as a new database.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "Falha ao criar " + file.string());
  ::close(fd);
}

void queryIgnoringFailure(SqliteDb& db, const char* sql) {
  try {
    SqliteStmt stmt = db.prepare(sql);
    while (stmt.step()) {
    }
  } catch (const core::SqliteError&) {
    // The database then works in SQLite's default mode.
  }
}

void execute(SqliteDb& db, const char* sql) { db.exec(sql); }

// One list rewrite, handed from batch to batch on the database worker.
struct ReplaceJob {
  std::shared_ptr<SqliteDb> db;
  std::shared_ptr<const CatalogueRows> rows;
  std::string accountId;
  std::string kind;
  // Prepared with the first slice and reused by the later ones. It has to be gone before the
  // transaction ends and before the connection is closed.
  std::optional<SqliteStmt> insert;
  std::int64_t inserted = 0;
};

// Deletes the old list inside the transaction that will take the new one, so a rollback brings the
// old list back. A failure here rolls back on the spot, because replace() undoes only a
// transaction whose beginning it saw succeed.
void beginReplace(std::shared_ptr<ReplaceJob> job) {
  job->db->exec("BEGIN");
  try {
    SqliteStmt remove = job->db->prepare("DELETE FROM content WHERE account_id = ? AND kind = ?");
    remove.bind(1, std::string_view(job->accountId)).bind(2, std::string_view(job->kind));
    remove.step();
  } catch (...) {
    queryIgnoringFailure(*job->db, "ROLLBACK");
    throw;
  }
}

// The columns of one row as it is written.
struct ContentRowValues {
  std::string id, name, normalized, compact, raw;
  std::optional<std::string> categoryId, categoryName, poster;
  std::optional<double> rating;
  std::optional<std::int64_t> addedAt;
};
using ContentSlice = std::vector<ContentRowValues>;

// The columns of rows [from, to), rows without an id or a name left out. CPU worker: made
// while the slice before is written, so that the write of a slice is only SQLite's work.
ContentSlice contentSliceOf(std::shared_ptr<const CatalogueRows> rows, std::string kind, std::size_t from,
                            std::size_t to) {
  const ContentKeys& k = contentKeys();
  core::RowJsonWriter writer;
  ContentSlice slice;
  // An upper bound: rows that are left out make the slice shorter than the range.
  slice.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) {
    CatalogueRows::Row row = (*rows)[i];
    std::string id = streamIdOf(row, kind);
    if (id.empty()) continue;
    std::optional<std::string> name = firstTextOf(row, k.name, k.title);
    if (!name || name->empty()) continue;
    // The entry is added only after both checks, so a skipped row leaves no half-filled one
    // behind.
    ContentRowValues& v = slice.emplace_back();
    v.id = std::move(id);
    v.name = std::move(*name);
    // The order counts: the folded form is made from the name already moved into v, and the
    // compact form from the folded one.
    sources::appendFoldedKey(v.normalized, v.name);
    v.compact = catalogue::compactName(v.normalized);
    v.categoryId = textFormOf(row.get(k.categoryId));
    v.categoryName = textFormOf(row.get(k.categoryName));
    v.poster = posterUrlOf(row, kind);
    v.rating = ratingOf(row);
    v.addedAt = addedAtOf(row);
    writer.appendRow(v.raw, row);
  }
  return slice;
}

// One slice made by contentSliceOf into the transaction. I/O worker.
void insertContentRows(std::shared_ptr<ReplaceJob> job, std::shared_ptr<const ContentSlice> slice) {
  // Reached with the transaction open. Should two rows collide on a unique key, the later one
  // replaces the earlier, and inserted counts both.
  if (!job->insert) {
    job->insert = job->db->prepare(
        "INSERT OR REPLACE INTO content (account_id, kind, stream_id, category_id, category_name, name, "
        "name_normalized, name_compact, poster_url, rating, added_at, raw) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
  }
  SqliteStmt& insert = *job->insert;
  // Keeps a missing text apart from an empty one. The views point into the slice, which stays
  // alive throughout the loop.
  auto optionalView = [](const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  for (const ContentRowValues& v : *slice) {
    insert.bind(1, std::string_view(job->accountId))
        .bind(2, std::string_view(job->kind))
        .bind(3, std::string_view(v.id))
        .bind(4, optionalView(v.categoryId))
        .bind(5, optionalView(v.categoryName))
        .bind(6, std::string_view(v.name))
        .bind(7, std::string_view(v.normalized))
        .bind(8, std::string_view(v.compact))
        .bind(9, optionalView(v.poster))
        .bind(10, v.rating)
        .bind(11, v.addedAt)
        .bind(12, std::string_view(v.raw));
    insert.step();
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    insert.reset();
    ++job->inserted;
  }
}

// Resetting the optional destroys the statement, unlike the reset between rows, which only rewinds
// it.
std::int64_t commitReplace(std::shared_ptr<ReplaceJob> job) {
  job->insert.reset();
  job->db->exec("COMMIT");
  return job->inserted;
}

// A failed rollback is ignored, so that replace() can report the error that led to it.
void rollBackReplace(std::shared_ptr<ReplaceJob> job) {
  job->insert.reset();
  queryIgnoringFailure(*job->db, "ROLLBACK");
}

// A single DELETE is a transaction of its own in SQLite: it happens whole or not at all.
void deleteAccountRows(std::shared_ptr<SqliteDb> db, std::string accountId) {
  SqliteStmt remove = db->prepare("DELETE FROM content WHERE account_id = ?");
  remove.bind(1, std::string_view(accountId));
  remove.step();
}

// The write-ahead log keeps its largest size until a truncating checkpoint.
void deleteEveryRow(std::shared_ptr<SqliteDb> db) {
  db->exec("DELETE FROM content");
  // The rows are gone by now, so a checkpoint that fails does not turn the wipe into an error.
  queryIgnoringFailure(*db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

// The stamp has 16 characters, well within the buffer. gmtime_r writes into the local tm, so no
// static buffer is shared with other threads.
std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

// Closes the damaged file's connection, moves the file (and its write-ahead log) to
// "<file>.corrupt-<UTC time>" and opens a fresh one.
RebuiltContentDatabase setAsideAndRecreate(std::shared_ptr<SqliteDb> damaged, std::filesystem::path file) {
  namespace fs = std::filesystem;
  // Closed now, whoever still holds the pointer: a connection closed after the rename would
  // remove the fresh file's write-ahead log by its name.
  if (damaged) *damaged = SqliteDb();
  const std::string base = file.string() + ".corrupt-" + utcStamp();
  fs::path aside;
  // Tries the plain name first and then the endings "-2" to "-99". A taken name gives EEXIST and
  // moves on to the next; another error ends the attempt.
  for (int n = 1; n < 100 && aside.empty(); ++n) {
    fs::path candidate = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
    // Never over an earlier copy.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) aside = candidate;
    else if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), "Falha ao guardar " + file.string());
  }
  if (aside.empty()) throw std::system_error(EEXIST, std::generic_category(), "Falha ao guardar " + file.string());
  std::error_code ignored;
  // The write-ahead log goes along because it can hold commits that the main file lacks. The files
  // may well not exist, so errors are ignored; those left at the old names would otherwise meet
  // the fresh database.
  fs::rename(file.string() + "-wal", aside.string() + "-wal", ignored);
  fs::remove(file.string() + "-shm", ignored);
  fs::remove(file.string() + "-journal", ignored);
  core::syncFolder(file.parent_path());
  // The old name is free now, so this open creates an empty file and builds the schema in it.
  return RebuiltContentDatabase{openContentDatabase(file), aside};
}

}  // namespace

// Needs a non-null error, as rethrowing a null one is undefined; the callers here check first.
bool isDamagedDatabaseError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const core::SqliteError& e) {
    // Extended SQLite codes keep the primary code in the low byte: 267 & 0xff is 11,
    // SQLITE_CORRUPT.
    const int primary = e.code() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  } catch (...) {
    return false;
  }
}

// The key that fits the kind comes first and the other one is the fallback. A numeric id becomes
// text, 42 as "42"; an empty result makes contentSliceOf skip the row.
std::string streamIdOf(const CatalogueRows::Row& row, std::string_view kind) {
  const ContentKeys& k = contentKeys();
  const bool series = kind == "series";
  return firstTextOf(row, series ? k.seriesId : k.streamId, series ? k.streamId : k.seriesId).value_or("");
}

std::optional<std::string> posterUrlOf(const CatalogueRows::Row& row, std::string_view kind) {
  const ContentKeys& k = contentKeys();
  const bool series = kind == "series";
  std::optional<std::string> url = firstTextOf(row, series ? k.cover : k.streamIcon, series ? k.streamIcon : k.cover);
  // An empty address is stored as no poster. It does not lead to the second key, because
  // firstTextOf already counted it as found.
  if (url && url->empty()) return std::nullopt;
  return url;
}

// Takes a number or a text that is one, so 8.5 and "8.5" give the same rating; what cannot be read
// gives none.
std::optional<double> ratingOf(const CatalogueRows::Row& row) {
  FieldValue value = row.get(contentKeys().rating);
  if (value.isAbsent() || value.isNull()) return std::nullopt;
  if (auto number = value.asDouble()) return std::isfinite(*number) ? number : std::nullopt;
  std::optional<std::string> text = textFormOf(value);
  return text ? parseReal(*text) : std::nullopt;
}

std::optional<std::int64_t> addedAtOf(const CatalogueRows::Row& row) {
  FieldValue value = row.get(contentKeys().added);
  if (value.isAbsent() || value.isNull()) return std::nullopt;
  if (auto integer = value.asInt()) return integer;
  if (value.kind() == FieldKind::real) {
    double d = *value.asDouble();
    // The limit lies just under the largest 64-bit integer, about 9.22e18; casting a double beyond
    // that range is undefined.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    // A real loses its fraction, so 1700.9 becomes 1700, whereas the text "1700.9" fails in
    // parseInteger and gives none.
    return static_cast<std::int64_t>(std::trunc(d));
  }
  std::optional<std::string> text = textFormOf(value);
  return text ? parseInteger(*text) : std::nullopt;
}

// Folds with the same function as contentSliceOf, so backfilled rows and newly written ones
// compare alike.
std::string normalizedContentName(std::string_view name) {
  std::string out;
  sources::appendFoldedKey(out, name);
  return out;
}

// Runs before a transaction is open, because SQLite neither switches to WAL nor changes
// foreign_keys inside one. The first two settings may fail; an error from the third reaches the
// caller.
void configureContentDatabase(SqliteDb& db) {
  queryIgnoringFailure(db, "PRAGMA journal_mode=WAL");
  queryIgnoringFailure(db, "PRAGMA synchronous=NORMAL");
  db.exec("PRAGMA foreign_keys=ON");
}

void createContentSchema(SqliteDb& db) {
  db.exec(kCreateContentTable);
  for (const char* index : kContentIndexes) db.exec(index);
}

// The steps build on each other: version 1 gets both columns, version 2 only name_compact. The
// backfill comes last because it reads and writes both.
void upgradeContentSchema(SqliteDb& db, std::int64_t oldVersion) {
  if (oldVersion < 2) {
    execute(db, "ALTER TABLE content ADD COLUMN name_normalized TEXT COLLATE NOCASE");
    execute(db, "CREATE INDEX IF NOT EXISTS idx_content_kind_name_norm ON content(account_id, kind, name_normalized)");
  }
  if (oldVersion < 3) execute(db, "ALTER TABLE content ADD COLUMN name_compact TEXT");
  backfillNormalizedNames(db);
}

// Walks the table by id in pages. With 1,200 rows to fill the pages hold 500, 500 and 200, and the
// short one ends the loop. Rows already filled are not selected, so an interrupted run picks up
// where it stopped.
void backfillNormalizedNames(SqliteDb& db) {
  SqliteStmt page = db.prepare(
      "SELECT id, name FROM content WHERE id > ? AND (name_normalized IS NULL OR name_compact IS NULL) "
      "ORDER BY id LIMIT 500");
  SqliteStmt update = db.prepare("UPDATE content SET name_normalized = ?, name_compact = ? WHERE id = ?");
  std::int64_t lastId = 0;
  std::vector<std::pair<std::int64_t, std::string>> rows;
  rows.reserve(kBackfillPage);
  for (;;) {
    rows.clear();
    page.bind(1, lastId);
    while (page.step()) rows.emplace_back(page.columnInt(0), std::string(page.columnText(1)));
    // The whole page is in memory and its query ended before the updates start, so no read stays
    // open on the table while it is being changed.
    page.reset();
    if (rows.empty()) return;
    // The next page starts after this id, so the loop moves forward whatever the updates do.
    lastId = rows.back().first;
    // Inside the open's transaction these updates join it; alone they get one of their own.
    const bool own = !db.inTransaction();
    if (own) db.exec("BEGIN");
    try {
      for (const auto& [id, name] : rows) {
        std::string normalized = normalizedContentName(name);
        std::string compact = catalogue::compactName(normalized);
        update.bind(1, std::string_view(normalized)).bind(2, std::string_view(compact)).bind(3, id);
        update.step();
        update.reset();
      }
      if (own) db.exec("COMMIT");
    } catch (...) {
      // A transaction opened by the caller is left for the caller to undo.
      if (own) queryIgnoringFailure(db, "ROLLBACK");
      throw;
    }
    if (rows.size() < kBackfillPage) return;
  }
}

// The file is created with its private mode before SQLite touches it and configured before the
// transaction starts.
std::shared_ptr<SqliteDb> openContentDatabase(const std::filesystem::path& file) {
  core::ensureOwnPrivateFolder(file.parent_path());
  createPrivateFile(file);
  auto db = std::make_shared<SqliteDb>(SqliteDb::open(file));
  configureContentDatabase(*db);
  const std::int64_t version = db->queryInt("PRAGMA user_version").value_or(0);
  // A file of a newer schema version is also used as it is; there is no downgrade.
  if (version >= kContentSchemaVersion) return db;
  core::SqliteTransaction transaction(*db);
  // SQLite reports user_version 0 for a new file. The number is written in the same transaction as
  // the schema, so an open cut short leaves the old version and the next one repeats the work.
  if (version == 0) createContentSchema(*db);
  else upgradeContentSchema(*db, version);
  db->exec("PRAGMA user_version = " + std::to_string(kContentSchemaVersion));
  transaction.commit();
  return db;
}

// ---- the instance -------------------------------------------------------------------------

// Holds the database for one operation; the next one starts when it is dropped.
class ContentDatabase::Turn {
 public:
  Turn() = default;
  Turn(Turn&&) = default;
  // Runs however the operation's coroutine ends, by return or by exception, so a failed write
  // cannot hold up those behind it.
  ~Turn() { done_.complete(); }
  core::Completer<void>& completer() { return done_; }

 private:
  core::Completer<void> done_;
};

ContentDatabase& ContentDatabase::instance() {
  static ContentDatabase* database = new ContentDatabase();  // lives until exit
  return *database;
}

ContentDatabase::ContentDatabase(ContentDatabaseOptions options) : options_(std::move(options)) {
  file_ = !options_.file.empty() ? options_.file : core::databasesFolder() / kContentDatabaseFile;
}

core::Clock& ContentDatabase::clock() const { return options_.clock ? *options_.clock : core::defaultClock(); }

// The returned reference is to the member, which a rebuild replaces; operations copy the pointer
// before they hand it to a worker.
const std::shared_ptr<SqliteDb>& ContentDatabase::db() const {
  if (!db_) throw DatabaseStateError(kContentDatabaseNotOpen);
  return db_;
}

// Calls that arrive during an open share its task. The task is copied before the wait because
// openOnce clears pending_ when it ends.
Task<void> ContentDatabase::init() {
  if (db_) co_return;
  if (!pending_) pending_ = openOnce();
  Task<void> open = *pending_;
  co_await open;
}

Task<void> ContentDatabase::openOnce() {
  // The folder may have been set after this instance was made (the start-up prepares it).
  if (options_.file.empty()) file_ = core::databasesFolder() / kContentDatabaseFile;
  std::exception_ptr error;
  try {
    db_ = co_await core::runBlockingIo(openContentDatabase, file_);
  } catch (...) {
    // The error is carried out of the handler because co_await is not allowed inside a catch
    // block.
    error = std::current_exception();
  }
  // There is no connection to close, as the open itself failed. A null result from rebuild clears
  // the error.
  if (error && isDamagedDatabaseError(error)) error = co_await rebuild(nullptr, error);
  // Cleared on failure too, so a later init() can try again.
  pending_.reset();
  if (error) std::rethrow_exception(error);
}

// Returns the problem instead of throwing it; null means that db_ holds the fresh file.
Task<std::exception_ptr> ContentDatabase::rebuild(std::shared_ptr<SqliteDb> damaged, std::exception_ptr problem) {
  // Once a run: a fresh file that is damaged again is not worth a loop.
  if (rebuilt_) co_return problem;
  rebuilt_ = true;
  // While the file is being replaced, db() throws for newcomers rather than giving them the
  // damaged connection.
  db_.reset();
  try {
    RebuiltContentDatabase fresh = co_await core::runBlockingIo(setAsideAndRecreate, std::move(damaged), file_);
    db_ = std::move(fresh.db);
    core::Logger::warning("Banco de conteúdo danificado guardado em " + fresh.keptAside.string() +
                              "; um novo foi criado e a próxima carga o preenche",
                          "ContentDatabase.init", core::LoggedError(problem));
    co_return nullptr;
  } catch (...) {
    co_return std::current_exception();
  }
}

Task<void> ContentDatabase::waitForTurn(Task<void> before) {
  try {
    co_await before;
  } catch (...) {
    // The operation before failed on its own; this one runs anyway.
  }
}

Task<std::int64_t> ContentDatabase::replace(std::string accountId, std::shared_ptr<const CatalogueRows> rows,
                                            std::string kind) {
  // An empty list deletes nothing: the stored rows stay.
  if (!rows || rows->empty()) co_return 0;
  db();  // the state error comes before the turn
  Turn turn;
  // Puts this operation's task at the end of the queue and takes the one that was there, with no
  // suspension between the two, so the operations run in the order of their calls.
  Task<void> before = std::exchange(queue_, turn.completer().task());
  co_await waitForTurn(std::move(before));

  // At most two passes, the second only after a rebuild. The rows are kept outside the job so that
  // it can start again from the first one.
  for (bool retried = false;; retried = true) {
    auto job = std::make_shared<ReplaceJob>();
    job->db = db();  // an operation before may have rebuilt the file
    job->rows = rows;
    job->accountId = accountId;
    job->kind = kind;
    std::exception_ptr error;
    std::int64_t inserted = 0;
    bool begun = false;
    try {
      co_await core::runBlockingIo(beginReplace, job);
      begun = true;
      const std::size_t total = job->rows->size();
      // Each slice's columns are made on a CPU worker while the slice before is written.
      auto sliceOf = [&](std::size_t from) {
        return core::runInBackground(contentSliceOf, rows, kind, from, std::min(total, from + kContentInsertBatch));
      };
      Task<ContentSlice> next = sliceOf(0);
      for (std::size_t from = 0; from < total; from += kContentInsertBatch) {
        const std::size_t to = std::min(total, from + kContentInsertBatch);
        // Waits for the slice, starts on the one after it, then writes. At most one slice is ready
        // ahead of the writer, which bounds the memory used. With 2,500 rows and a batch of 1,000
        // the ranges would be 0 to 1,000, 1,000 to 2,000 and 2,000 to 2,500.
        auto slice = std::make_shared<const ContentSlice>(co_await std::move(next));
        if (to < total) next = sliceOf(to);
        co_await core::runBlockingIo(insertContentRows, job, std::move(slice));
        // No pause follows the last slice. The transaction stays open during the others.
        if (to < total && options_.batchPause.count() > 0) co_await core::delay(options_.batchPause, clock());
      }
      inserted = co_await core::runBlockingIo(commitReplace, job);
    } catch (...) {
      error = std::current_exception();
    }
    if (!error) co_return inserted;
    // Needed after a failed insert or commit; a failed beginReplace has already rolled back its
    // own transaction.
    if (begun) co_await core::runBlockingIo(rollBackReplace, job);
    // A damaged file is set aside and the list written into the fresh one.
    if (retried || !isDamagedDatabaseError(error)) std::rethrow_exception(error);
    // Taken out of the job so that rebuild can close this very connection before the file is
    // renamed.
    std::shared_ptr<SqliteDb> damaged = std::move(job->db);
    job.reset();
    std::exception_ptr failed = co_await rebuild(std::move(damaged), error);
    if (failed) std::rethrow_exception(failed);
  }
}

// Checks for an open database, then queues like replace(), so a rewrite called earlier finishes
// before its rows are deleted.
Task<void> ContentDatabase::deleteAccount(std::string accountId) {
  db();
  Turn turn;
  Task<void> before = std::exchange(queue_, turn.completer().task());
  co_await waitForTurn(std::move(before));
  // Holds its own copy of the id, as it runs on a worker.
  std::function<void(std::shared_ptr<SqliteDb>)> removal = [accountId](std::shared_ptr<SqliteDb> connection) {
    deleteAccountRows(std::move(connection), accountId);
  };
  co_await deleteOrRebuild(std::move(removal));
}

Task<void> ContentDatabase::wipe() {
  db();
  Turn turn;
  Task<void> before = std::exchange(queue_, turn.completer().task());
  co_await waitForTurn(std::move(before));
  std::function<void(std::shared_ptr<SqliteDb>)> removal = [](std::shared_ptr<SqliteDb> connection) {
    deleteEveryRow(std::move(connection));
  };
  co_await deleteOrRebuild(std::move(removal));
}

// Expects the caller to hold the turn, and reads the connection only now because an earlier
// operation may have replaced it.
Task<void> ContentDatabase::deleteOrRebuild(std::function<void(std::shared_ptr<SqliteDb>)> removal) {
  std::shared_ptr<SqliteDb> connection = db();
  std::exception_ptr error;
  try {
    co_await core::runBlockingIo(removal, connection);
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return;
  // The fresh file that replaces a damaged one holds no rows: the deletion is done.
  if (!isDamagedDatabaseError(error)) std::rethrow_exception(error);
  std::exception_ptr failed = co_await rebuild(std::move(connection), error);
  if (failed) std::rethrow_exception(failed);
}

}  // namespace narvo::catalogue_data
