// The window of the first frame on a real X server (Xvfb): made on a connection of our own before
// SDL's video starts, then handed to SDL, which must draw the same picture in the same window and
// get the input; a window manager's close request ends the run before and after the hand-over.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Input.h"
#include "engine/platform/SessionBus.h"
#include "engine/render/DrawList.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindowFrontEnd.h"
#include "engine/render/SdlWindowRenderer.h"
#include "engine/render/XcbWindow.h"
#include "DisplaySuite.h"

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace bd::engine {
namespace {

using namespace std::chrono_literals;

constexpr int kScreenW = 1200, kScreenH = 2000;
constexpr int kW = 540, kH = 960;

// Variables of this process set or unset for one test and put back after it.
class ScopedEnv {
 public:
  void Set(const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Polls `done` until it holds or the bound passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

bool Near(uint32_t got, uint32_t want) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((got >> shift) & 0xff) - static_cast<int>((want >> shift) & 0xff)) > 1) return false;
  return true;
}

// Three colours, a diagonal band and a text line: every kind of pixel the loading screen has.
DrawList TestFrame() {
  DrawList list;
  list.Reset(kW, kH);
  list.AddRect({0, 0, kW, kH}, Color::Hex(0x203040));
  list.AddRect({40, 100, 300, 200}, Color::Hex(0xc04020));
  list.AddRect({100, 250, 400, 300}, Color(0.2f, 0.8f, 0.3f, 0.5f));
  const Vec2 band[4] = {{0, 700}, {540, 600}, {540, 650}, {0, 750}};
  list.AddQuad(nullptr, band, 0, 0, 1, 1, Color::Hex(0xf0e0a0));
  list.AddText("Bladeduel", 48, true, Color(1, 1, 1, 1), {60, 820}, {1, 0}, {0, 1});
  return list;
}

class EarlyWindowTest : public bd::test::DisplaySuite<kScreenW, kScreenH> {
 protected:
  void SetUp() override {
    DisplaySuite::SetUp();
    if (!Ready()) return;
    env.Set("DISPLAY", display->Name());
    for (const char* name : {"SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "BLADEDUEL_EARLY_WINDOW", "SDL_VIDEO_X11_WMCLASS"})
      env.Set(name, std::nullopt);
    // No session bus: its library keeps a buffer to the process's end, which the leak checker
    // would blame on the test.
    env.Set(SessionBus::kAddressVariable, SessionBus::kNoBusAddress);
    x = XOpenDisplay(display->Name().c_str());
    ASSERT_NE(x, nullptr);
    Input::Reset();
  }
  void TearDown() override {
    front.reset();
    if (x) XCloseDisplay(x);
    Input::Reset();
    Screen::SetSize(540, 960);
  }

  void Open() {
    std::string error;
    front = SdlWindowFrontEnd::Create("Bladeduel", kW, kH, &error);
    ASSERT_TRUE(front) << error;
  }
  Atom A(const char* name) { return XInternAtom(x, name, False); }

  // Top-level windows of this process, by their _NET_WM_PID.
  std::vector<Window> OwnTopLevels() {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &n)) return out;
    for (unsigned int i = 0; i < n; ++i) {
      std::vector<long> pid = Longs(children[i], "_NET_WM_PID");
      if (pid.size() == 1 && pid[0] == ::getpid()) out.push_back(children[i]);
    }
    if (children) XFree(children);
    return out;
  }
  std::vector<long> Longs(Window w, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(x, w, A(property), 0, 64, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success && data && format == 32)
      out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return out;
  }
  std::string Text(Window w, const char* property, Atom* typeOut = nullptr) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(x, w, A(property), 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success && data && format == 8)
      out.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    if (typeOut) *typeOut = type;
    return out;
  }
  // The window's pixels as the X server holds them (0xRRGGBB).
  std::vector<uint32_t> Grab(Window w) {
    XSync(x, False);
    XImage* img = XGetImage(x, w, 0, 0, kW, kH, AllPlanes, ZPixmap);
    std::vector<uint32_t> out;
    if (!img) return out;
    out.reserve(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int i = 0; i < kW; ++i) out.push_back(static_cast<uint32_t>(XGetPixel(img, i, y)) & 0xffffff);
    XDestroyImage(img);
    return out;
  }
  // What a window manager sends when the player closes the window: to the creator, no mask.
  void SendClose(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = A("WM_PROTOCOLS");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(A("WM_DELETE_WINDOW"));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, w, False, NoEventMask, &ev);
    XFlush(x);
  }
  Window Id() { return front->window().earlyWindow()->id(); }
  void HandOver() {
    std::string error;
    ASSERT_TRUE(front->FirstFrameShown(&error)) << error;
    ASSERT_FALSE(front->window().early());
  }

  ScopedEnv env;
  Display* x = nullptr;
  std::unique_ptr<SdlWindowFrontEnd> front;
};

