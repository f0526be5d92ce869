#include "engine/render/PictureReduction.h"

#include <algorithm>
#include <cmath>

namespace bd::engine {

int PictureReduction::For(const Picture& picture, float drawnScale) {
  // A little slack: the UI of a half-size window is drawn at 0.5 give or take rounding.
  int shrink = drawnScale <= 0.26f ? 4 : drawnScale <= 0.52f ? 2 : 1;
  while (shrink > 1 && (picture.width() < 16 * shrink || picture.height() < 16 * shrink)) shrink /= 2;
  return shrink;
}

float PictureReduction::DrawnScale(const DrawCommand& quad, float scaleX, float scaleY) {
  if (!quad.picture || std::fabs(quad.u1 - quad.u0) < 0.999f || std::fabs(quad.v1 - quad.v0) < 0.999f) return 1;
  float across = (quad.corners[1] - quad.corners[0]).Length() * scaleX / static_cast<float>(quad.picture->width());
  float down = (quad.corners[3] - quad.corners[0]).Length() * scaleY / static_cast<float>(quad.picture->height());
  return std::max(across, down);
}

void PictureReduction::Reduce(const Picture& picture, int shrink, std::vector<uint8_t>& out, int& width, int& height) {
  shrink = std::max(1, shrink);
  const int pw = picture.width(), ph = picture.height();
  width = (pw + shrink - 1) / shrink, height = (ph + shrink - 1) / shrink;
  out.assign(static_cast<size_t>(width) * height * 4, 0);
  // Each kept pixel is the mean of its block of picture pixels (edges bled, so plain means of
  // straight colours keep the outlines clean).
  const Picture::Pixel* src = picture.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int sum[4] = {0, 0, 0, 0}, n = 0;
      for (int sy = y * shrink; sy < std::min(ph, (y + 1) * shrink); ++sy)
        for (int sx = x * shrink; sx < std::min(pw, (x + 1) * shrink); ++sx) {
          const Picture::Pixel& p = src[static_cast<size_t>(sy) * pw + sx];
          sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, sum[3] += p.a, ++n;
        }
      uint8_t* o = &out[(static_cast<size_t>(y) * width + x) * 4];
      for (int c = 0; c < 4; ++c) o[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
}

}  // namespace bd::engine
