/*
 * Runs one prepared statement: bind values, step through the rows, read columns, then reset to use
 * it again. The bind calls return the statement so they can be chained, and the optional overloads
 * forward to the plain ones or to bindNull. Failures of binding and stepping go to the
 * connection's check(), which throws, so db_ must still point to a live SqliteDb at that moment.
 */
#include "app/core/storage/sqlite_stmt.hpp"

#include <sqlite3.h>

#include <cstddef>
#include <utility>

#include "app/core/storage/sqlite_db.hpp"

namespace narvo::core {

SqliteStmt& SqliteStmt::operator=(SqliteStmt&& o) noexcept {
  if (this != &o) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = o.db_;
    stmt_ = std::exchange(o.stmt_, nullptr);
  }
  return *this;
}

SqliteStmt::~SqliteStmt() {
  if (stmt_) sqlite3_finalize(stmt_);
}

SqliteStmt& SqliteStmt::bindNull(int index) {
  db_->check(sqlite3_bind_null(stmt_, index));
  return *this;
}
SqliteStmt& SqliteStmt::bind(int index, std::int64_t value) {
  db_->check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}
SqliteStmt& SqliteStmt::bind(int index, double value) {
  db_->check(sqlite3_bind_double(stmt_, index, value));
  return *this;
}
SqliteStmt& SqliteStmt::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes now, so the viewed text may go away before
  // step().
  db_->check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
SqliteStmt& SqliteStmt::bind(int index, const std::optional<std::int64_t>& value) {
  return value ? bind(index, *value) : bindNull(index);
}
SqliteStmt& SqliteStmt::bind(int index, const std::optional<double>& value) {
  return value ? bind(index, *value) : bindNull(index);
}
SqliteStmt& SqliteStmt::bind(int index, const std::optional<std::string_view>& text) {
  return text ? bind(index, *text) : bindNull(index);
}

bool SqliteStmt::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Codes other than ROW and DONE normally throw here.
  db_->check(rc);
  return false;
}

void SqliteStmt::reset() {
  // sqlite3_reset repeats the error of the last step, which step() has already thrown, so its
  // result is not read. It keeps the bindings; the next call clears them.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool SqliteStmt::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::int64_t SqliteStmt::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
std::string_view SqliteStmt::columnText(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  // The byte count is asked for after the text, since sqlite3_column_text may convert the value
  // and change its length.
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

}  // namespace narvo::core
