#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/CanvasImage.h"
#include "engine/render/DrawVertex.h"

namespace bd::engine {

// A rectangle of whole pixels, half-open: [x0, x1) x [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool operator==(const PixelRect&) const = default;
  static PixelRect Intersect(const PixelRect& a, const PixelRect& b);
};

// Draws on 32-bit pixels 0xXXRRGGBB (the top byte is written as 0xFF) that it does not own:
// a window's surface or a plain buffer. Every shape is clipped to the clip rectangle, itself
// always inside the pixels, and touches only the pixels inside it and its own bounds.
// Coordinates given to it are mapped by `SetMapping` first (a letterbox's offset and scale).
// Pixel centres are sampled: a pixel belongs to a shape when its centre does.
class SoftwareCanvas {
 public:

  // `pitch` is in bytes. A null or empty target draws nothing.
  void SetTarget(uint32_t* pixels, int width, int height, size_t pitch);
  int width() const { return width_; }
  int height() const { return height_; }

  // Output = (x * scaleX + offsetX, y * scaleY + offsetY).
  void SetMapping(float offsetX, float offsetY, float scaleX, float scaleY);
  Vec2 Map(Vec2 p) const { return {p.x * scaleX_ + offsetX_, p.y * scaleY_ + offsetY_}; }

  // In output pixels; kept inside the target (an empty one clips everything away).
  void SetClip(const PixelRect& clip);
  void ResetClip();
  const PixelRect& clip() const { return clip_; }

  // Sets every pixel of `r` (output pixels, clipped) to the opaque colour 0xRRGGBB.
  void Fill(const PixelRect& r, uint32_t rgb);
  // An image region (u0, v0 -> u1, v1 as fractions of the image; reversed ones flip) mapped
  // onto four corners (top-left, top-right, bottom-right, bottom-left of the region), smoothed,
  // tinted by `color` and blended; null image: a solid colour. Axis-aligned quads snap to
  // whole pixels, so that neighbouring pieces meet without seams; quads that are no
  // parallelogram are drawn as two triangles.
  void DrawQuad(const CanvasImage* image, const Vec2 corners[4], float u0, float v0, float u1, float v1, Color color);
  // A coverage image over four corners as above (whole image), in `color`.
  void DrawCoverage(const CoverageImage& image, const Vec2 corners[4], Color color);
  // Triangles with per-vertex colours and (with an image) texture coordinates.
  void DrawTriangles(const CanvasImage* image, const DrawVertex* vertices, size_t vertexCount, const int* indices,
                     size_t indexCount);

 private:
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels_) + static_cast<size_t>(y) * pitch_); }
  struct Source;
  // The parallelogram c0, c0 + e1, c0 + e1 + e3, c0 + e3 in output pixels, sampled from `src`.
  void Parallelogram(const Source& src, Vec2 c0, Vec2 e1, Vec2 e3);
  // Vertices already in output pixels.
  void Triangle(const CanvasImage* image, const DrawVertex& a, const DrawVertex& b, const DrawVertex& c);

  uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
  size_t pitch_ = 0;
  float offsetX_ = 0, offsetY_ = 0, scaleX_ = 1, scaleY_ = 1;
  PixelRect clip_;
  std::vector<uint32_t> rowTexels_;  // scratch of unturned quads
  // Where each column of an unturned image quad reads (the same on every row).
  std::vector<int> columnTexel_;
  std::vector<uint16_t> columnWeight_;
};

}  // namespace bd::engine
