#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bd::engine {

// A picture as the software canvas draws it: premultiplied 0xAARRGGBB, rows from the top.
// Premultiplied so that smoothing between a visible and a transparent pixel never pulls in
// the transparent one's colour. The last column and row are repeated once more (rows are
// `stride` = width + 1 pixels, height + 1 of them), so that smoothing reads a pixel's right and
// lower neighbours without a test.
struct CanvasImage {
  int width = 0, height = 0, stride = 0;
  std::vector<uint32_t> pixels;
  bool opaque = false;  // every alpha 255: drawn without blending when untinted

  // From straight-alpha RGBA bytes (R, G, B, A in memory), `pitch` bytes a row.
  static CanvasImage FromRgba(const uint8_t* rgba, int width, int height, size_t pitch);
  size_t byteSize() const { return pixels.size() * sizeof(uint32_t); }
  bool valid() const {
    return width > 0 && height > 0 && stride > width && pixels.size() >= static_cast<size_t>(stride) * static_cast<size_t>(height + 1);
  }
  const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride); }
  uint32_t At(int x, int y) const { return Row(y)[x]; }
};

// One byte a pixel of coverage (a text line): drawn in the command's colour.
struct CoverageImage {
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;

  size_t byteSize() const { return alpha.size(); }
};

}  // namespace bd::engine
