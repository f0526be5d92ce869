// The Compose-table cache folder: made in the data folder unless the player chose one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/platform/ComposeCache.h"
#include "support/FreshDir.h"
#include "support/SavedVariable.h"

namespace {

namespace fs = std::filesystem;
using bd::engine::ComposeCache;

// Each test gets a fresh data folder and starts with the variable unset. The saved member is built
// with the fixture, before SetUp clears the variable, so it sees the value the test run was
// started with.
class ComposeCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = bd::test::FreshDir("bd_compose_");
    ::unsetenv(ComposeCache::kVariable);
  }
  void TearDown() override { fs::remove_all(dir); }
  static const char* Variable() { return std::getenv(ComposeCache::kVariable); }
  // The mask keeps the setuid, setgid and sticky bits too, so a comparison with 0700 also fails if
  // one of those is set. A failed stat gives 0, which cannot pass for 0700.
  static unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  bd::test::SavedVariable saved{ComposeCache::kVariable};
  fs::path dir;
};

TEST_F(ComposeCacheTest, UnsetMakesAnOwnerOnlyFolderInTheDataFolderOnlyWhileTheWindowOpens) {
  const fs::path expected = dir / ComposeCache::kFolderName;
  for (int start = 0; start < 2; ++start) {  // the next start finds it made
    {
      ComposeCache cache(dir.string());
      EXPECT_EQ(cache.folder(), expected.string());
      EXPECT_TRUE(fs::is_directory(expected));
      // libX11 skips a cache folder that group or others may write to.
      EXPECT_EQ(Mode(expected), 0700u);
      ASSERT_NE(Variable(), nullptr);
      EXPECT_EQ(std::string(Variable()), expected.string());
    }
    EXPECT_EQ(Variable(), nullptr) << "programs started later get the player's environment";
    EXPECT_TRUE(fs::is_directory(expected)) << "the cache stays for the next start";
  }
}

TEST_F(ComposeCacheTest, AFolderLeftOpenToOthersIsClosedAgain) {
  const fs::path folder = dir / ComposeCache::kFolderName;
  // The umask can narrow what create_directory sets, so the chmod that follows makes the folder
  // 0777 whatever the umask is.
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0777);
  ComposeCache cache(dir.string());
  EXPECT_EQ(cache.folder(), folder.string());
  EXPECT_EQ(Mode(folder), 0700u);
}

TEST_F(ComposeCacheTest, APlayersValueIsKeptAndNoFolderIsMade) {
  // An empty value still counts as the player's: getenv returns a pointer to "" for it, and null
  // only when the variable is unset.
  for (const char* value : {"/home/someone/.compose-cache", ""}) {
    ::setenv(ComposeCache::kVariable, value, 1);
    {
      ComposeCache cache(dir.string());
      EXPECT_EQ(cache.folder(), value);
    }
    ASSERT_NE(Variable(), nullptr) << "value '" << value << "'";
    EXPECT_EQ(std::string(Variable()), value);
    EXPECT_FALSE(fs::exists(dir / ComposeCache::kFolderName)) << "value '" << value << "'";
  }
}

TEST_F(ComposeCacheTest, AFolderThatCannotBeMadeLeavesTheVariableUnset) {
  // A file where the folder would go, and a data folder that does not exist.
  std::ofstream(dir / ComposeCache::kFolderName) << "not a folder";
  // In the second case the parent is missing too, so the cache is expected to give up rather than
  // build the whole path.
  for (const fs::path& data : {dir, dir / "missing" / "deeper"}) {
    ComposeCache cache(data.string());
    EXPECT_EQ(cache.folder(), "") << data;
    EXPECT_EQ(Variable(), nullptr) << data;
  }
}

}  // namespace
