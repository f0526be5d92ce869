#include <gtest/gtest.h>

#include "db/Database.h"
#include "pg/PgConnection.h"
#include "replay/ReplayWorker.h"

int main(int argc, char** argv) {
  // Servers started by a test replay their games in workers of the test binary itself.
  if (bd::server::ReplayWorker::Requested(argc, argv)) return bd::server::ReplayWorker::Run();
  bd::server::Database::SetServerOpener(bd::server::PgOpener());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
