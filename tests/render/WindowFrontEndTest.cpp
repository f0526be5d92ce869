#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindowFrontEnd.h"

namespace bd::engine {
namespace {

// A real SDL window on SDL's offscreen video driver (no display needed), drawn by SDL's
// software renderer so that it behaves the same on every machine.
class WindowFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    std::string error;
    front = SdlWindowFrontEnd::Create("test", 1000, 960, &error);
    if (!front) GTEST_SKIP() << "no window on this machine: " << error;
  }
  void TearDown() override {
    front.reset();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    Screen::SetSize(540, 960);
  }
  static void Push(SDL_Event e) { SDL_PushEvent(&e); }
  Engine eng;
  std::unique_ptr<SdlWindowFrontEnd> front;
};

TEST_F(WindowFrontEndTest, ScreenIsTheLetterboxAndTheMouseIsInItsPixels) {
  EXPECT_TRUE(front->Interactive());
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

TEST_F(WindowFrontEndTest, ClosingTheWindowEndsTheLoop) {
  SDL_Event q{};
  q.type = SDL_QUIT;
  Push(q);
  EXPECT_FALSE(front->PumpEvents());
}

}  // namespace
}  // namespace bd::engine
