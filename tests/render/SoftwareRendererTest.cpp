// Draw lists played by the software renderer: letterbox, text as coverage, and the copies of
// pictures and text lines it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/CopyKeeping.h"
#include "engine/render/Picture.h"
#include "engine/render/PictureKit.h"
#include "engine/render/PicturePainter.h"
#include "engine/render/SdlFontCache.h"
#include "engine/render/SdlRuntime.h"
#include "engine/render/SoftwareRenderer.h"

namespace bd::engine {
namespace {

constexpr uint32_t kGuard = 0xA5A5A5A5u;

// Pixels of the given size with guard rows before and after them.
struct Pixels {
  int w, h;
  std::vector<uint32_t> memory;
  Pixels(int width, int height) : w(width), h(height), memory(static_cast<size_t>(width) * (height + 2), kGuard) {}
  uint32_t* data() { return memory.data() + w; }
  uint32_t At(int x, int y) const { return memory[static_cast<size_t>(y + 1) * w + x] & 0xFFFFFF; }
  bool GuardsIntact() const {
    for (int i = 0; i < w; ++i)
      if (memory[static_cast<size_t>(i)] != kGuard || memory[memory.size() - 1 - static_cast<size_t>(i)] != kGuard) return false;
    return true;
  }
};

PicturePtr Painted(Color c, int size = 32) {
  return std::make_shared<Picture>(size, size, [c, size](Picture& p) {
    PicturePainter(p).RoundedRect({0, 0, static_cast<float>(size), static_cast<float>(size)}, 0, c);
  });
}

void Quad(DrawList& list, const PicturePtr& picture, float x, float y, float w, float h) {
  Vec2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  list.AddQuad(picture, corners, 0, 0, 1, 1, Color(1, 1, 1, 1));
}

class SoftwareRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SdlRuntime::Acquire(false, &error)) << error;
    acquired = true;
  }
  void TearDown() override {
    if (acquired) SdlRuntime::Release(false);
  }
  bool acquired = false;
};

TEST_F(SoftwareRendererTest, AWideOutputIsLetterboxedWithBlackBars) {
  Pixels px(200, 160);  // the 9:16 game area is 90 wide in the middle
  SoftwareRenderer r(SdlFontCache::RuntimeRasterizer());
  r.SetTarget(px.data(), px.w, px.h, static_cast<size_t>(px.w) * 4);
  DrawList list;
  list.Reset(90, 160);
  list.AddRect({0, 0, 90, 160}, Color(1, 0, 0, 1));
  r.Render(list);
  EXPECT_EQ(px.At(100, 80), 0xFF0000u);
  EXPECT_EQ(px.At(55, 80), 0xFF0000u);   // the viewport starts at 55
  EXPECT_EQ(px.At(54, 80), 0x000000u);   // the bar
  EXPECT_EQ(px.At(145, 80), 0x000000u);
  EXPECT_TRUE(px.GuardsIntact());
  ASSERT_EQ(r.paintedAreas().size(), 1u);
  EXPECT_EQ(r.paintedAreas()[0], (PixelRect{0, 0, 200, 160}));
}

TEST_F(SoftwareRendererTest, AFrameMadeForALargerWindowIsScaledIntoTheSmallest) {
  // A 540x960 frame drawn into a window already resized to its minimum, 90x160.
  Pixels px(90, 160);
  SoftwareRenderer r(SdlFontCache::RuntimeRasterizer());
  r.SetTarget(px.data(), px.w, px.h, static_cast<size_t>(px.w) * 4);
  DrawList list;
  list.Reset(540, 960);
  list.AddRect({0, 0, 540, 960}, Color(0, 0, 1, 1));
  Quad(list, Painted(Color(1, 0, 0, 1), 64), 270, 480, 270, 480);  // the lower right quarter
  list.AddText("Score 1250", 48, true, Color(1, 1, 1, 1), {10, 10}, {1, 0}, {0, 1});
  Vec2 far[4] = {{-1e6f, -1e6f}, {1e6f, -1e6f}, {1e6f, 1e6f}, {-1e6f, 1e6f}};
  list.AddQuad(nullptr, far, 0, 0, 1, 1, Color(0, 1, 0, 0.01f));
  r.Render(list);
  EXPECT_TRUE(px.GuardsIntact());
  const uint32_t blue = px.At(20, 120);  // the background, left of the red quarter
  EXPECT_GE(blue & 0xFF, 250u) << std::hex << blue;
  EXPECT_LE((blue >> 16) & 0xFF, 5u) << std::hex << blue;
  const uint32_t red = px.At(70, 140);
  EXPECT_GE((red >> 16) & 0xFF, 250u) << std::hex << red;
  // Changing a small part paints only near it.
  DrawList next = list;
  next.AddRect({500, 900, 20, 20}, Color(1, 1, 0, 1));
  EXPECT_TRUE(r.RenderChanges(next, list));
  EXPECT_TRUE(px.GuardsIntact());
  ASSERT_EQ(r.paintedAreas().size(), 1u);
  const PixelRect& a = r.paintedAreas()[0];
  EXPECT_LE(a.width() * a.height(), 10 * 10);
  EXPECT_GE(a.x1, 87);
  EXPECT_GE(a.y1, 154);
}