TEST_F(EarlyWindowTest, TheFirstWindowIsOursWithWhatSdlPutsOnItsOwnAndNoVideoStarted) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(front->window().early());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "SDL's video must wait until after the first frame";
  const std::vector<Window> own = OwnTopLevels();
  ASSERT_EQ(own.size(), 1u);
  const Window w = own[0];
  EXPECT_EQ(w, Id());

  Atom type = 0;
  EXPECT_EQ(Text(w, "WM_NAME", &type), "Bladeduel");
  EXPECT_EQ(type, XA_STRING);
  EXPECT_EQ(Text(w, "_NET_WM_NAME", &type), "Bladeduel");
  EXPECT_EQ(type, A("UTF8_STRING"));
  // SDL names the class after the program's file.
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string exe = std::string(self).substr(std::string(self).rfind('/') + 1);
  EXPECT_EQ(Text(w, "WM_CLASS"), exe + '\0' + exe + '\0');
  const std::vector<long> hints = Longs(w, "WM_HINTS");
  ASSERT_GE(hints.size(), 3u);
  EXPECT_TRUE(hints[0] & InputHint);
  EXPECT_EQ(hints[1], 1) << "accepts input";
  EXPECT_TRUE(hints[0] & StateHint);
  EXPECT_EQ(hints[2], NormalState);
  XSizeHints size{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(x, w, &size, &supplied));
  EXPECT_TRUE(size.flags & PMinSize);
  EXPECT_EQ(size.min_width, 90);
  EXPECT_EQ(size.min_height, 160);
  EXPECT_TRUE(size.flags & USPosition);
  EXPECT_EQ(Longs(w, "_NET_WM_WINDOW_TYPE"), std::vector<long>{static_cast<long>(A("_NET_WM_WINDOW_TYPE_NORMAL"))});
  EXPECT_EQ(Longs(w, "WM_PROTOCOLS"), std::vector<long>{static_cast<long>(A("WM_DELETE_WINDOW"))})
      << "only what this connection answers";

  // Centred as SDL_WINDOWPOS_CENTERED places it, mapped.
  XWindowAttributes at{};
  ASSERT_TRUE(XGetWindowAttributes(x, w, &at));
  EXPECT_EQ(at.map_state, IsViewable);
  EXPECT_EQ(at.width, kW);
  EXPECT_EQ(at.height, kH);
  EXPECT_EQ(at.x, (kScreenW - kW) / 2);
  EXPECT_EQ(at.y, (kScreenH - kH) / 2);
  EXPECT_EQ(size.x, at.x);
  EXPECT_EQ(size.y, at.y);
}

