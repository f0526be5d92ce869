#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/DrawCommand.h"

namespace bd::engine {

// Pictures drawn at half their size or less (the UI in a small window) are kept as a copy with
// half or a quarter of their pixels each way: the same look for a quarter of the memory or
// less. Shared by the back ends that keep copies of pictures.
struct PictureReduction {
  // Picture pixels per kept pixel, each way (1, 2 or 4), for a picture drawn at `drawnScale`
  // output pixels per picture pixel.
  static int For(const Picture& picture, float drawnScale);
  // Output pixels per picture pixel where a quad draws its picture; 1 for a part of a picture
  // (the pieces of a sliced panel or a partly filled image must meet on exact pixels).
  static float DrawnScale(const DrawCommand& quad, float scaleX, float scaleY);
  // The picture's RGBA bytes reduced `shrink` times each way (block means) into `out`.
  static void Reduce(const Picture& picture, int shrink, std::vector<uint8_t>& out, int& width, int& height);
};

}  // namespace bd::engine