TEST_F(SoftwareRendererTest, TextIsKeptAsOneByteAPixelAndDrawnInItsColour) {
  SdlFontCache* fonts = SdlRuntime::Fonts();
  ASSERT_TRUE(fonts && fonts->ok()) << "DejaVu fonts missing";
  CoverageImage line;
  ASSERT_TRUE(fonts->RenderCoverage("HELLO", 40, true, line));
  ASSERT_GT(line.width, 40);
  ASSERT_GT(line.height, 20);

  Pixels px(200, 356);
  SoftwareRenderer r(SdlFontCache::RuntimeRasterizer());
  r.SetTarget(px.data(), px.w, px.h, static_cast<size_t>(px.w) * 4);
  DrawList list;
  list.Reset(200, 356);
  list.AddText("HELLO", 40, true, Color(0, 1, 0, 1), {20, 30}, {1, 0}, {0, 1});
  r.Render(list);
  EXPECT_EQ(r.textLineCount(), 1u);
  EXPECT_EQ(r.copyBytes(), static_cast<size_t>(line.width) * line.height);  // a quarter of RGBA
  int green = 0, outside = 0;
  for (int y = 0; y < px.h; ++y)
    for (int x = 0; x < px.w; ++x) {
      const uint32_t c = px.At(x, y);
      const bool in = x >= 20 && x < 20 + line.width && y >= 30 && y < 30 + line.height;
      if (!in) outside += c != 0;
      else green += c == 0x00FF00u;
      if (in) {
        EXPECT_EQ(c & 0xFF00FF, 0u) << "only green at " << x << "," << y;
      }
    }
  EXPECT_GT(green, 100);
  EXPECT_EQ(outside, 0);
}

TEST_F(SoftwareRendererTest, WithoutFontsTextIsLeftOutAndTheRestDrawn) {
  Pixels px(90, 160);
  SoftwareRenderer r([](const std::string&, int, bool, CoverageImage&) { return false; });
  r.SetTarget(px.data(), px.w, px.h, static_cast<size_t>(px.w) * 4);
  DrawList list;
  list.Reset(90, 160);
  list.AddRect({0, 0, 90, 160}, Color(1, 0, 0, 1));
  list.AddText("Gold", 14, false, Color(0, 0, 0, 1), {2, 2}, {1, 0}, {0, 1});
  r.Render(list);
  EXPECT_EQ(r.textLineCount(), 0u);
  EXPECT_EQ(px.At(5, 5), 0xFF0000u);
}

