// A new player's way through the windowed app on a virtual display: the first start, the guide's
// welcome, a name and head, the tutorial room, a gold match, then name and head again and the
// settings from the side menu, at the phone-sized window and at the full reference size. The
// screenshots taken before every press are kept under the build folder for a person to look at.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ClientProcess.h"
#include "support/VirtualDisplay.h"

namespace bd::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {0};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

class WindowWalkTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(WindowWalkTest, ANewPlayerFromTheFirstStartToTheSettings) {
  const auto [width, height] = GetParam();
  if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const fs::path data = fs::temp_directory_path() / ("bd_walk_" + std::to_string(getpid()) + "_" + size);
  const fs::path shots = fs::path(BD_BIN_DIR).parent_path() / "window-walk" / size;
  fs::remove_all(data);
  fs::remove_all(shots);

  ::setenv("DISPLAY", display.Name().c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Under the leak checker, what the window's system libraries keep is theirs to keep.
  const char* before = std::getenv("LSAN_OPTIONS");
  const std::string lsanBefore = before ? before : "";
  std::string lsan = "suppressions=" + std::string(BD_TEST_FIXTURES) + "/window-run.lsan.supp";
  if (before) lsan = lsanBefore + ":" + lsan;
  ::setenv("LSAN_OPTIONS", lsan.c_str(), 1);
  ClientProcess client({"--bot", "--bot-tour", "--json", "--mute", "--matches", "2", "--time-scale", "3",
                        "--width", std::to_string(width), "--height", std::to_string(height), "--data-dir",
                        data.string(), "--shots", shots.string()});
  ASSERT_TRUE(client.Started());
  const int status = client.Wait(280s);
  ::unsetenv("DISPLAY");
  if (before) ::setenv("LSAN_OPTIONS", lsanBefore.c_str(), 1);
  else ::unsetenv("LSAN_OPTIONS");
  EXPECT_EQ(status, 0);

  // The way, in order: welcome, name and head, the tutorial, a gold room, the menu's profile.
  std::vector<std::string> way;
  for (const Json& e : client.All()) {
    const std::string name = e.value("event", "");
    if (name == "guide") way.push_back("guide:" + e.value("step", ""));
    if (name == "profile_done" || name == "profile_saved") way.push_back(name);
    if (name == "matched") way.push_back("room:" + std::to_string(e.value("room", 0)));
    if (name == "settlement" && e.value("type", "") != "waiting") way.push_back("settled");
    if (name == "bot_done") way.push_back("done:" + e.value("reason", ""));
  }
  EXPECT_EQ(way, (std::vector<std::string>{"guide:welcome", "guide:profile", "profile_done", "room:1", "settled",
                                           "room:2", "settled", "profile_saved", "done:matches played"}));

  // A picture of every screen the player pressed on, at the window's size.
  std::set<std::string> labels;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(shots)) {
    ++count;
    EXPECT_EQ(PngSize(entry.path()), std::make_pair(width, height)) << entry.path();
    const std::string name = entry.path().stem().string();
    labels.insert(name.substr(name.find('-') + 1));
  }
  EXPECT_GE(count, 15);
  for (const char* want : {"start-the-guide", "new-face", "play-profile", "guide-ok", "game", "game-end", "submit",
                           "continue-settlement", "room-2", "menu-lobby", "name-and-face-menu", "save-profile",
                           "settings-menu", "back-settings"})
    EXPECT_TRUE(labels.count(want)) << "no screenshot before " << want;
  fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(PhoneAndReferenceSize, WindowWalkTest,
                         ::testing::Values(std::make_pair(540, 960), std::make_pair(1080, 1920)),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace bd::test
