/*
 * Drives a real SDL window through its front end: events pushed onto SDL's queue come out of
 * PumpEvents as Input state, and Present draws the active scene. The fixture opens a 1000 by 960
 * window for each test and sets the Screen size back afterwards, since that is shared state. The
 * game area keeps its 540 by 960 shape between two bars, so window and game positions differ in x.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindowFrontEnd.h"
#include "engine/render/SdlWindowRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"

namespace bd::engine {
namespace {

// A real SDL window on SDL's offscreen video driver (no display needed), drawn by SDL's
// software renderer so that it behaves the same on every machine.
class WindowFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads these variables when it starts video and makes a renderer, so they must be set
    // before Create.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    std::string error;
    front = SdlWindowFrontEnd::Create("test", 1000, 960, &error);
    // A skip in SetUp leaves out the test body, but TearDown still runs and must cope with a null
    // front.
    if (!front) GTEST_SKIP() << "no window on this machine: " << error;
  }
  void TearDown() override {
    // Reset here and not left to the fixture's destructor, so that the window goes while its
    // driver settings still hold.
    front.reset();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    Screen::SetSize(540, 960);
  }
  // SDL copies the event into its queue, so callers may change and push the same struct again.
  static void Push(SDL_Event e) { SDL_PushEvent(&e); }
  Engine eng;
  std::unique_ptr<SdlWindowFrontEnd> front;
};

TEST_F(WindowFrontEndTest, ScreenIsTheLetterboxAndTheMouseIsInItsPixels) {
  EXPECT_TRUE(front->Interactive());
  // The full height of 960 allows a width of 540, which leaves (1000 - 540) / 2 = 230 px for each
  // bar.
  EXPECT_EQ(Screen::width(), 540);
  EXPECT_EQ(Screen::height(), 960);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 230 + 100;  // the game area starts 230 px from the window's left
  e.button.y = 50;
  Push(e);
  ASSERT_TRUE(front->PumpEvents());
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_EQ(Input::mousePosition(), Vec2(100, 50));
  // Closes the frame of the press, so that the release is read in a frame of its own.
  Input::EndFrame();
  e.type = SDL_MOUSEBUTTONUP;
  Push(e);
  front->PumpEvents();
  EXPECT_TRUE(Input::GetMouseButtonUp());
  EXPECT_FALSE(Input::GetMouseButton());
}

TEST_F(WindowFrontEndTest, KeysTextAndWheelReachInput) {
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_BACKSPACE;
  Push(k);
  SDL_Event esc{};
  esc.type = SDL_KEYDOWN;
  esc.key.keysym.sym = SDLK_ESCAPE;
  Push(esc);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  // SDL holds typed text as UTF-8 in a fixed array within the event; the copy is bounded by its
  // size and terminated.
  SDL_strlcpy(t.text.text, "hé", sizeof t.text.text);
  Push(t);
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.preciseY = -2;
  w.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  Push(w);
  front->PumpEvents();
  EXPECT_TRUE(Input::GetKeyDown(Key::Backspace));
  EXPECT_TRUE(Input::BackKeyDown());
  EXPECT_EQ(Input::textInput(), "hé");
  EXPECT_FLOAT_EQ(Input::wheelDelta(), -2);
}

TEST_F(WindowFrontEndTest, PresentsFramesAndWritesAScreenshot) {
  front->Present();
  front->Present();
  std::string path = ::testing::TempDir() + "bd_window_shot.png";
  ASSERT_TRUE(front->WriteScreenshot(path));
  SDL_Surface* s = IMG_Load(path.c_str());
  ASSERT_NE(s, nullptr) << IMG_GetError();
  EXPECT_EQ(s->w, 1000);  // the whole window, bars included
  EXPECT_EQ(s->h, 960);
  SDL_FreeSurface(s);
  std::filesystem::remove(path);
}

TEST_F(WindowFrontEndTest, TheSoftwareWindowPaintsOnItsSurfaceOnlyWhenTheFrameChanges) {
  auto& window = static_cast<SdlWindowRenderer&>(front->renderer());
  ASSERT_TRUE(window.software());
  EXPECT_EQ(window.backEndName(), "software canvas");
  GameObject* cam = eng.Scenes().ActiveScene()->CreateObject("cam");
  cam->SetTag("MainCamera");
  Camera* camera = cam->AddComponent<Camera>();
  camera->SetBackgroundColor(Color(1, 0, 0, 1));
  front->Present();
  // Taken as a baseline, because the first Present may paint more than once; later counts are
  // relative to it.
  const int64_t first = window.paintedFrames();
  EXPECT_GE(first, 1);
  front->Present();  // the same frame: neither painted nor sent
  EXPECT_EQ(window.paintedFrames(), first);
  SDL_Surface* s = SDL_GetWindowSurface(window.window());
  ASSERT_NE(s, nullptr);
  // Captures s by reference, so after the resize it reads the newly fetched surface.
  auto pixel = [&](int x, int y) {
    // Rows lie pitch bytes apart, which can be more than width * 4. SDL_GetRGB then undoes the
    // surface's channel order.
    uint32_t v = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4);
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
  };
  EXPECT_EQ(pixel(500, 480), 0xFF0000u);  // the game area
  EXPECT_EQ(pixel(100, 480), 0x000000u);  // the bar

  camera->SetBackgroundColor(Color(0, 0, 1, 1));
  front->Present();
  EXPECT_EQ(window.paintedFrames(), first + 1);
  EXPECT_EQ(pixel(500, 480), 0x0000FFu);

  // Resized to its smallest: a new surface, painted whole.
  SDL_SetWindowSize(window.window(), 90, 160);
  front->PumpEvents();
  front->Present();
  // The window owns its surface and a resize invalidates the old pointer, so it has to be fetched
  // again and not freed.
  s = SDL_GetWindowSurface(window.window());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 90);
  EXPECT_EQ(s->h, 160);
  EXPECT_EQ(window.paintedFrames(), first + 2);
  // 90 by 160 has the same shape as 540 by 960, so there are no bars and the centre shows the
  // game.
  EXPECT_EQ(pixel(45, 80), 0x0000FFu);
}

TEST_F(WindowFrontEndTest, ClosingTheWindowEndsTheLoop) {
  SDL_Event q{};
  q.type = SDL_QUIT;
  Push(q);
  EXPECT_FALSE(front->PumpEvents());
}

}  // namespace
}  // namespace bd::engine