TEST_F(SoftwareRendererTest, CopiesLiveWhileShownAndAreMadeSmallForSmallDrawing) {
  Pixels px(90, 160);
  SoftwareRenderer r(SdlFontCache::RuntimeRasterizer());
  r.SetTarget(px.data(), px.w, px.h, static_cast<size_t>(px.w) * 4);
  auto lobby = Painted(Color(1, 0, 0, 1), 128);
  auto shared = Painted(Color(0, 1, 0, 1));
  auto plain = std::make_shared<Picture>(32, 32);  // cannot paint itself again: keeps its copy
  plain->Set(0, 0, {1, 2, 3, 255});
  DrawList list;
  list.Reset(90, 160);
  Quad(list, lobby, 0, 0, 30, 30);  // 128 px drawn at 30: a quarter each way
  Quad(list, shared, 40, 0, 32, 32);
  Quad(list, plain, 0, 40, 32, 32);
  list.AddText("Lobby", 14, false, Color(1, 1, 1, 1), {2, 100}, {1, 0}, {0, 1});
  r.Render(list);
  EXPECT_EQ(r.ReductionOf(*lobby), 4);
  EXPECT_EQ(r.ReductionOf(*shared), 1);
  EXPECT_FALSE(shared->painted()) << "the copy is kept, the picture's own pixels let go";
  EXPECT_EQ(px.At(15, 15), 0xFF0000u);

  DrawList big;
  big.Reset(90, 160);
  Quad(big, lobby, 0, 0, 90, 90);  // drawn larger: made again with every pixel
  Quad(big, shared, 40, 0, 32, 32);
  r.ReleaseUnseenAfterNextFrame();
  r.Render(big);
  EXPECT_EQ(r.ReductionOf(*lobby), 1);
  EXPECT_TRUE(r.HasCopyOf(*plain));  // its only copy
  EXPECT_EQ(r.pictureCopyCount(), 3u);
  EXPECT_EQ(r.textLineCount(), 0u);  // not drawn by the new screen's first frame
  EXPECT_EQ(px.At(45, 45), 0xFF0000u);
}

TEST_F(SoftwareRendererTest, APictureGrowingInIsPaintedOnceAndLetGoOnceItsSizeSettles) {
  Pixels px(540, 960);
  SoftwareRenderer r(SdlFontCache::RuntimeRasterizer());
  r.SetTarget(px.data(), px.w, px.h, static_cast<size_t>(px.w) * 4);
  int paints = 0;
  auto wheel = std::make_shared<Picture>(360, 360, [&paints](Picture& p) {
    ++paints;
    PicturePainter(p).RoundedRect({0, 0, 360, 360}, 0, Color(0.6f, 0.4f, 0.2f, 1));
  });
  DrawList list;
  // Its first frames at a quarter, a third and then over half its size: a copy at each.
  for (float size : {90.0f, 120.0f, 200.0f}) {
    list.Reset(540, 960);
    Quad(list, wheel, 100, 100, size, size);
    r.Render(list);
  }
  EXPECT_EQ(r.ReductionOf(*wheel), 1);
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(wheel->painted()) << "a copy with every pixel: the picture's own let go at once";

  auto badge = std::make_shared<Picture>(128, 128, [&paints](Picture& p) {
    ++paints;
    PicturePainter(p).RoundedRect({0, 0, 128, 128}, 0, Color(0, 0, 1, 1));
  });
  list.Reset(540, 960);
  Quad(list, badge, 0, 0, 30, 30);  // a quarter each way
  for (int frame = 0; frame < 40; ++frame) {
    r.Render(list);
    if (frame == 1) {
      EXPECT_TRUE(badge->painted()) << "kept while the reduced copy is new";
    }
  }
  EXPECT_EQ(r.ReductionOf(*badge), 4);
  EXPECT_FALSE(badge->painted()) << "let go once the size settled";
  EXPECT_EQ(paints, 2);
}

TEST_F(SoftwareRendererTest, CopiesOfRepaintablePicturesStayWithinTheBudgetOldestDrawnFirst) {
  Pixels px(540, 960);
  SoftwareRenderer r(SdlFontCache::RuntimeRasterizer());
  r.SetTarget(px.data(), px.w, px.h, static_cast<size_t>(px.w) * 4);
  int paints = 0;
  auto wheelOf = [&paints](Color c) {
    return std::make_shared<Picture>(360, 360, [&paints, c](Picture& p) {
      ++paints;
      PicturePainter(p).RoundedRect({0, 0, 360, 360}, 0, c);
    });
  };
  auto plain = std::make_shared<Picture>(360, 360);  // its copy is its only one: never dropped
  plain->Set(0, 0, {9, 9, 9, 255});
  // One wheel after another, each shown alone for a frame, as the stages of a match go by.
  std::vector<PicturePtr> wheels;
  DrawList list;
  const size_t oneCopy = size_t{361} * 361 * 4;
  const size_t wheelCount = CopyKeeping::kPictureBudgetBytes / oneCopy + 3;
  for (size_t i = 0; i < wheelCount; ++i) {
    wheels.push_back(wheelOf(Color(0.1f * static_cast<float>(i % 10), 0.5f, 0.2f, 1)));
    list.Reset(540, 960);
    Quad(list, plain, 0, 600, 360, 360);
    Quad(list, wheels.back(), 100, 100, 360, 360);
    r.Render(list);
  }
  EXPECT_EQ(paints, static_cast<int>(wheelCount));
  EXPECT_TRUE(r.HasCopyOf(*plain));
  EXPECT_TRUE(r.HasCopyOf(*wheels.back()));
  EXPECT_FALSE(r.HasCopyOf(*wheels.front())) << "the least recently drawn goes first";
  EXPECT_LE(r.copyBytes(), CopyKeeping::kPictureBudgetBytes + 2 * oneCopy) << "the budget and the plain picture's copy";

  // Drawn again, a dropped wheel is painted again and shows as before.
  list.Reset(540, 960);
  Quad(list, wheels.front(), 0, 0, 360, 360);
  r.Render(list);
  EXPECT_EQ(paints, static_cast<int>(wheelCount) + 1);
  EXPECT_EQ(px.At(180, 180), 0x008033u);
}

