#include "app/core/storage/sqlite_transaction.hpp"

#include "app/core/storage/sqlite_db.hpp"

namespace narvo::core {

SqliteTransaction::SqliteTransaction(SqliteDb& db) : db_(db) { db_.exec("BEGIN"); }

SqliteTransaction::~SqliteTransaction() {
  if (!open_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (...) {
    // SQLite already rolled back after the failing statement.
  }
}

void SqliteTransaction::commit() {
  db_.exec("COMMIT");
  open_ = false;
}

}  // namespace narvo::core
