/*
 * Converts straight-alpha bytes into the padded, premultiplied form the canvas reads, noting on
 * the way whether every pixel is opaque.
 */
#include "engine/render/CanvasImage.h"

#include <algorithm>

namespace bd::engine {

CanvasImage CanvasImage::FromRgba(const uint8_t* rgba, int width, int height, size_t pitch) {
  CanvasImage out;
  // Bad input yields an empty picture, for which valid() is false.
  if (width <= 0 || height <= 0 || !rgba) return out;
  out.width = width;
  out.height = height;
  out.stride = width + 1;
  out.pixels.resize(static_cast<size_t>(out.stride) * static_cast<size_t>(height + 1));
  bool opaque = true;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rgba + static_cast<size_t>(y) * pitch;
    uint32_t* dst = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.stride);
    for (int x = 0; x < width; ++x, row += 4) {
      uint32_t a = row[3];
      opaque = opaque && a == 255;
      // (c * a + 127) / 255, exact for every pair of bytes.
      auto pre = [a](uint32_t c) {
        // Divides by 255 with shifts, rounding to nearest: c = 200, a = 128 gives t = 25728, then
        // (25728 + 100) >> 8 = 100.
        uint32_t t = c * a + 128;
        return (t + (t >> 8)) >> 8;
      };
      dst[x] = (a << 24) | (pre(row[0]) << 16) | (pre(row[1]) << 8) | pre(row[2]);
    }
    dst[width] = dst[width - 1];
  }
  // Runs last because it copies the finished bottom row, including its repeated pixel, which fills
  // the corner.
  std::copy_n(out.pixels.data() + static_cast<size_t>(height - 1) * out.stride, out.stride,
              out.pixels.data() + static_cast<size_t>(height) * out.stride);
  out.opaque = opaque;
  return out;
}

}  // namespace bd::engine