// Dialogs wait beside the screen: what lies wholly outside is neither painted nor made, and
// anything reaching in by a pixel still is.
TEST_F(SoftwareRendererTest, WhatLiesWhollyOutsideTheScreenIsNotPaintedNorMade) {
  Pixels px(90, 160);
  std::vector<std::string> made;
  auto rasterizer = SdlFontCache::RuntimeRasterizer();
  SoftwareRenderer r([&](const std::string& text, int size, bool bold, CoverageImage& out) {
    made.push_back(text);
    return rasterizer(text, size, bold, out);
  });
  r.SetTarget(px.data(), px.w, px.h, static_cast<size_t>(px.w) * 4);
  struct Case {
    const char* what;
    float x, y;
    bool shown;
  };
  const Case cases[] = {
      {"right of the screen", 100, 40, false}, {"below it", 10, 170, false},    {"left of it", -40, 40, false},
      {"above it", 10, -40, false},            {"reaching in from the left", -31.4f, 40, true},
      {"reaching in from above", 10, -31.4f, true}, {"on it", 30, 60, true}};
  DrawList list;
  list.Reset(90, 160);
  std::vector<PicturePtr> pictures;
  for (const Case& c : cases) {
    pictures.push_back(Painted(Color(1, 0, 0, 1), 32));
    Quad(list, pictures.back(), c.x, c.y, 32, 32);
  }
  // Text grows right and down from its origin, so only origins right of or below the screen are
  // known to be outside before the text is made.
  list.AddText("Beside", 12, false, Color(1, 1, 1, 1), {95, 20}, {1, 0}, {0, 1});
  list.AddText("Below", 12, false, Color(1, 1, 1, 1), {5, 165}, {1, 0}, {0, 1});
  list.AddText("Left", 12, false, Color(1, 1, 1, 1), {-500, 20}, {1, 0}, {0, 1});
  list.AddText("Turned", 12, false, Color(1, 1, 1, 1), {95, 20}, {0, 1}, {-1, 0});
  list.AddText("Shown", 12, false, Color(1, 1, 1, 1), {5, 140}, {1, 0}, {0, 1});
  r.Render(list);
  EXPECT_TRUE(px.GuardsIntact());
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(r.HasCopyOf(*pictures[i]), cases[i].shown) << cases[i].what;
  EXPECT_EQ(px.At(0, 50), 0xFF0000u);   // 0.6 of a pixel in covers the first centre
  EXPECT_EQ(px.At(20, 0), 0xFF0000u);
  EXPECT_EQ(px.At(40, 70), 0xFF0000u);
  EXPECT_EQ(made, (std::vector<std::string>{"Left", "Turned", "Shown"}));
}

