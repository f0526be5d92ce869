#include <gtest/gtest.h>

#include "EngineUiFixture.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine::uitest {
namespace {

struct WindowCase {
  int windowW, windowH;
  Screen::Viewport viewport;  // the 9:16 letter box inside the window
  float scale;                // canvas scale ("expand") on that viewport
};

TEST(CanvasScaleTest, WindowsLetterboxToPortraitAndTheCanvasScalesToFit) {
  const WindowCase cases[] = {
      {540, 960, {0, 0, 540, 960}, 0.5f},
      {1080, 1920, {0, 0, 1080, 1920}, 1.0f},
      {1000, 1000, {218, 0, 563, 1000}, 1000.0f / 1920.0f},  // wide: bars left and right
      {600, 1600, {0, 266, 600, 1067}, 600.0f / 1080.0f},    // tall: bars above and below
      {1920, 1080, {656, 0, 608, 1080}, 1080.0f / 1920.0f},
      {1, 1, {0, 0, 1, 1}, 1.0f / 1920.0f},
  };
  Engine eng;
  Canvas* c = eng.Scenes().ActiveScene()->CreateObject("Canvas")->AddComponent<Canvas>();
  for (const auto& w : cases) {
    SCOPED_TRACE(std::to_string(w.windowW) + "x" + std::to_string(w.windowH));
    Screen::Viewport v = Screen::Letterbox(w.windowW, w.windowH);
    EXPECT_EQ(v.x, w.viewport.x);
    EXPECT_EQ(v.y, w.viewport.y);
    EXPECT_EQ(v.w, w.viewport.w);
    EXPECT_EQ(v.h, w.viewport.h);
    EXPECT_NEAR(c->ScaleFactorFor(v.w, v.h), std::min(v.w / 1080.0f, v.h / 1920.0f), 1e-6);
    if (v.w * 16 == v.h * 9) {
      EXPECT_NEAR(c->ScaleFactorFor(v.w, v.h), w.scale, 1e-6);
    }
  }
  Screen::SetSize(540, 960);
}

TEST(CanvasScaleTest, MatchModes) {
  Engine eng;
  Canvas* c = eng.Scenes().ActiveScene()->CreateObject("Canvas")->AddComponent<Canvas>();
  // A screen twice as wide as the reference aspect: width ratio 1, height ratio 0.5.
  c->SetScreenMatchMode(Canvas::ScaleMode::MatchWidthOrHeight);
  c->SetMatchWidthOrHeight(0);
  EXPECT_NEAR(c->ScaleFactorFor(1080, 960), 1.0f, 1e-6);
  c->SetMatchWidthOrHeight(1);
  EXPECT_NEAR(c->ScaleFactorFor(1080, 960), 0.5f, 1e-6);
  c->SetMatchWidthOrHeight(0.5f);
  EXPECT_NEAR(c->ScaleFactorFor(1080, 960), std::sqrt(0.5f), 1e-6);
  c->SetScreenMatchMode(Canvas::ScaleMode::Expand);
  EXPECT_NEAR(c->ScaleFactorFor(1080, 960), 0.5f, 1e-6);
  c->SetScreenMatchMode(Canvas::ScaleMode::Shrink);
  EXPECT_NEAR(c->ScaleFactorFor(1080, 960), 1.0f, 1e-6);
}

// The canvas covers the screen: UI world positions are screen pixels from the bottom-left.
TEST_F(EngineUiFixture, CanvasMapsCanvasUnitsToScreenPixels) {
  RectTransform* corner = UIFactory::CreateRect(root(), "corner", {100, 100});
  corner->SetAnchoredRect({1, 1}, {0, 0}, {100, 100});
  Step();
  Vec2 c[4];
  corner->GetWorldCorners(c);
  EXPECT_EQ(c[2], Vec2(540, 960));  // top-right corner of the screen
  EXPECT_EQ(c[0], Vec2(490, 910));  // 100 canvas units are 50 pixels
  EXPECT_EQ(canvas->canvasSize(), Vec2(1080, 1920));

  // A bigger window of the same shape: the same layout, twice the pixels.
  Screen::SetSize(1080, 1920);
  Canvas::ForceUpdateCanvases();
  corner->GetWorldCorners(c);
  EXPECT_EQ(c[2], Vec2(1080, 1920));
  EXPECT_EQ(c[0], Vec2(980, 1820));

  // A wider screen keeps the whole reference height and gains width.
  Screen::SetSize(1200, 960);
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(canvas->canvasSize(), Vec2(2400, 1920));
  corner->GetWorldCorners(c);
  EXPECT_EQ(c[2], Vec2(1200, 960));
  Screen::SetSize(540, 960);
}

}  // namespace
}  // namespace bd::engine::uitest
