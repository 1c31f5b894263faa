#pragma once
// A SQLite failure with SQLite's own text (sqlite3_errmsg), except a full disk: that one has the
// code SQLITE_FULL and the disk-full text the downloads show (sqliteDiskFullText).
#include <stdexcept>
#include <string>

namespace narvo::core {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  // The extended result code.
  int code() const noexcept { return code_; }

 private:
  int code_;
};

}  // namespace narvo::core