TEST_F(SoftwareRendererTest, ACopyOutOfSightIsKeptAsIfDrawnAndNotMadeAnewWhenItComesBack) {
  Pixels px(90, 160);
  int made = 0;
  auto rasterizer = SdlFontCache::RuntimeRasterizer();
  SoftwareRenderer r([&](const std::string& text, int size, bool bold, CoverageImage& out) {
    ++made;
    return rasterizer(text, size, bold, out);
  });
  r.SetTarget(px.data(), px.w, px.h, static_cast<size_t>(px.w) * 4);
  auto panel = Painted(Color(0, 1, 0, 1));
  auto frameAt = [&](float x) {
    DrawList list;
    list.Reset(90, 160);
    Quad(list, panel, x, 10, 32, 32);
    list.AddText("Retry", 14, false, Color(1, 1, 1, 1), {x, 60}, {1, 0}, {0, 1});
    return list;
  };
  r.Render(frameAt(10));
  ASSERT_TRUE(r.HasCopyOf(*panel));
  ASSERT_FALSE(panel->painted());
  // Longer out of sight than any copy not drawn is kept.
  const DrawList beside = frameAt(200);
  for (uint64_t i = 0; i < CopyKeeping::kPictureKeepFrames + 2 * CopyKeeping::kEvictEvery; ++i) r.Render(beside);
  EXPECT_TRUE(r.HasCopyOf(*panel));
  EXPECT_EQ(r.textLineCount(), 1u);
  r.Render(frameAt(10));
  EXPECT_FALSE(panel->painted()) << "painted again";
  EXPECT_EQ(made, 1);
  EXPECT_EQ(px.At(20, 20), 0x00FF00u);
}

// A layer wholly under an opaque one is passed over (its picture not even painted) with the
// same pixels as when both are drawn; one under a see-through layer, or not wholly covered, is
// drawn. The "both drawn" frame puts the upper layer in a clip of the whole frame, which draws
// the same but is never taken for a cover.
TEST_F(SoftwareRendererTest, ALayerWhollyUnderAnOpaqueOneIsPassedOverWithTheSamePixels) {
  struct Output {
    int w, h;
  };
  const Output outputs[] = {{90, 160}, {200, 160}, {91, 161}};  // exact, letterboxed, scaled
  struct Upper {
    const char* what;
    PicturePtr picture;  // none: a solid rectangle
    float alpha;
    float height;  // of the 160-pixel frame
    bool covers;
  };
  const PicturePtr gradient = PictureKit::VerticalGradient(Color::Hex(0x141A33), Color::Hex(0x232B52))->picture();
  const Upper uppers[] = {
      {"a gradient as the screens' backgrounds", gradient, 1, 160, true},
      {"an opaque picture", Painted(Color(0, 0, 1, 1)), 1, 160, true},
      {"a solid rectangle", nullptr, 1, 160, true},
      {"a half-transparent gradient", gradient, 0.5f, 160, false},
      {"a gradient a row short", gradient, 1, 159, false},
  };
  for (const Output& o : outputs) {
    for (const Upper& u : uppers) {
      SCOPED_TRACE(std::string(u.what) + " on " + std::to_string(o.w) + "x" + std::to_string(o.h));
      auto frame = [&](int& lowerPaints, bool clipUpper) {
        auto lower = std::make_shared<Picture>(16, 16, [&lowerPaints](Picture& p) {
          ++lowerPaints;
          PicturePainter(p).RoundedRect({0, 0, 16, 16}, 0, Color(1, 0, 0, 1));
        });
        DrawList list;
        list.Reset(90, 160);
        Quad(list, lower, 0, 0, 90, 160);
        if (clipUpper) list.SetClip(Rect{0, 0, 90, 160});
        Vec2 corners[4] = {{0, 0}, {90, 0}, {90, u.height}, {0, u.height}};
        list.AddQuad(u.picture, corners, 0, 0, 1, 1, Color(0.2f, 0.8f, 0.4f, 1).WithAlpha(u.alpha));
        return list;
      };
      Pixels passed(o.w, o.h), both(o.w, o.h);
      int paintsPassed = 0, paintsBoth = 0;
      SoftwareRenderer a(SdlFontCache::RuntimeRasterizer()), b(SdlFontCache::RuntimeRasterizer());
      a.SetTarget(passed.data(), o.w, o.h, static_cast<size_t>(o.w) * 4);
      b.SetTarget(both.data(), o.w, o.h, static_cast<size_t>(o.w) * 4);
      a.Render(frame(paintsPassed, false));
      b.Render(frame(paintsBoth, true));
      EXPECT_EQ(paintsBoth, 1);
      EXPECT_EQ(paintsPassed, u.covers ? 0 : 1);
      EXPECT_TRUE(passed.GuardsIntact());
      int differing = 0;
      for (int y = 0; y < o.h; ++y)
        for (int x = 0; x < o.w; ++x) differing += passed.At(x, y) != both.At(x, y);
      EXPECT_EQ(differing, 0);
      // Where the lower layer shows through, it is there.
      if (!u.covers) {
        EXPECT_NE(passed.At(o.w / 2, o.h - 1) & 0xFF0000u, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace bd::engine
