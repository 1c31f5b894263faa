#pragma once
// The RAII owner of a prepared SQLite statement. Used by one thread at a time, like its
// connection; it must die before its connection.
#include <cstdint>
#include <optional>
#include <string_view>

struct sqlite3_stmt;

namespace narvo::core {

class SqliteDb;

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

}  // namespace narvo::core
