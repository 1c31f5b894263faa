#pragma once
// RAII owners of a SQLite connection and of its prepared statements, shared by every SQLite user.
// Failures become SqliteError with SQLite's own text (sqlite3_errmsg), except a full disk: that one
// has the code SQLITE_FULL and the disk-full text the downloads show (sqliteDiskFullText).
//
// Threads: a connection and its statements are used by one thread at a time (the owner's
// database worker); they may be created on one thread and used on another, never at once.
// Lifetime: statements must die before their connection.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace narvo::core {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  // The extended result code.
  int code() const noexcept { return code_; }

 private:
  int code_;
};

class SqliteStmt;

// "Sem espaço no dispositivo (apenas <n> MB livres)." in the current language. Any thread.
std::string sqliteDiskFullText(const std::string& freeMebibytes);

class SqliteDb {
 public:
  // Opens (read-write, created when missing) the file at path.
  static SqliteDb open(const std::filesystem::path& path);
  SqliteDb() = default;
  SqliteDb(SqliteDb&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
  SqliteDb& operator=(SqliteDb&& o) noexcept;
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;
  ~SqliteDb();

  sqlite3* handle() const noexcept { return db_; }
  explicit operator bool() const noexcept { return db_ != nullptr; }

  // Runs one or more statements without results.
  void exec(const std::string& sql);
  SqliteStmt prepare(std::string_view sql);
  // The first column of the first row of a query, as an integer (nullopt: no row or NULL).
  std::optional<std::int64_t> queryInt(std::string_view sql);
  std::optional<std::string> queryText(std::string_view sql);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const noexcept;
  // True inside BEGIN ... COMMIT.
  bool inTransaction() const noexcept;

  // Throws SqliteError for rc with this connection's message; does nothing for OK, ROW and DONE.
  void check(int rc) const;

 private:
  explicit SqliteDb(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

class SqliteStmt {
 public:
  SqliteStmt() = default;
  SqliteStmt(SqliteStmt&& o) noexcept : db_(o.db_), stmt_(o.stmt_) { o.stmt_ = nullptr; }
  SqliteStmt& operator=(SqliteStmt&& o) noexcept;
  SqliteStmt(const SqliteStmt&) = delete;
  SqliteStmt& operator=(const SqliteStmt&) = delete;
  ~SqliteStmt();

  // Parameters count from 1. Texts are copied by SQLite (SQLITE_TRANSIENT).
  SqliteStmt& bindNull(int index);
  SqliteStmt& bind(int index, std::int64_t value);
  SqliteStmt& bind(int index, double value);
  SqliteStmt& bind(int index, std::string_view text);
  // nullopt binds NULL.
  SqliteStmt& bind(int index, const std::optional<std::int64_t>& value);
  SqliteStmt& bind(int index, const std::optional<double>& value);
  SqliteStmt& bind(int index, const std::optional<std::string_view>& text);

  // True while a row is available; false once done.
  bool step();
  // Ready to run again; bindings are cleared too.
  void reset();

  bool isNull(int column) const;
  std::int64_t columnInt(int column) const;
  // The text of a column (empty for NULL); valid until the next step or reset.
  std::string_view columnText(int column) const;

 private:
  friend class SqliteDb;
  SqliteStmt(const SqliteDb* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  const SqliteDb* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() ran.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDb& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void commit();

 private:
  SqliteDb& db_;
  bool open_ = true;
};

// The folder the process keeps its databases in ("<application support>/bancos"); the start-up
// sets it once its folder exists. Empty before. Main thread.
void setDatabasesFolder(std::filesystem::path folder);
const std::filesystem::path& databasesFolder();

}  // namespace narvo::core