// The early picture, SDL's picture of the same frame in the adopted window, and the picture of
// a window SDL made itself (the early path off) are the same pixels.
TEST_F(EarlyWindowTest, SdlTakesTheSameWindowAndDrawsTheSamePicture) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const Window w = Id();
  front->window().Draw(TestFrame());
  const std::vector<uint32_t> early = Grab(w);
  ASSERT_EQ(early.size(), static_cast<size_t>(kW) * kH);
  // The frame is there (colours as the canvas rounds them, within one step a channel).
  EXPECT_TRUE(Near(early[10], 0x203040)) << std::hex << early[10];
  EXPECT_TRUE(Near(early[150 * kW + 100], 0xc04020)) << std::hex << early[150 * kW + 100];

  ASSERT_NO_FATAL_FAILURE(HandOver());
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_TRUE(SDL_GetWindowFlags(front->window().window()) & SDL_WINDOW_FOREIGN);
  EXPECT_EQ(OwnTopLevels(), std::vector<Window>{w}) << "one window, the same one";
  // Black over the window first, so only SDL's paint can bring the picture back.
  GC gc = XCreateGC(x, w, 0, nullptr);
  XSetForeground(x, gc, 0);
  XFillRectangle(x, w, gc, 0, 0, kW, kH);
  XFreeGC(x, gc);
  ASSERT_EQ(Grab(w)[10], 0u);
  front->window().Draw(TestFrame());
  EXPECT_EQ(front->window().paintedFrames(), 2);
  EXPECT_TRUE(Grab(w) == early) << "SDL's picture of the frame differs from the first one";
  EXPECT_EQ(OwnTopLevels(), std::vector<Window>{w});

  front.reset();
  XSync(x, False);
  EXPECT_TRUE(OwnTopLevels().empty()) << "the window is destroyed with the front end";
  env.Set("BLADEDUEL_EARLY_WINDOW", "0");
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(front->window().earlyWindow(), nullptr);
  const std::vector<Window> sdlOwn = OwnTopLevels();
  ASSERT_EQ(sdlOwn.size(), 1u);
  front->window().Draw(TestFrame());
  EXPECT_TRUE(Grab(sdlOwn[0]) == early) << "SDL's own window shows another picture";
}

TEST_F(EarlyWindowTest, AnExposedWindowGetsItsPictureBackBeforeTheHandOver) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const Window w = Id();
  front->window().Draw(TestFrame());
  const std::vector<uint32_t> shown = Grab(w);
  GC gc = XCreateGC(x, w, 0, nullptr);
  XFillRectangle(x, w, gc, 0, 0, kW, kH);
  XFreeGC(x, gc);
  ASSERT_NE(Grab(w), shown);
  XEvent ev{};
  ev.xexpose.type = Expose;
  ev.xexpose.window = w;
  ev.xexpose.width = kW;
  ev.xexpose.height = kH;
  XSendEvent(x, w, False, ExposureMask, &ev);
  XFlush(x);
  EXPECT_TRUE(WaitUntil([&] {
    EXPECT_TRUE(front->PumpEvents());
    return Grab(w) == shown;
  }));
}

TEST_F(EarlyWindowTest, KeysAndClicksReachTheGameAfterTheHandOver) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const Window w = Id();
  front->window().Draw(TestFrame());
  ASSERT_NO_FATAL_FAILURE(HandOver());
  auto send = [&](int type, long mask, auto fill) {
    XEvent ev{};
    ev.type = type;
    ev.xany.window = w;
    fill(ev);
    XSendEvent(x, w, True, mask, &ev);
    XFlush(x);
  };
  // The pointer moves onto the spot, then presses: SDL takes a click's place from the motion.
  send(MotionNotify, PointerMotionMask, [&](XEvent& ev) {
    ev.xmotion.root = DefaultRootWindow(x);
    ev.xmotion.window = w;
    ev.xmotion.same_screen = True;
    ev.xmotion.x = 120;
    ev.xmotion.y = 340;
  });
  send(ButtonPress, ButtonPressMask, [&](XEvent& ev) {
    ev.xbutton.root = DefaultRootWindow(x);
    ev.xbutton.window = w;
    ev.xbutton.same_screen = True;
    ev.xbutton.button = Button1;
    ev.xbutton.x = 120;
    ev.xbutton.y = 340;
  });
  EXPECT_TRUE(WaitUntil([&] {
    front->PumpEvents();
    return Input::GetMouseButtonDown();
  })) << "no click reached Input";
  EXPECT_EQ(Input::mousePosition(), Vec2(120, 340));
  Input::EndFrame();
  // Keys go to the focused window: given the focus as a window manager would.
  XSetInputFocus(x, w, RevertToParent, CurrentTime);
  send(KeyPress, KeyPressMask, [&](XEvent& ev) {
    ev.xkey.root = DefaultRootWindow(x);
    ev.xkey.window = w;
    ev.xkey.same_screen = True;
    ev.xkey.keycode = XKeysymToKeycode(x, XK_Escape);
    ev.xkey.time = CurrentTime;
  });
  EXPECT_TRUE(WaitUntil([&] {
    front->PumpEvents();
    return Input::GetKeyDown(Key::Escape);
  })) << "no Escape reached Input";
}

