// The windowed program on a virtual display, watched by a second X client: the first frame's
// window is the program's only top-level window and keeps its id once SDL has it, keys reach the
// game after the hand-over, and a window manager's close request ends the run with status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientProcess.h"
#include "support/VirtualDisplay.h"

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace bd::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

class WindowHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
    display = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
    x = XOpenDisplay(display->Name().c_str());
    ASSERT_NE(x, nullptr);
    data = fs::temp_directory_path() / ("bd_handover_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
    ::setenv("DISPLAY", display->Name().c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    client.reset();
    ::unsetenv("DISPLAY");
    if (x) XCloseDisplay(x);
    display.reset();
    fs::remove_all(data);
  }
  void Start() {
    client = std::make_unique<ClientProcess>(
        std::vector<std::string>{"--json", "--mute", "--data-dir", data.string()});
    ASSERT_TRUE(client->Started());
  }
  bool Saw(const char* event, const char* key = nullptr, const char* value = nullptr, std::chrono::seconds limit = 60s) {
    return client->WaitFor(
        [&](const Json& e) { return e.value("event", "") == event && (!key || e.value(key, "") == value); }, limit);
  }
  // Top-level windows on the display (the program is its only client besides this one).
  std::vector<Window> TopLevels() {
    XSync(x, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &n)) out.assign(children, children + n);
    if (children) XFree(children);
    return out;
  }
  Window WaitForWindow() {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
      std::vector<Window> w = TopLevels();
      if (!w.empty()) return w.front();
      std::this_thread::sleep_for(2ms);
    }
    return 0;
  }
  void SendClose(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, w, False, NoEventMask, &ev);
    XFlush(x);
  }
  void SendKey(Window w, KeySym sym) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent ev{};
      ev.xkey.type = type;
      ev.xkey.window = w;
      ev.xkey.root = DefaultRootWindow(x);
      ev.xkey.same_screen = True;
      ev.xkey.keycode = XKeysymToKeycode(x, sym);
      XSendEvent(x, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
    }
    XFlush(x);
  }

  std::unique_ptr<VirtualDisplay> display;
  Display* x = nullptr;
  fs::path data;
  std::unique_ptr<ClientProcess> client;
};

TEST_F(WindowHandOverTest, OneWindowKeepsItsIdAndAClosedWindowEndsTheRunCleanly) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Saw("first_frame"));
  const std::vector<Window> first = TopLevels();
  ASSERT_EQ(first.size(), 1u) << "one window for the first frame";
  // The home screen needs the embedded server, which starts after the hand-over.
  ASSERT_TRUE(Saw("scene", "name", "HomeScene"));
  EXPECT_EQ(TopLevels(), first) << "SDL draws in the same window, and no other";
  SendClose(first[0]);
  EXPECT_EQ(client->Wait(30s), 0);
}

// Sent as soon as the window is there, which is mostly before SDL has it (the in-process tests
// cover both sides of the hand-over exactly): either way the run ends as a closed window does.
TEST_F(WindowHandOverTest, AWindowClosedAtOnceEndsTheRunCleanly) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const Window w = WaitForWindow();
  ASSERT_NE(w, 0u);
  SendClose(w);
  EXPECT_EQ(client->Wait(30s), 0);
}

// The back key on the home screen reaches its open panel (the log says so): the key went through
// SDL's connection, which selects input on the adopted window.
TEST_F(WindowHandOverTest, KeysReachTheGameAfterTheHandOver) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Saw("scene", "name", "HomeScene"));
  const std::vector<Window> w = TopLevels();
  ASSERT_EQ(w.size(), 1u);
  XSetInputFocus(x, w[0], RevertToParent, CurrentTime);
  auto backKeySeen = [&] {
    std::ifstream in(data / "log.txt");
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    return log.find(">>>>> back key") != std::string::npos;
  };
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!backKeySeen() && std::chrono::steady_clock::now() < end) {
    SendKey(w[0], XK_Escape);
    std::this_thread::sleep_for(100ms);  // a few frames for the key to be read and logged
  }
  EXPECT_TRUE(backKeySeen()) << "the back key never reached the game";
  SendClose(w[0]);
  EXPECT_EQ(client->Wait(30s), 0);
}

}  // namespace
}  // namespace bd::test
