// The Compose-table cache folder: made in the data folder unless the player chose one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/platform/ComposeCache.h"
#include "support/SavedVariable.h"

namespace {

namespace fs = std::filesystem;
using bd::engine::ComposeCache;

class ComposeCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("bd_compose_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::unsetenv(ComposeCache::kVariable);
  }
  void TearDown() override { fs::remove_all(dir); }
  static const char* Variable() { return std::getenv(ComposeCache::kVariable); }
  static unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  bd::test::SavedVariable saved{ComposeCache::kVariable};
  fs::path dir;
};

TEST_F(ComposeCacheTest, UnsetMakesAnOwnerOnlyFolderInTheDataFolderAndPointsTheVariableAtIt) {
  const fs::path expected = dir / ComposeCache::kFolderName;
  EXPECT_EQ(ComposeCache::Prepare(dir.string()), expected.string());
  EXPECT_TRUE(fs::is_directory(expected));
  // libX11 skips a cache folder that group or others may write to.
  EXPECT_EQ(Mode(expected), 0700u);
  ASSERT_NE(Variable(), nullptr);
  EXPECT_EQ(std::string(Variable()), expected.string());
  // The next start finds it made.
  EXPECT_EQ(ComposeCache::Prepare(dir.string()), expected.string());
}

TEST_F(ComposeCacheTest, AFolderLeftOpenToOthersIsClosedAgain) {
  const fs::path folder = dir / ComposeCache::kFolderName;
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0777);
  EXPECT_EQ(ComposeCache::Prepare(dir.string()), folder.string());
  EXPECT_EQ(Mode(folder), 0700u);
}

TEST_F(ComposeCacheTest, APlayersValueIsKeptAndNoFolderIsMade) {
  for (const char* value : {"/home/someone/.compose-cache", ""}) {
    ::setenv(ComposeCache::kVariable, value, 1);
    EXPECT_EQ(ComposeCache::Prepare(dir.string()), value);
    ASSERT_NE(Variable(), nullptr);
    EXPECT_EQ(std::string(Variable()), value);
    EXPECT_FALSE(fs::exists(dir / ComposeCache::kFolderName)) << "value '" << value << "'";
  }
}

TEST_F(ComposeCacheTest, AFolderThatCannotBeMadeLeavesTheVariableUnset) {
  // A file where the folder would go.
  std::ofstream(dir / ComposeCache::kFolderName) << "not a folder";
  EXPECT_EQ(ComposeCache::Prepare(dir.string()), "");
  EXPECT_EQ(Variable(), nullptr);
  // And a data folder that does not exist.
  EXPECT_EQ(ComposeCache::Prepare((dir / "missing" / "deeper").string()), "");
  EXPECT_EQ(Variable(), nullptr);
}

}  // namespace
