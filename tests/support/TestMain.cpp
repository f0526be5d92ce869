#include <gtest/gtest.h>

#include "replay/ReplayWorker.h"

int main(int argc, char** argv) {
  // Servers started by a test replay their games in workers of the test binary itself.
  if (bd::server::ReplayWorker::Requested(argc, argv)) return bd::server::ReplayWorker::Run();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
