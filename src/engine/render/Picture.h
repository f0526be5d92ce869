#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace bd::engine {

// A CPU-side picture: straight-alpha RGBA pixels, rows from the top. Pictures are built once
// (by the picture kit, a loader or a test) and then shared read-only; back ends upload them as
// textures keyed by id().
//
// A picture can also be painted by code on first need of its pixels: its size is known at
// once, so pictures never shown (or a run that draws nothing) cost neither time nor memory, and
// once a back end holds its own copy the pixels can be let go and are painted again if asked.
// Like the rest of the drawing, pictures are used from the main thread only.
class Picture {
 public:
  struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Pixel&) const = default;
  };

  using Painter = std::function<void(Picture&)>;

  // A transparent picture; sizes below 1 become 1.
  Picture(int width, int height);
  // A transparent picture that `paint` paints when its pixels are first needed. The painter
  // must give the same pixels every time.
  Picture(int width, int height, Painter paint);

  int width() const { return width_; }
  int height() const { return height_; }
  uint64_t id() const { return id_; }

  Pixel At(int x, int y) const { return Pixels()[static_cast<size_t>(y) * width_ + x]; }
  void Set(int x, int y, Pixel p) { Pixels()[static_cast<size_t>(y) * width_ + x] = p; }
  Pixel* data() { return Pixels().data(); }
  const Pixel* data() const { return Pixels().data(); }
  // Bytes in memory order R, G, B, A.
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(Pixels().data()); }
  // True while the pixels are in memory.
  bool painted() const { return !pixels_.empty(); }
  // True when the picture can paint its pixels again after ReleasePixels.
  bool repaintable() const { return static_cast<bool>(paint_); }
  // Frees the pixels of a repaintable picture (a back end has them); no effect on others.
  void ReleasePixels() const;
  Color ColorAt(int x, int y) const;

  // Composites a colour with the given coverage (0..1) over a pixel ("source over").
  void Blend(int x, int y, Color c, float coverage);
  // Gives fully transparent pixels the colour of their visible neighbours, so that linear
  // filtering does not pull dark fringes into the edges of shapes.
  void BleedEdges();

  static Pixel ToPixel(Color c);

 private:
  std::vector<Pixel>& Pixels() const {
    if (pixels_.empty()) Paint();
    return pixels_;
  }
  void Paint() const;

  int width_, height_;
  uint64_t id_;
  // Empty only while a painted picture is not painted yet (or was let go).
  mutable std::vector<Pixel> pixels_;
  std::shared_ptr<const Painter> paint_;
};

using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace bd::engine
