#pragma once
// The RAII owner of a SQLite connection, shared by every SQLite user. Failures become SqliteError
// (sqlite_error.hpp); statements are SqliteStmt (sqlite_stmt.hpp).
//
// Threads: a connection and its statements are used by one thread at a time (the owner's
// database worker); they may be created on one thread and used on another, never at once.
// Lifetime: statements must die before their connection.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/storage/sqlite_stmt.hpp"

struct sqlite3;

namespace narvo::core {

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

// The folder the process keeps its databases in ("<application support>/bancos"); the start-up
// sets it once its folder exists. Empty before. Main thread.
void setDatabasesFolder(std::filesystem::path folder);
const std::filesystem::path& databasesFolder();

}  // namespace narvo::core
