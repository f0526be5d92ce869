/*
 * Stores pixels that are either allocated at once or painted on demand. With a painter, the first
 * access through Pixels() runs Paint, ReleasePixels empties the vector, and the next access paints
 * again under the same id. An empty vector is the only sign that painting is due.
 */
#include "engine/render/Picture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace bd::engine {

namespace {
// Ids start at 1, so no picture is given 0.
std::atomic<uint64_t> g_nextId{1};

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }
}  // namespace

Picture::Picture(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)), id_(g_nextId++),
      pixels_(static_cast<size_t>(width_) * height_) {}

Picture::Picture(int width, int height, Painter paint)
    : width_(std::max(1, width)), height_(std::max(1, height)), id_(g_nextId++) {
  if (paint) paint_ = std::make_shared<const Painter>(std::move(paint));
  else pixels_.resize(static_cast<size_t>(width_) * height_);
}

void Picture::Paint() const {
  // Filled before the painter runs: its own pixel access then finds a non-empty vector and does
  // not call Paint again.
  pixels_.assign(static_cast<size_t>(width_) * height_, Pixel{});
  // Painting only fills in what the picture always stood for, so a shared (const) one may do it.
  if (paint_) (*paint_)(const_cast<Picture&>(*this));
}

void Picture::ReleasePixels() const {
  // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
  if (paint_) std::vector<Pixel>().swap(pixels_);
}

Picture::Pixel Picture::ToPixel(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Color Picture::ColorAt(int x, int y) const {
  Pixel p = At(x, y);
  return {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f};
}

void Picture::Blend(int x, int y, Color c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float sa = Clamp01(c.a * coverage);
  if (sa <= 0) return;
  Pixel& d = Pixels()[static_cast<size_t>(y) * width_ + x];
  float da = d.a / 255.0f;
  float oa = sa + da * (1 - sa);
  // Dividing by oa returns to straight alpha; oa is above zero because sa is. Half-covering black
  // on opaque white gives 0.5, stored as 128.
  auto mix = [&](float s, uint8_t dv) { return (s * sa + dv / 255.0f * da * (1 - sa)) / oa; };
  d = {ToByte(mix(c.r, d.r)), ToByte(mix(c.g, d.g)), ToByte(mix(c.b, d.b)), ToByte(oa)};
}

void Picture::BleedEdges() {
  std::vector<Pixel> out = Pixels();
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      // Only colour is filled in and alpha stays 0, so the picture looks the same when drawn
      // unfiltered. It reaches one pixel out from the visible ones.
      if (At(x, y).a != 0) continue;
      int r = 0, g = 0, b = 0, n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
          Pixel p = At(nx, ny);
          if (p.a == 0) continue;
          r += p.r, g += p.g, b += p.b, ++n;
        }
      if (n > 0)
        out[static_cast<size_t>(y) * width_ + x] = {static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n),
                                                    static_cast<uint8_t>(b / n), 0};
    }
  pixels_ = std::move(out);
}

}  // namespace bd::engine
