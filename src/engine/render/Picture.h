#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace bd::engine {

// A CPU-side picture: straight-alpha RGBA pixels, rows from the top. Pictures are built once
// (by the picture kit, a loader or a test) and then shared read-only; back ends upload them as
// textures keyed by id().
class Picture {
 public:
  struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Pixel&) const = default;
  };

  // A transparent picture; sizes below 1 become 1.
  Picture(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  uint64_t id() const { return id_; }

  Pixel At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Set(int x, int y, Pixel p) { pixels_[static_cast<size_t>(y) * width_ + x] = p; }
  Pixel* data() { return pixels_.data(); }
  const Pixel* data() const { return pixels_.data(); }
  // Bytes in memory order R, G, B, A.
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }
  Color ColorAt(int x, int y) const;

  // Composites a colour with the given coverage (0..1) over a pixel ("source over").
  void Blend(int x, int y, Color c, float coverage);
  // Gives fully transparent pixels the colour of their visible neighbours, so that linear
  // filtering does not pull dark fringes into the edges of shapes.
  void BleedEdges();

  static Pixel ToPixel(Color c);

 private:
  int width_, height_;
  uint64_t id_;
  std::vector<Pixel> pixels_;
};

using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace bd::engine
