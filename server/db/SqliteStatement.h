/*
 * Declares the SQLite form of Statement, which owns its compiled statement but borrows the
 * connection.
 */
#pragma once
#include "db/Statement.h"

// Declared here so that includers need not pull in sqlite3.h.
struct sqlite3;
struct sqlite3_stmt;

namespace bd::server {

// A statement of the embedded SQLite back end.
class SqliteStatement : public Statement {
 public:
  SqliteStatement(sqlite3* db, const char* sql);
  ~SqliteStatement() override;

  using Statement::Bind;
  Statement& Bind(int index, int64_t value) override;
  Statement& Bind(int index, std::string_view value) override;
  Statement& BindNull(int index) override;
  bool Step() override;
  int64_t Int(int column) const override;
  std::string Text(int column) const override;
  bool IsNull(int column) const override;
  void Reset() override;

 private:
  // Read for the error text when Step fails; not closed here.
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace bd::server
