// The software canvas against pixels worked out by hand, and the shapes that break rasterisers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/CanvasImage.h"
#include "engine/render/SoftwareCanvas.h"

namespace bd::engine {
namespace {

// Draws shapes through SoftwareCanvas into a small pixel buffer and compares the result with
// colours and pixel counts worked out by hand. Target owns the pixels, surrounds them with guard
// words and hands the canvas a pointer to the inner part, so a draw call is followed by reading
// pixels back and checking the border. The larger tests run tables of cases, each on a fresh
// Target, so a clip set by one case cannot reach the next. Pixels are 32-bit words with alpha in
// the top byte, then red, green and blue.
constexpr uint32_t kGuard = 0x5A5A5A5Au;
constexpr uint32_t kBlue = 0xFF0000FFu;

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
// Compares the three low bytes only. Alpha is ignored, which lets the tables write colours as
// 0xRRGGBB while the canvas holds 0xFF in the top byte.
bool Near(uint32_t a, uint32_t b, int tol) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tol) return false;
  return true;
}

// A canvas on pixels with a border of guard values around them (and a wider row pitch), so
// that a write outside the target shows even without the address sanitiser.
struct Target {
  static constexpr int kBorder = 8;
  int w, h;
  // Counted in pixels, not bytes. It must stay declared before memory, whose initialiser uses it:
  // members are initialised in the order of declaration.
  size_t stride;
  // Must not be resized once the constructor has run, because the canvas was given a pointer into
  // it.
  std::vector<uint32_t> memory;
  SoftwareCanvas canvas;

  Target(int width, int height, uint32_t fill = kBlue)
      : w(width), h(height), stride(static_cast<size_t>(width) + 2 * kBorder),
        memory(stride * (static_cast<size_t>(height) + 2 * kBorder), kGuard) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) At(x, y) = fill;
    // The canvas takes its row pitch in bytes: a 64-pixel-wide target has a stride of 64 + 16 = 80
    // pixels, so 320 is passed.
    canvas.SetTarget(&At(0, 0), w, h, stride * 4);
  }
  // Maps target coordinates past the border: with a width of 64, At(0, 0) is word 8 * 80 + 8 =
  // 648.
  uint32_t& At(int x, int y) { return memory[(static_cast<size_t>(y) + kBorder) * stride + kBorder + static_cast<size_t>(x)]; }
  // Turns each index back into a row and column of the padded buffer and skips those of the target
  // itself. Unsigned arithmetic is enough, since the border is compared before anything is
  // subtracted.
  bool GuardsIntact() {
    for (size_t i = 0; i < memory.size(); ++i) {
      const size_t row = i / stride, col = i % stride;
      const bool inside = row >= kBorder && row < kBorder + static_cast<size_t>(h) && col >= kBorder && col < kBorder + static_cast<size_t>(w);
      if (!inside && memory[i] != kGuard) return false;
    }
    return true;
  }
  // Compares whole words, alpha included, so unlike Near it also counts a pixel whose alpha alone
  // has changed.
  int CountNot(uint32_t c) {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += At(x, y) != c;
    return n;
  }
};

// Takes colour that is not premultiplied; FromRgba does the multiplying. With a left at 255 the
// picture is opaque.
CanvasImage Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = r, rgba[i + 1] = g, rgba[i + 2] = b, rgba[i + 3] = a;
  return CanvasImage::FromRgba(rgba.data(), w, h, static_cast<size_t>(w) * 4);
}

// Builds a parallelogram from its centre and two half-axes, in the corner order DrawQuad is given
// elsewhere here: top left, top right, bottom right, bottom left when not turned. Centre {32, 32}
// with {30, 0} and {0, 30} spans 2 to 62 both ways.
void Corners(Vec2 out[4], Vec2 centre, Vec2 halfX, Vec2 halfY) {
  out[0] = centre - halfX - halfY, out[1] = centre + halfX - halfY, out[2] = centre + halfX + halfY, out[3] = centre - halfX + halfY;
}