// SDL started on a driver that cannot adopt an X window (chosen after the window was made): the
// run goes on in a window SDL makes itself, and ours is gone.
TEST_F(EarlyWindowTest, AWindowSdlCannotTakeIsReplacedBySdlsOwn) {
  ASSERT_NO_FATAL_FAILURE(Open());
  front->window().Draw(TestFrame());
  ASSERT_EQ(OwnTopLevels().size(), 1u);
  env.Set("SDL_VIDEODRIVER", "offscreen");
  std::string error;
  ASSERT_TRUE(front->FirstFrameShown(&error)) << error;
  EXPECT_EQ(front->window().earlyWindow(), nullptr);
  ASSERT_NE(front->window().window(), nullptr);
  EXPECT_FALSE(SDL_GetWindowFlags(front->window().window()) & SDL_WINDOW_FOREIGN);
  XSync(x, False);
  EXPECT_TRUE(OwnTopLevels().empty()) << "our window stayed beside SDL's";
  const int64_t before = front->window().paintedFrames();
  front->window().Draw(TestFrame());
  EXPECT_EQ(front->window().paintedFrames(), before + 1) << "the frame after is drawn whole on SDL's window";
  EXPECT_TRUE(front->PumpEvents());
}

// A window manager may give the window another size at any time: the frame follows it, read on
// our connection before the hand-over and on SDL's after it.
TEST_F(EarlyWindowTest, AResizedWindowGetsFramesOfItsNewSizeBeforeAndAfterTheHandOver) {
  for (bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver ? "after the hand-over" : "before the hand-over");
    ASSERT_NO_FATAL_FAILURE(Open());
    const Window w = Id();
    front->window().Draw(TestFrame());
    if (handedOver) {
      ASSERT_NO_FATAL_FAILURE(HandOver());
    }
    XResizeWindow(x, w, 720, 1000);
    XFlush(x);
    EXPECT_TRUE(WaitUntil([&] {
      EXPECT_TRUE(front->PumpEvents());
      return front->window().outputWidth() == 720 && front->window().outputHeight() == 1000;
    })) << "the new size was not seen";
    // The 9:16 game fills the height, centred between bars.
    EXPECT_EQ(Screen::height(), 1000);
    EXPECT_NEAR(Screen::width(), 1000 * 9 / 16.0, 1);
    DrawList frame;
    frame.Reset(Screen::width(), Screen::height());
    frame.AddRect({0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}, Color::Hex(0x40a0ff));
    front->window().Draw(frame);
    XSync(x, False);
    XImage* img = XGetImage(x, w, 0, 0, 720, 1000, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(Near(static_cast<uint32_t>(XGetPixel(img, 360, 990)) & 0xffffff, 0x40a0ff)) << "the bottom middle";
    EXPECT_EQ(XGetPixel(img, 5, 500) & 0xffffff, 0u) << "the bar beside the game";
    XDestroyImage(img);
    front.reset();
  }
}

// Before the hand-over the close request is read on our connection; after it too, since the
// window manager sends it to the window's creator.
TEST_F(EarlyWindowTest, ACloseRequestEndsTheRunBeforeAndAfterTheHandOver) {
  for (bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver ? "after the hand-over" : "before the hand-over");
    ASSERT_NO_FATAL_FAILURE(Open());
    front->window().Draw(TestFrame());
    if (handedOver) {
      ASSERT_NO_FATAL_FAILURE(HandOver());
    }
    ASSERT_TRUE(front->PumpEvents()) << "open until asked";
    SendClose(Id());
    EXPECT_TRUE(WaitUntil([&] { return !front->PumpEvents(); })) << "the close request was lost";
    front.reset();
  }
}

