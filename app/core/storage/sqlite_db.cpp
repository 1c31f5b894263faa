/*
 * Wraps one SQLite connection: opening, running SQL, preparing statements and turning result codes
 * into SqliteError. exec() hands its failures to throwFailure directly, while prepare() and the
 * statements it returns get there through check(). On that path a full disk is told apart from
 * other failures and gets a single code and a text with the space left. A failed open() builds its
 * own error instead, with the path in the message. The databases folder is process-wide state kept
 * beside the class.
 */
#include "app/core/storage/sqlite_db.hpp"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <utility>

#include "app/core/errors/message_lookup.hpp"
#include "app/core/storage/sqlite_error.hpp"

namespace narvo::core {

namespace {
// The path is built on the first call, so code that runs during static initialisation can already
// use it.
std::filesystem::path& databasesSlot() {
  static std::filesystem::path folder;
  return folder;
}
// A write that met a full disk: SQLite says SQLITE_FULL, or, for some of its writes, a plain I/O
// error whose system error is ENOSPC (EDQUOT for a quota).
bool diskWasFull(sqlite3* db, int rc) {
  // The low byte is the primary code. An extended code such as SQLITE_IOERR_WRITE, 778, gives 778
  // & 0xff = 10, which is SQLITE_IOERR.
  if ((rc & 0xff) == SQLITE_FULL) return true;
  if (!db || (rc & 0xff) != SQLITE_IOERR) return false;
  const int system = sqlite3_system_errno(db);
  return system == ENOSPC || system == EDQUOT;
}

std::string freeMebibytesBeside(sqlite3* db) {
  // SQLite gives an empty name for an in-memory or temporary database; "0" is then reported, as
  // when statvfs fails.
  const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
  struct statvfs vfs {};
  if (!file || !*file) return "0";
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &vfs) != 0) return "0";
  // Widened before multiplying so the product is computed in 64 bits. The division below rounds
  // down: 5,000,000 bytes become "4".
  const unsigned long long bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
  return std::to_string(bytes / 1048576);
}

[[noreturn]] void throwFailure(sqlite3* db, int rc, std::string message) {
  if (diskWasFull(db, rc)) throw SqliteError(SQLITE_FULL, sqliteDiskFullText(freeMebibytesBeside(db)));
  throw SqliteError(rc, message);
}

}  // namespace

std::string sqliteDiskFullText(const std::string& freeMebibytes) {
  if (auto text = lookupMessage(MessageKey::deviceFull, {freeMebibytes})) return *text;
  return "Sem espaço no dispositivo (apenas " + freeMebibytes + " MB livres).";
}

void setDatabasesFolder(std::filesystem::path folder) { databasesSlot() = std::move(folder); }
const std::filesystem::path& databasesFolder() { return databasesSlot(); }

SqliteDb SqliteDb::open(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteDb owner(db);  // a failed open still hands back a handle to close
  if (rc != SQLITE_OK) {
    // The text is copied while the handle is open; owner closes it as the exception leaves.
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(rc, "Falha ao abrir " + path.string() + ": " + message);
  }
  sqlite3_extended_result_codes(db, 1);
  // Another connection to the same file (a worker's, a closing one's checkpoint) holds its lock
  // for moments: wait for it rather than fail with "database is locked".
  sqlite3_busy_timeout(db, 5000);
  return owner;
}

SqliteDb& SqliteDb::operator=(SqliteDb&& o) noexcept {
  if (this != &o) {
    // The _v2 form puts off the real close while statements are still unfinalized, where plain
    // sqlite3_close would refuse with SQLITE_BUSY.
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(o.db_, nullptr);
  }
  return *this;
}

SqliteDb::~SqliteDb() {
  if (db_) sqlite3_close_v2(db_);
}

void SqliteDb::check(int rc) const {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  throwFailure(db_, rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
}

void SqliteDb::exec(const std::string& sql) {
  char* error = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // Copied first, because the next line frees SQLite's buffer.
    std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throwFailure(db_, rc, std::move(message));
  }
}

SqliteStmt SqliteDb::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed, so sql needs no terminating zero. With a null tail pointer, text after
  // the first statement is not reported.
  check(sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr));
  return SqliteStmt(this, stmt);
}

std::optional<std::int64_t> SqliteDb::queryInt(std::string_view sql) {
  SqliteStmt stmt = prepare(sql);
  if (!stmt.step() || stmt.isNull(0)) return std::nullopt;
  return stmt.columnInt(0);
}

std::int64_t SqliteDb::changes() const noexcept { return sqlite3_changes64(db_); }
bool SqliteDb::inTransaction() const noexcept { return sqlite3_get_autocommit(db_) == 0; }

}  // namespace narvo::core