TEST(CanvasImageTest, PremultipliesAndRepeatsTheLastColumnAndRow) {
  const uint8_t rgba[] = {255, 0, 0, 128, 0, 255, 0, 255};  // 2x1: half-transparent red, green
  CanvasImage img = CanvasImage::FromRgba(rgba, 2, 1, 8);
  ASSERT_TRUE(img.valid());
  EXPECT_FALSE(img.opaque);
  // Red 255 at alpha 128 becomes 255 * 128 / 255 = 128, hence 0x80 in both the alpha and the red
  // byte.
  EXPECT_EQ(img.At(0, 0), 0x80800000u);
  EXPECT_EQ(img.At(1, 0), 0xFF00FF00u);
  // Column 2 lies one past the width of 2, and row 1 below is one past the height of 1: the image
  // stores an extra column and row that may be read.
  EXPECT_EQ(img.At(2, 0), img.At(1, 0));  // the repeated column
  EXPECT_EQ(img.At(0, 1), img.At(0, 0));  // the repeated row
  EXPECT_TRUE(Solid(3, 3, 1, 2, 3).opaque);
}

// Each case draws on a 64x64 blue canvas; every listed pixel must be near its colour.
TEST(SoftwareCanvasTest, ShapesGiveTheExpectedPixels) {
  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  struct Case {
    const char* what;
    std::function<void(SoftwareCanvas&)> draw;
    std::vector<Probe> probes;
    int tolerance;
  };
  // Static storage lets the lambdas in the table name these pictures without capturing them.
  static const CanvasImage red = Solid(8, 8, 255, 0, 0);
  static const CanvasImage white = Solid(4, 4, 255, 255, 255);
  // Black to white, left to right: smoothed across when stretched.
  static const CanvasImage ramp = [] {
    const uint8_t rgba[] = {0, 0, 0, 255, 255, 255, 255, 255};
    return CanvasImage::FromRgba(rgba, 2, 1, 8);
  }();
  static const CoverageImage text = [] {
    CoverageImage c;
    c.width = 3, c.height = 1, c.alpha = {255, 128, 0};
    return c;
  }();
  const Case cases[] = {
      {"a rotated square (45 degrees, 20 px across its sides)",
       [](SoftwareCanvas& c) {
         Vec2 k[4];
         // Each half-axis {h, h} has length 10, giving sides of 20. The tips lie 14.14 from the
         // centre, so the lowest is at y 46.14 and pixel 46, whose centre is at 46.5, stays blue.
         const float h = 10 / std::sqrt(2.0f);
         Corners(k, {32, 32}, {h, h}, {-h, h});
         c.DrawQuad(&red, k, 0, 0, 1, 1, Color(1, 1, 1, 1));
       },
       // Inside: the centre and along the diagonals' axes; outside: past the tips and corners.
       {{32, 32, 0xFF0000}, {32, 25, 0xFF0000}, {38, 32, 0xFF0000}, {32, 46, 0x0000FF}, {16, 32, 0x0000FF}, {24, 24, 0x0000FF},
        {40, 40, 0x0000FF}},
       2},
      {"a quad clipped to a band",
       [](SoftwareCanvas& c) {
         // The right edge of a clip is exclusive: columns 10 and 19 are painted, 9 and 20 are not,
         // although the quad spans 2 to 62.
         c.SetClip({10, 0, 20, 64});
         Vec2 k[4];
         Corners(k, {32, 32}, {30, 0}, {0, 30});
         c.DrawQuad(&red, k, 0, 0, 1, 1, Color(1, 1, 1, 1));
       },
       {{10, 32, 0xFF0000}, {19, 5, 0xFF0000}, {9, 32, 0x0000FF}, {20, 32, 0x0000FF}, {40, 32, 0x0000FF}},
       0},
      {"a tinted, half-transparent quad",
       [](SoftwareCanvas& c) {
         Vec2 k[4];
         Corners(k, {32, 32}, {16, 0}, {0, 16});
         // The tint multiplies the white texels to red at half alpha, and over blue that leaves
         // about 128 of each.
         c.DrawQuad(&white, k, 0, 0, 1, 1, Color(1, 0, 0, 0.5f));
       },
       // Half red over blue.
       {{32, 32, 0x800080}, {17, 17, 0x800080}, {50, 32, 0x0000FF}},
       2},
      {"a picture stretched smooth, then mirrored",
       [](SoftwareCanvas& c) {
         // Two texels over 64 pixels are 32 pixels apiece. Pixel 24 has its centre at 24.5, which
         // is (24.5 - 16) / 32 = 0.27 of the way to white, or about 68, within the tolerance of
         // 0x42.
         Vec2 k[4] = {{0, 0}, {64, 0}, {64, 10}, {0, 10}};
         c.DrawQuad(&ramp, k, 0, 0, 1, 1, Color(1, 1, 1, 1));
         Vec2 m[4] = {{0, 20}, {64, 20}, {64, 30}, {0, 30}};
         // Swapping u0 and u1 mirrors the picture, so white is now on the left.
         c.DrawQuad(&ramp, m, 1, 0, 0, 1, Color(1, 1, 1, 1));
       },
       // Texel centres at 16 and 48: flat outside them, halfway in the middle.
       {{2, 5, 0x000000}, {61, 5, 0xFFFFFF}, {32, 5, 0x818181}, {24, 5, 0x424242}, {2, 25, 0xFFFFFF}, {61, 25, 0x000000}},
       4},
      {"a solid rectangle, half transparent, snapped to whole pixels",
       [](SoftwareCanvas& c) {
         // Edges at 10.4 and 20.4 go to 10 and 20, so pixels 10 to 19 are painted at full strength
         // with no softer rim. Half yellow over blue gives 128 in every channel.
         Vec2 k[4] = {{10.4f, 10.4f}, {20.4f, 10.4f}, {20.4f, 20.4f}, {10.4f, 20.4f}};
         c.DrawQuad(nullptr, k, 0, 0, 1, 1, Color(1, 1, 0, 0.5f));
       },
       {{10, 10, 0x808080}, {19, 19, 0x808080}, {20, 20, 0x0000FF}, {9, 10, 0x0000FF}},
       2},
      {"a line of text coverage in its colour",
       [](SoftwareCanvas& c) {
         // The quad is exactly as large as the 3x1 coverage, so each alpha value lands on one
         // pixel: 255 gives pure green, 128 mixes about half and half, and 0 leaves the blue.
         Vec2 k[4] = {{5, 5}, {8, 5}, {8, 6}, {5, 6}};
         c.DrawCoverage(text, k, Color(0, 1, 0, 1));
       },
       {{5, 5, 0x00FF00}, {6, 5, 0x00807F}, {7, 5, 0x0000FF}, {5, 6, 0x0000FF}},
       1},
      {"a mesh triangle with a colour at each corner",
       [](SoftwareCanvas& c) {
         // The long edge runs along x + y = 60, which puts pixel (40, 40) well outside. Colours
         // are blended by nearness to the corners, so around (20, 20) each contributes about 85.
         DrawVertex v[3] = {DrawVertex::Make({0, 0}, Color(1, 0, 0, 1)), DrawVertex::Make({60, 0}, Color(0, 1, 0, 1)),
                            DrawVertex::Make({0, 60}, Color(0, 0, 1, 1))};
         const int idx[3] = {0, 1, 2};
         c.DrawTriangles(nullptr, v, 3, idx, 3);
       },
       // Near each corner its colour; the centroid a third of each; beyond the long edge, untouched.
       {{1, 0, 0xFA0301}, {58, 0, 0x03F901}, {0, 58, 0x0301F9}, {19, 19, 0x545454}, {40, 40, 0x0000FF}},
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target t(64, 64);
    c.draw(t.canvas);
    for (const Probe& p : c.probes)
      EXPECT_TRUE(Near(t.At(p.x, p.y), p.rgb, c.tolerance)) << "at " << p.x << "," << p.y << ": " << std::hex << t.At(p.x, p.y);
    EXPECT_TRUE(t.GuardsIntact());
  }
}

TEST(SoftwareCanvasTest, TrianglesSharingAnEdgeCoverItsPixelsOnce) {
  // Two half-transparent triangles making a square: a pixel blended twice would be darker.
  Target t(32, 32, 0xFF000000u);
  // The shared diagonal from (4, 4) to (28, 28) passes exactly through pixel centres such as (4.5,
  // 4.5), so a tie must go to just one triangle. One blend of half white over black gives 128; two
  // would give about 191 and none would leave 0.
  DrawVertex v[4] = {DrawVertex::Make({4, 4}, Color(1, 1, 1, 0.5f)), DrawVertex::Make({28, 4}, Color(1, 1, 1, 0.5f)),
                     DrawVertex::Make({28, 28}, Color(1, 1, 1, 0.5f)), DrawVertex::Make({4, 28}, Color(1, 1, 1, 0.5f))};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  t.canvas.DrawTriangles(nullptr, v, 4, idx, 6);
  for (int y = 4; y < 28; ++y)
    for (int x = 4; x < 28; ++x) ASSERT_TRUE(Near(t.At(x, y), 0x808080, 1)) << x << "," << y << ": " << std::hex << t.At(x, y);
  // The exact count also shows that nothing was painted outside the square: row and column 28 are
  // excluded.
  EXPECT_EQ(t.CountNot(0xFF000000u), 24 * 24);
}

TEST(SoftwareCanvasTest, AQuadThatIsNoParallelogramIsDrawnAsTwoTriangles) {
  Target t(64, 64);
  static const CanvasImage red = Solid(4, 4, 255, 0, 0);
  // Opposite corners sum to {50, 50} and {70, 50}; in a parallelogram the sums would be equal.
  // Completing one from the first, second and fourth corners would paint (48, 38), which the probe
  // below expects to stay blue.
  Vec2 k[4] = {{10, 10}, {50, 10}, {40, 40}, {20, 40}};  // a trapezoid
  t.canvas.DrawQuad(&red, k, 0, 0, 1, 1, Color(1, 1, 1, 1));
  EXPECT_TRUE(Near(t.At(30, 25), 0xFF0000, 2));
  EXPECT_TRUE(Near(t.At(12, 38), 0x0000FF, 0));  // outside the slanted side
  EXPECT_TRUE(Near(t.At(48, 38), 0x0000FF, 0));
}

// Shapes that crash rasterisers or write past the pixels: nothing outside the target or the
// clip may change, and whatever does change lies within the shape's bounds.
TEST(SoftwareCanvasTest, HostileShapesStayInsideTheTargetAndTheClip) {
  static const CanvasImage red = Solid(16, 16, 255, 0, 0);
  static const CanvasImage one = Solid(1, 1, 0, 255, 0);
  static const CanvasImage holed = Solid(16, 16, 255, 0, 0, 0);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    PixelRect clip;  // where pixels may change
    std::function<void(SoftwareCanvas&)> draw;
    // Bounds on the number of changed pixels. Equal bounds demand an exact count, while 0 to 90 *
    // 160 accepts any picture and leaves only the guards and the clip to be checked.
    int minChanged, maxChanged;
  };
  auto quad = [](SoftwareCanvas& c, const CanvasImage* img, Vec2 a, Vec2 b, Vec2 d, Vec2 e, float u0 = 0, float v0 = 0,
                 float u1 = 1, float v1 = 1) {
    Vec2 k[4] = {a, b, d, e};
    c.DrawQuad(img, k, u0, v0, u1, v1, Color(1, 1, 1, 1));
  };
  // Must match the size of the Target made in the loop below.
  const PixelRect all{0, 0, 90, 160};
  const Case cases[] = {
      {"partly off every edge", all, [&](SoftwareCanvas& c) { quad(c, &red, {-50, -50}, {140, -50}, {140, 210}, {-50, 210}); }, 90 * 160,
       90 * 160},
      {"turned, partly off the corner", all,
       [&](SoftwareCanvas& c) {
         Vec2 k[4];
         // A square with half-axes of length 36.06 has an area of 5200. Centred on the target's
         // corner, a quarter of it is visible, about 1300 pixels, which falls between the bounds.
         Corners(k, {0, 0}, {30, 20}, {-20, 30});
         c.DrawQuad(&red, k, 0, 0, 1, 1, Color(1, 1, 1, 1));
       },
       200, 2000},
      {"wholly off screen", all, [&](SoftwareCanvas& c) { quad(c, &red, {100, 200}, {150, 200}, {150, 260}, {100, 260}); }, 0, 0},
      {"far off, huge coordinates", all,
       [&](SoftwareCanvas& c) { quad(c, &red, {-3e9f, -3e9f}, {3e9f, -3e9f}, {3e9f, 3e9f}, {-3e9f, 3e9f}); }, 0, 90 * 160},
      {"corners at the float limit (their sums overflow)", all,
       [&](SoftwareCanvas& c) {
         const float big = std::numeric_limits<float>::max();
         // The corners are finite but the width, big - (-big), overflows to infinity, so a check
         // of the corners alone does not cover this case.
         quad(c, &red, {-big, 10}, {big, 10}, {big, 20}, {-big, 20});
         quad(c, &red, {-big, -big}, {big, -big}, {big, big}, {-big, big});
         Vec2 k[4];
         Corners(k, {45, 80}, {big / 2, big / 2}, {-big / 2, big / 2});
         c.DrawQuad(&red, k, 0, 0, 1, 1, Color(1, 1, 1, 1));
       },
       0, 90 * 160},
      {"infinite and NaN corners", all,
       [&](SoftwareCanvas& c) {
         quad(c, &red, {0, 0}, {inf, 0}, {inf, inf}, {0, inf});
         quad(c, &red, {nan, 0}, {10, 0}, {10, 10}, {0, 10});
         // The corners are good here and only u0 is NaN; the quad must still be left out whole.
         quad(c, &red, {0, 0}, {10, 0}, {10, 10}, {0, 10}, nan, 0, 1, 1);
         DrawVertex v[3] = {DrawVertex::Make({nan, 0}, Color()), DrawVertex::Make({10, inf}, Color()), DrawVertex::Make({0, 10}, Color())};
         const int idx[3] = {0, 1, 2};
         c.DrawTriangles(nullptr, v, 3, idx, 3);
       },
       0, 0},
      {"degenerate: a point, a line, zero width", all,
       [&](SoftwareCanvas& c) {
         quad(c, &red, {20, 20}, {20, 20}, {20, 20}, {20, 20});
         // Opposite corners have equal sums, so this passes for a parallelogram, but one with no
         // area.
         quad(c, &red, {0, 0}, {50, 50}, {80, 80}, {30, 30});
         // Between x 10 and 10.2 there is no pixel centre, and both edges round to 10.
         quad(c, &red, {10, 10}, {10.2f, 10}, {10.2f, 40}, {10, 40});
         DrawVertex v[3] = {DrawVertex::Make({0, 0}, Color()), DrawVertex::Make({10, 10}, Color()), DrawVertex::Make({20, 20}, Color())};
         const int idx[3] = {0, 1, 2};
         c.DrawTriangles(nullptr, v, 3, idx, 3);
       },
       0, 0},
      {"mesh indices out of range", all,
       [&](SoftwareCanvas& c) {
         DrawVertex v[3] = {DrawVertex::Make({0, 0}, Color()), DrawVertex::Make({40, 0}, Color()), DrawVertex::Make({0, 40}, Color())};
         // Each triple has one bad index, 7 or -1, beside two good ones. The expected count of
         // zero means the whole triangle is dropped, not drawn with the index clamped.
         const int idx[6] = {0, 1, 7, -1, 1, 2};
         c.DrawTriangles(nullptr, v, 3, idx, 6);
       },
       0, 0},
      {"a zero clip", {30, 30, 30, 30},
       [&](SoftwareCanvas& c) {
         c.SetClip({30, 30, 30, 30});
         quad(c, &red, {0, 0}, {90, 0}, {90, 160}, {0, 160});
         // Fill has to respect the clip as well, not only quads.
         c.Fill({0, 0, 90, 160}, 0xFFFFFF);
       },
       0, 0},
      {"a huge clip", all,
       [&](SoftwareCanvas& c) {
         c.SetClip({-1000000, -1000000, 1000000, 1000000});
         quad(c, &red, {-10, -10}, {100, -10}, {100, 170}, {-10, 170});
       },
       90 * 160, 90 * 160},
      {"a 1x1 picture stretched over all, turned a little", all,
       [&](SoftwareCanvas& c) {
         Vec2 k[4];
         // Each side stays 200 from the centre whatever the angle, while the target's corners are
         // only about 92 away, so every pixel must be painted.
         Corners(k, {45, 80}, Vec2{200, 0}.Rotated(3), Vec2{0, 200}.Rotated(3));
         c.DrawQuad(&one, k, 0, 0, 1, 1, Color(1, 1, 1, 1));
       },
       90 * 160, 90 * 160},
      {"uv far outside the picture", all, [&](SoftwareCanvas& c) { quad(c, &red, {0, 0}, {40, 0}, {40, 40}, {0, 40}, -5, 7, 9, -3); },
       1600, 1600},
      {"a fully transparent picture", all, [&](SoftwareCanvas& c) { quad(c, &holed, {0, 0}, {90, 0}, {90, 160}, {0, 160}); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target t(90, 160);
    c.draw(t.canvas);
    EXPECT_TRUE(t.GuardsIntact());
    int changed = 0;
    for (int y = 0; y < t.h; ++y)
      for (int x = 0; x < t.w; ++x)
        if (t.At(x, y) != kBlue) {
          ++changed;
          // The clip is half-open, so x1 and y1 themselves already lie outside.
          EXPECT_TRUE(x >= c.clip.x0 && x < c.clip.x1 && y >= c.clip.y0 && y < c.clip.y1) << x << "," << y;
        }
    EXPECT_GE(changed, c.minChanged);
    EXPECT_LE(changed, c.maxChanged);
  }
}

TEST(SoftwareCanvasTest, AnEmptyTargetDrawsNothing) {
  SoftwareCanvas c;
  // A size is given with the null pointer on purpose: the canvas must drop it and report a width
  // of 0 and an empty clip.
  c.SetTarget(nullptr, 90, 160, 360);
  Vec2 k[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  c.DrawQuad(nullptr, k, 0, 0, 1, 1, Color(1, 1, 1, 1));  // must not touch a null target
  c.Fill({0, 0, 10, 10}, 0);
  EXPECT_EQ(c.width(), 0);
  EXPECT_TRUE(c.clip().Empty());
}

TEST(SoftwareCanvasTest, TheMappingScalesAndMovesWhatIsDrawn) {
  Target t(64, 64);
  // Points are scaled first and then moved: x becomes 10 + 2 * x and y becomes 20 + 0.5 * y, so
  // the corner {10, 40} lands on {30, 40}.
  t.canvas.SetMapping(10, 20, 2, 0.5f);
  Vec2 k[4] = {{0, 0}, {10, 0}, {10, 40}, {0, 40}};  // -> x 10..30, y 20..40
  t.canvas.DrawQuad(nullptr, k, 0, 0, 1, 1, Color(1, 0, 0, 1));
  EXPECT_EQ(t.At(10, 20), 0xFFFF0000u);
  EXPECT_EQ(t.At(29, 39), 0xFFFF0000u);
  EXPECT_EQ(t.At(30, 30), kBlue);
  EXPECT_EQ(t.At(15, 40), kBlue);
  // Together with the probes at both corners, the exact count of 400 rules out a stray row or
  // column on any side.
  EXPECT_EQ(t.CountNot(kBlue), 20 * 20);
}

}  // namespace
}  // namespace bd::engine
