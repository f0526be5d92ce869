/*
 * Fetches the id an insert hands back, on top of the virtual Step and Int.
 */
#include "db/Statement.h"

#include "db/DatabaseError.h"

namespace bd::server {

int64_t Statement::RunReturningId() {
  if (!Step()) throw DatabaseError("the insert returned no id");
  // Read before Run, which steps past this row.
  const int64_t id = Int(0);
  Run();
  return id;
}

}  // namespace bd::server
