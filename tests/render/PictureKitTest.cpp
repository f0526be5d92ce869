#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/PictureKit.h"
#include "engine/render/PicturePainter.h"

namespace bd::engine {
namespace {

float Alpha(const Picture& p, int x, int y) { return p.At(x, y).a / 255.0f; }
float Luma(const Picture& p, int x, int y) {
  auto px = p.At(x, y);
  return (0.299f * px.r + 0.587f * px.g + 0.114f * px.b) / 255.0f;
}

TEST(PicturePainterTest, ShapesCoverTheirInsideWithASoftEdge) {
  Picture pic(64, 64);
  PicturePainter(pic).Circle({32, 32}, 20.5f, Color(1, 0, 0, 1));  // the top edge runs through row 11's centres
  EXPECT_EQ(pic.At(32, 32), (Picture::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(Alpha(pic, 2, 2), 0);
  EXPECT_EQ(Alpha(pic, 32, 5), 0);        // above the disc
  EXPECT_EQ(Alpha(pic, 32, 12), 1);       // just inside the top edge
  float edge = Alpha(pic, 32, 11);        // the pixel the edge cuts through
  EXPECT_GT(edge, 0.2f);
  EXPECT_LT(edge, 0.8f);
}

TEST(PicturePainterTest, SignedDistancesOfPolygonsAndBoxes) {
  std::vector<Vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case { Vec2 p; float d; };
  const Case cases[] = {{{5, 5}, -5}, {{5, 1}, -1}, {{15, 5}, 5}, {{13, 14}, 5}, {{10, 5}, 0}};
  for (auto c : cases) {
    EXPECT_NEAR(PicturePainter::SdPolygon(c.p, square), c.d, 1e-4) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(PicturePainter::SdRoundedBox(c.p, {0, 0, 10, 10}, 0), c.d, 1e-4);
  }
  // A concave L: the notch is outside.
  std::vector<Vec2> ell = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
  EXPECT_GT(PicturePainter::SdPolygon({7, 7}, ell), 0);
  EXPECT_LT(PicturePainter::SdPolygon({2, 7}, ell), 0);
  // Rounded corners cut the corner off.
  EXPECT_GT(PicturePainter::SdRoundedBox({0.5f, 0.5f}, {0, 0, 10, 10}, 4), 0);
}

TEST(PicturePainterTest, TransparentPixelsTakeTheirNeighboursColour) {
  Picture pic(8, 8);
  PicturePainter(pic).RoundedRect({2, 2, 4, 4}, 0, Color(0, 1, 0, 1));
  pic.BleedEdges();
  EXPECT_EQ(pic.At(1, 3), (Picture::Pixel{0, 255, 0, 0}));  // still invisible, but green
  EXPECT_EQ(pic.At(0, 0), (Picture::Pixel{0, 0, 0, 0}));    // too far
}

TEST(PictureKitTest, CachedPicturesAreSharedAndDistinctStylesAreNot) {
  auto a = PictureKit::Circle(32);
  auto b = PictureKit::Circle(32);
  auto c = PictureKit::Circle(33);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  PictureKit::WheelStyle boss;
  boss.face = true;
  EXPECT_NE(PictureKit::Wheel(), PictureKit::Wheel(boss));
  EXPECT_EQ(PictureKit::Wheel(), PictureKit::Wheel());
}

TEST(PictureKitTest, WheelIsAWoodenDiscWithADarkerRim) {
  PictureKit::WheelStyle st;
  st.diameterPx = 256;
  st.worldDiameter = 2.0f;
  auto s = PictureKit::Wheel(st);
  const Picture& p = *s->picture();
  ASSERT_EQ(p.width(), 256);
  EXPECT_FLOAT_EQ(s->size().x, 2.0f);
  EXPECT_EQ(Alpha(p, 2, 2), 0);           // corners are outside the disc
  EXPECT_EQ(Alpha(p, 128, 64), 1);
  auto mid = p.At(128, 64);
  EXPECT_GT(mid.r, mid.g);                // warm wood: red over green over blue
  EXPECT_GT(mid.g, mid.b);
  float wood = (Luma(p, 128, 70) + Luma(p, 70, 128) + Luma(p, 186, 128)) / 3;
  float rim = (Luma(p, 128, 4) + Luma(p, 4, 128) + Luma(p, 251, 128)) / 3;
  EXPECT_LT(rim, wood * 0.7f);
}

TEST(PictureKitTest, KnifeIsATipUpBladeOverADarkHandle) {
  auto s = PictureKit::Knife();
  const Picture& p = *s->picture();
  ASSERT_EQ(p.width(), 64);
  ASSERT_EQ(p.height(), 256);
  EXPECT_FLOAT_EQ(s->size().y, 1.6f);
  // The tip: only the middle column is covered near the top.
  EXPECT_GT(Alpha(p, 32, 6), 0.5f);
  EXPECT_EQ(Alpha(p, 10, 6), 0);
  // Steel blade (light, neutral) and wooden handle (dark, warm).
  auto blade = p.At(24, 100);
  auto handle = p.At(28, 200);
  EXPECT_EQ(blade.a, 255);
  EXPECT_EQ(handle.a, 255);
  EXPECT_GT(Luma(p, 24, 100), 0.6f);
  EXPECT_LT(Luma(p, 28, 200), 0.35f);
  EXPECT_GT(handle.r, handle.b);
  EXPECT_EQ(Alpha(p, 2, 200), 0);  // nothing beside the handle
}

TEST(PictureKitTest, GradientRunsFromTopToBottom) {
  auto s = PictureKit::VerticalGradient(Color::Hex(0x141A33), Color::Hex(0x232B52), 64);
  const Picture& p = *s->picture();
  auto top = p.At(0, 0), bottom = p.At(0, 63);
  EXPECT_NEAR(top.r, 0x14, 1);
  EXPECT_NEAR(top.b, 0x33, 1);
  EXPECT_NEAR(bottom.r, 0x23, 1);
  EXPECT_NEAR(bottom.b, 0x52, 1);
  EXPECT_LT(p.At(0, 20).b, p.At(0, 40).b);
}

TEST(PictureKitTest, PanelIsNineSlicedWithItsShadowOutside) {
  auto s = PictureKit::RoundedPanel(24, 18, 8, 0.45f);
  const Picture& p = *s->picture();
  const Insets& o = s->outset();
  EXPECT_GT(o.left, 18);
  EXPECT_GT(s->border().left, o.left + 24);
  int w = p.width(), h = p.height();
  int body = static_cast<int>(o.left);
  // Body: opaque white in the middle.
  EXPECT_EQ(p.At(w / 2, h / 2), (Picture::Pixel{255, 255, 255, 255}));
  // Shadow: dark and partly transparent below the body, fainter above it.
  auto below = p.At(w / 2, h - body + 4);
  auto above = p.At(w / 2, body - 4);
  EXPECT_LT(below.r, 40);
  EXPECT_GT(below.a, 30);
  EXPECT_GT(below.a, above.a);
  // The rounded corner leaves the body's corner pixel mostly uncovered by white.
  EXPECT_LT(Luma(p, body, body) * Alpha(p, body, body), 0.5f);
}

TEST(PictureKitTest, IconsHaveTheirColours) {
  struct Case {
    PictureKit::Icon icon;
    int x, y;  // a pixel inside the main shape, 128 px icon
    uint32_t rgb;
    int tolerance;
  };
  const Case cases[] = {
      {PictureKit::Icon::Coin, 64, 30, 0xF5C542, 40},  {PictureKit::Icon::Dollar, 30, 64, 0x2ECC71, 20},
      {PictureKit::Icon::Heart, 64, 70, 0xE74C3C, 40}, {PictureKit::Icon::HeartLost, 64, 70, 0x6B7280, 30},
      {PictureKit::Icon::Star, 64, 64, 0xF5C542, 60},  {PictureKit::Icon::Bomb, 56, 110, 0x2A2E3E, 40},
      {PictureKit::Icon::Gear, 64, 16, 0xFFFFFF, 0},   {PictureKit::Icon::Close, 64, 64, 0xFFFFFF, 0},
      {PictureKit::Icon::BackArrow, 40, 64, 0xFFFFFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.icon));
    const Picture& p = *PictureKit::IconSprite(c.icon, 128)->picture();
    auto px = p.At(c.x, c.y);
    EXPECT_EQ(px.a, 255);
    EXPECT_NEAR(px.r, (c.rgb >> 16) & 0xFF, c.tolerance);
    EXPECT_NEAR(px.g, (c.rgb >> 8) & 0xFF, c.tolerance);
    EXPECT_NEAR(px.b, c.rgb & 0xFF, c.tolerance);
    EXPECT_EQ(p.At(1, 1).a, 0);  // every icon leaves its corners clear
  }
  // The gear has a hole; the close cross has none in its middle but gaps between the arms.
  const Picture& gear = *PictureKit::IconSprite(PictureKit::Icon::Gear, 128)->picture();
  EXPECT_EQ(gear.At(64, 64).a, 0);
  const Picture& close = *PictureKit::IconSprite(PictureKit::Icon::Close, 128)->picture();
  EXPECT_EQ(close.At(64, 30).a, 0);
}

TEST(PictureKitTest, AvatarsDifferByIndexAndWrapAround) {
  const Picture& a = *PictureKit::Avatar(0, 64)->picture();
  const Picture& b = *PictureKit::Avatar(1, 64)->picture();
  EXPECT_NE(a.At(6, 32), b.At(6, 32));  // background colours differ
  EXPECT_EQ(PictureKit::Avatar(PictureKit::AvatarCount() + 1, 64), PictureKit::Avatar(1, 64));
  EXPECT_EQ(PictureKit::Avatar(-1, 64), PictureKit::Avatar(PictureKit::AvatarCount() - 1, 64));
  // A light figure in the middle over the darker background, clipped to the disc.
  EXPECT_GT(Luma(a, 32, 26), Luma(a, 6, 32));
  EXPECT_EQ(a.At(0, 0).a, 0);
}

}  // namespace
}  // namespace bd::engine