// The X server going away is no close by the player: the run ends, reported as failed.
TEST_F(EarlyWindowTest, ADisplayThatGoesAwayEndsTheRunAsLostNotClosed) {
  auto own = std::make_unique<bd::test::VirtualDisplay>("800x1200x24");
  ASSERT_FALSE(own->Name().empty()) << "Xvfb did not start";
  env.Set("DISPLAY", own->Name());
  ASSERT_NO_FATAL_FAILURE(Open());
  front->window().Draw(TestFrame());
  ASSERT_TRUE(front->PumpEvents());
  EXPECT_FALSE(front->Lost());
  own.reset();  // the server is stopped and waited for
  EXPECT_TRUE(WaitUntil([&] { return !front->PumpEvents(); })) << "a lost display went unnoticed";
  EXPECT_TRUE(front->Lost());
  front.reset();
}

TEST_F(EarlyWindowTest, OnlyAnX11WindowOnOurSoftwarePathStartsEarly) {
  struct Case {
    const char* what;
    std::optional<std::string> display, videoDriver, renderDriver, early;
    bool wanted;
  };
  const Case cases[] = {
      {"X11 display", display->Name(), std::nullopt, std::nullopt, std::nullopt, true},
      {"x11 chosen", display->Name(), "x11", "software", std::nullopt, true},
      {"X11 in capitals", display->Name(), "X11", std::nullopt, std::nullopt, true},
      {"no display (Wayland only)", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
      {"empty display", "", std::nullopt, std::nullopt, std::nullopt, false},
      {"another driver", display->Name(), "wayland", std::nullopt, std::nullopt, false},
      {"a GPU renderer", display->Name(), std::nullopt, "opengl", std::nullopt, false},
      {"turned off", display->Name(), std::nullopt, std::nullopt, "0", false},
  };
  for (const Case& c : cases) {
    ScopedEnv local;
    local.Set("DISPLAY", c.display);
    local.Set("SDL_VIDEODRIVER", c.videoDriver);
    local.Set("SDL_RENDER_DRIVER", c.renderDriver);
    local.Set("BLADEDUEL_EARLY_WINDOW", c.early);
    EXPECT_EQ(SdlWindowRenderer::EarlyWindowWanted(), c.wanted) << c.what;
  }
  // With another driver SDL makes the window as before, and we make none.
  env.Set("SDL_VIDEODRIVER", "offscreen");
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(front->window().earlyWindow(), nullptr);
  EXPECT_TRUE(OwnTopLevels().empty());
  std::string error;
  EXPECT_TRUE(front->FirstFrameShown(&error)) << error;
}

// The image is a shared-memory one where the display allows it; without, plain requests carry
// the same picture.
TEST_F(EarlyWindowTest, TheWindowShowsFramesWithAndWithoutSharedMemory) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared memory" : "plain requests");
    XcbWindow::Settings s;
    s.title = "Bladeduel";
    s.wmClass = "bladeduel";
    s.width = kW, s.height = kH;
    s.sharedMemory = shared;
    std::string error;
    auto w = XcbWindow::Open(s, &error);
    ASSERT_TRUE(w) << error;
    uint32_t* px = w->Pixels();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w->sharedMemory(), shared) << "Xvfb has MIT-SHM";
    for (int y = 0; y < kH; ++y)
      for (int i = 0; i < kW; ++i)
        px[static_cast<size_t>(y) * kW + i] = (static_cast<uint32_t>(y) * 2654435761u ^ static_cast<uint32_t>(i) * 40503u) & 0xffffff;
    ASSERT_TRUE(w->Show({PixelRect{0, 0, kW, kH}}));
    const std::vector<uint32_t> want(px, px + static_cast<size_t>(kW) * kH);
    EXPECT_TRUE(Grab(w->id()) == want);
    // A part alone changes only that part.
    for (int y = 100; y < 200; ++y)
      for (int i = 50; i < 150; ++i) px[static_cast<size_t>(y) * kW + i] = 0x123456;
    ASSERT_TRUE(w->Show({PixelRect{50, 100, 150, 150}}));
    const std::vector<uint32_t> got = Grab(w->id());
    EXPECT_EQ(got[120 * kW + 60], 0x123456u);
    EXPECT_EQ(got[170 * kW + 60], want[170 * kW + 60]) << "painted outside the area";
  }
}

}  // namespace
}  // namespace bd::engine
