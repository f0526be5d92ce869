#pragma once
#include "db/Database.h"

namespace bd::server {

// Creates the tables and moves an older database file forward, one numbered step at a time.
// The step reached is kept in SQLite's user_version; a database server (which starts from one
// step equal to the first six) keeps it in its schema_version table.
class Schema {
 public:
  static constexpr int kVersion = 8;
  // Throws DatabaseError; refuses a file written by a newer server. `target` below kVersion
  // makes the file of an older server (for upgrade tests).
  static void Migrate(Database& db, int target = kVersion);
  static int CurrentVersion(Database& db);
};

}  // namespace bd::server
