#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/PictureKit.h"
#include "engine/render/PicturePainter.h"

namespace bd::engine {
namespace {

TEST(DeferredPicture, IsPaintedOnFirstReadOnceAndAgainAfterItsPixelsAreLetGo) {
  int paints = 0;
  auto pic = std::make_shared<Picture>(16, 8, [&paints](Picture& p) {
    ++paints;
    PicturePainter(p).RoundedRect({2, 2, 6, 4}, 0, Color(0, 0, 1, 1));
  });
  EXPECT_EQ(pic->width(), 16);
  EXPECT_EQ(pic->height(), 8);
  EXPECT_FALSE(pic->painted());
  EXPECT_TRUE(pic->repaintable());
  EXPECT_EQ(paints, 0);

  const Picture& shared = *pic;
  EXPECT_EQ(shared.At(4, 4), (Picture::Pixel{0, 0, 255, 255}));
  EXPECT_EQ(shared.At(12, 4).a, 0);
  std::vector<Picture::Pixel> first(shared.data(), shared.data() + 16 * 8);
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(shared.painted());

  shared.ReleasePixels();
  EXPECT_FALSE(shared.painted());
  std::vector<Picture::Pixel> again(shared.data(), shared.data() + 16 * 8);
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(again, first);
}

TEST(DeferredPicture, APlainPictureKeepsWhatWasDrawnIntoIt) {
  Picture pic(4, 4);
  pic.Set(1, 2, {9, 8, 7, 255});
  EXPECT_FALSE(pic.repaintable());
  pic.ReleasePixels();  // it could not paint them again, so they stay
  EXPECT_TRUE(pic.painted());
  EXPECT_EQ(pic.At(1, 2), (Picture::Pixel{9, 8, 7, 255}));
}

TEST(DeferredPicture, KitPicturesCostNothingUntilReadAndMatchAFreshPaint) {
  PictureKit::ClearCache();
  PictureKit::WheelStyle wheel;
  wheel.diameterPx = 96;
  wheel.seed = 77;
  SpritePtr sprites[] = {PictureKit::Avatar(3, 64), PictureKit::Wheel(wheel), PictureKit::Knife(),
                         PictureKit::IconSprite(PictureKit::Icon::Coin, 48), PictureKit::RoundedPanel(20, 10, 4)};
  for (const SpritePtr& s : sprites) {
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->picture()->painted()) << s->picture()->width();
    EXPECT_GT(s->size().x, 0);  // sizes are known without the pixels
  }
  // The wheel reads the same after a round trip through ReleasePixels, and the edges still bleed.
  const Picture& w = *sprites[1]->picture();
  std::vector<Picture::Pixel> before(w.data(), w.data() + 96 * 96);
  EXPECT_EQ(before[0].a, 0);
  // Some invisible pixel next to the rim took the rim's colour: the painting ends with the bleed.
  EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](Picture::Pixel p) { return p.a == 0 && p.r > 0; }));
  w.ReleasePixels();
  EXPECT_EQ(std::vector<Picture::Pixel>(w.data(), w.data() + 96 * 96), before);
  PictureKit::ClearCache();
}

}  // namespace
}  // namespace bd::engine
