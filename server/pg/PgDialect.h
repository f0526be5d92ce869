#pragma once
#include <string>

namespace bd::server {

// The server's SQL is written once, in the forms SQLite reads; this turns it into PostgreSQL's
// in one place: `?N` placeholders become `$N`, and the two-or-more-argument MAX and MIN (SQLite's
// scalar forms) become GREATEST and LEAST. Text inside quotes is left as it is. Everything else
// the statements use (RETURNING, ON CONFLICT ... DO UPDATE, partial indexes) reads the same in
// both. (GREATEST and LEAST pass over NULL where SQLite gives NULL: the statements never rely
// on either.)
class PgDialect {
 public:
  static std::string Translate(const std::string& sql);
};

}  // namespace bd::server
