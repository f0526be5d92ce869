// A start in a window on a virtual display: what the start prepares in the data folder and the
// environment before the display opens, and that a server failing after the first frame is
// still told to the player and the log kept.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "DisplaySuite.h"
#include "support/ClientRun.h"

namespace {

namespace fs = std::filesystem;
using bd::test::ClientOutput;
using Environment = std::map<std::string, std::optional<std::string>>;

std::string Text(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

class WindowStartTest : public bd::test::DisplaySuite<640, 1000> {
 protected:
  void SetUp() override {
    DisplaySuite::SetUp();
    if (!Ready()) return;
    root = fs::temp_directory_path() / ("bd_window_start_" + std::to_string(getpid()));
    fs::remove_all(root);
    data = root / "data";
    runtime = root / "runtime";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
  }
  void TearDown() override { fs::remove_all(root); }

  // A few frames in a window, on a desktop without a session bus unless `extra` says otherwise.
  ClientOutput Run(Environment extra = {}) {
    Environment env = {{"DISPLAY", display->Name()},
                       {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                       {"XDG_RUNTIME_DIR", runtime.string()},
                       {"XCOMPOSECACHE", std::nullopt}};
    for (auto& [k, v] : extra) env[k] = v;
    return bd::test::RunClientToEnd({"--json", "--mute", "--frames", "5", "--data-dir", data.string()}, env);
  }

  fs::path root, data, runtime;
};

TEST_F(WindowStartTest, TheComposeCacheFolderIsMadeInTheDataFolderBesideTheLogAndTheServer) {
  ClientOutput o = Run();
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"({"event":"first_frame")"), std::string::npos) << o.out;
  const fs::path cache = data / "compose-cache";
  ASSERT_TRUE(fs::is_directory(cache));
  EXPECT_EQ(fs::status(cache).permissions(), fs::perms::owner_all);
  // libX11 keeps no cache for root; any other player finds the parsed table there next time.
  if (geteuid() != 0) {
    EXPECT_FALSE(fs::is_empty(cache)) << "libX11 wrote no cache";
  }
  EXPECT_TRUE(fs::exists(data / "server.db"));
  EXPECT_TRUE(fs::exists(data / "prefs.db"));
  const std::string log = Text(data / "log.txt");
  const size_t server = log.find(">>>>> embedded server at");
  const size_t start = log.find(">>>>> bladeduel start, data folder " + data.string());
  ASSERT_NE(server, std::string::npos) << log;
  ASSERT_NE(start, std::string::npos) << log;
  EXPECT_LT(server, start) << "the server's address is logged before the game starts";
}

TEST_F(WindowStartTest, AComposeCacheThePlayerChoseIsKept) {
  const fs::path own = root / "own-cache";
  fs::create_directories(own);
  ::chmod(own.c_str(), 0700);
  ClientOutput o = Run({{"XCOMPOSECACHE", own.string()}});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists(data / "compose-cache"));
  if (geteuid() != 0) {
    EXPECT_FALSE(fs::is_empty(own)) << "libX11 did not use the player's folder";
  }
}

// libdbus runs dbus-launch (its own folder first, then PATH) to start a private bus when the
// desktop has none. A stand-in first on PATH says whether it was run.
TEST_F(WindowStartTest, NoPrivateSessionBusIsLaunchedWhenTheDesktopHasNone) {
  if (fs::exists("/usr/bin/dbus-launch")) GTEST_SKIP() << "the real dbus-launch would be run before any stand-in";
  const fs::path bin = root / "bin";
  const fs::path marker = root / "dbus-launch-ran";
  fs::create_directories(bin);
  {
    std::ofstream script(bin / "dbus-launch");
    script << "#!/bin/sh\ntouch '" << marker.string() << "'\nexit 1\n";
  }
  fs::permissions(bin / "dbus-launch", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  ClientOutput o = Run({{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"({"event":"first_frame")"), std::string::npos) << o.out;
  EXPECT_FALSE(fs::exists(marker)) << "dbus-launch was run";
}

// The embedded server opens its database after the first frame; one that cannot still ends the
// start with the same message and status, and the log says what happened.
TEST_F(WindowStartTest, AServerThatFailsAfterTheFirstFrameIsStillReported) {
  fs::create_directories(data / "server.db");  // a folder where the database file should be
  ClientOutput o = Run();
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("bladeduel: cannot start the embedded server: "), std::string::npos) << o.err;
  EXPECT_NE(o.out.find(R"({"event":"first_frame")"), std::string::npos) << "the loading screen was shown first";
  EXPECT_EQ(o.out.find(R"("name":"HomeScene")"), std::string::npos) << o.out;
  EXPECT_NE(Text(data / "log.txt").find(">>>>> the embedded server did not start: "), std::string::npos);
}

}  // namespace
