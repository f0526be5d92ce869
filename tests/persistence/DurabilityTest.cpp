// A killed process keeps every value it wrote before it died.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/platform/PreferenceCommits.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "persistence/LocalDataTool.h"
#include "persistence/PlayerInfo.h"

namespace bd {
namespace {

// Runs its writes once, in the middle of a frame, as game code does.
struct WritesInAFrame : engine::EngineSystem {
  std::function<void()> writes;
  void PostUpdate(engine::Scene&) override {
    if (writes) writes();
    writes = nullptr;
  }
};

class DurabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bd-durable-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Runs `writes` in a child that opens its own stores, tells the parent it is done and waits;
  // the parent then kills it with SIGKILL, so nothing of an orderly exit can flush anything.
  // `framed`: the child runs frames as the app does, its preference writes held until each
  // frame's end; `writes` runs inside one frame and the kill comes once that frame is over.
  template <class Fn>
  void WriteInKilledChild(Fn writes, bool framed = false) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      engine::PreferenceStore prefs(dir + "/prefs.db");
      engine::SecureStorage secure(dir + "/prefs.db", dir + "/secure.key");
      engine::PreferenceStore::SetCurrent(&prefs);
      engine::SecureStorage::SetCurrent(&secure);
      std::unique_ptr<engine::Engine> eng;
      if (framed) {
        eng = std::make_unique<engine::Engine>();
        engine::InstallPreferenceCommits(*eng, prefs);
        auto writer = std::make_shared<WritesInAFrame>();
        writer->writes = writes;
        eng->AddSystem(writer);
        eng->Step(1.0f / 60);
        if (!prefs.holdsWrites()) _exit(3);
      } else {
        writes();
      }
      char done = 'w';
      (void)!::write(ready[1], &done, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
  }

  std::string dir;
};

TEST_F(DurabilityTest, ValuesWrittenBeforeASigkillAreThereAfterReopening) {
  WriteInKilledChild([] {
    PlayerInfo::SetPlayerGold(1234);
    PlayerInfo::SetPlayerMoney(10.1f);
    PlayerInfo::SetCurrentKnifeScore(77);
    LocalDataTool::SetIntArray("Boss", {3, 1, 2});
    LocalDataTool::SetBool("Guide", true);
    PlayerInfo::SetPlayerAuth("token-before-kill");
    PlayerInfo::SetCurrentKnifeScore(78);  // the very last write before the kill
  });

  engine::PreferenceStore prefs(dir + "/prefs.db");
  engine::SecureStorage secure(dir + "/prefs.db", dir + "/secure.key");
  engine::PreferenceStore::SetCurrent(&prefs);
  engine::SecureStorage::SetCurrent(&secure);
  EXPECT_EQ(PlayerInfo::PlayerGold(), 1234);
  EXPECT_EQ(PlayerInfo::PlayerMoney(), 10.1f);
  EXPECT_EQ(PlayerInfo::CurrentKnifeScore(), 78);
  EXPECT_EQ(LocalDataTool::GetIntArray("Boss"), (std::vector<int>{3, 1, 2}));
  EXPECT_TRUE(LocalDataTool::GetBool("Guide"));
  EXPECT_EQ(PlayerInfo::PlayerAuth(), "token-before-kill");
  engine::SecureStorage::SetCurrent(nullptr);
  engine::PreferenceStore::SetCurrent(nullptr);
}

// The game's frames hold their writes and commit them as one transaction at the frame's end: a
// kill right after the frame of a knife hit still finds the hit's scores.
TEST_F(DurabilityTest, WritesOfAFrameAreThereAfterASigkillOnceTheFrameIsOver) {
  WriteInKilledChild(
      [] {
        PlayerInfo::SetCurrentKnifeScore(12);
        PlayerInfo::SetCurrentLivesScore(3);
        PlayerInfo::SetCurrentComboScore(4);
        PlayerInfo::SetCurrentTimeScore(5);
        PlayerInfo::SetCurrentKnifeScore(13);  // the same key twice in one frame: the last wins
        PlayerInfo::SetPlayerAuth("token-in-a-frame");
      },
      true);

  engine::PreferenceStore prefs(dir + "/prefs.db");
  engine::SecureStorage secure(dir + "/prefs.db", dir + "/secure.key");
  engine::PreferenceStore::SetCurrent(&prefs);
  engine::SecureStorage::SetCurrent(&secure);
  EXPECT_EQ(PlayerInfo::CurrentKnifeScore(), 13);
  EXPECT_EQ(PlayerInfo::CurrentLivesScore(), 3);
  EXPECT_EQ(PlayerInfo::CurrentComboScore(), 4);
  EXPECT_EQ(PlayerInfo::CurrentTimeScore(), 5);
  EXPECT_EQ(PlayerInfo::PlayerAuth(), "token-in-a-frame");
  engine::SecureStorage::SetCurrent(nullptr);
  engine::PreferenceStore::SetCurrent(nullptr);
}

TEST_F(DurabilityTest, AMoveIntoSecureStorageSurvivesASigkill) {
  WriteInKilledChild([] {
    engine::PlayerPrefs::SetString("PlayerPassword", "legacy-digest-in-the-clear");
    (void)PlayerInfo::PlayerPassword();  // moves it
  });

  engine::PreferenceStore prefs(dir + "/prefs.db");
  engine::SecureStorage secure(dir + "/prefs.db", dir + "/secure.key");
  engine::PreferenceStore::SetCurrent(&prefs);
  engine::SecureStorage::SetCurrent(&secure);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("PlayerPassword"));
  EXPECT_EQ(PlayerInfo::PlayerPassword(), "legacy-digest-in-the-clear");
  engine::SecureStorage::SetCurrent(nullptr);
  engine::PreferenceStore::SetCurrent(nullptr);
}

}  // namespace
}  // namespace bd
