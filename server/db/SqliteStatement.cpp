/*
 * Runs one compiled SQLite statement: values are bound by index from 1, Step moves through the
 * rows, and the column readers, counting from 0, serve the current row until the next Step or
 * Reset.
 */
#include "db/SqliteStatement.h"

#include <sqlite3.h>

#include "db/DatabaseError.h"

namespace bd::server {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
    throw DatabaseError(std::string("prepare failed: ") + sqlite3_errmsg(db));
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

Statement& SqliteStatement::Bind(int index, int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& SqliteStatement::Bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away before Step.
  sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& SqliteStatement::BindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

bool SqliteStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DatabaseError(std::string("step failed: ") + sqlite3_errmsg(db_));
}


int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string SqliteStatement::Text(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  // NULL reads as an empty string; IsNull tells the two apart.
  if (text == nullptr) return {};
  // The byte count is asked for after the text, so it is the UTF-8 length and embedded zero bytes
  // survive.
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }


void SqliteStatement::Reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values; without this a parameter left unbound on reuse would
  // carry the old one instead of NULL.
  sqlite3_clear_bindings(stmt_);
}

}  // namespace bd::server
