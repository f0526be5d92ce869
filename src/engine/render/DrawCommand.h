#pragma once
#include <string>

#include "engine/render/Picture.h"

namespace bd::engine {

// One thing to draw, in screen pixels of the viewport (origin top-left, y down).
//  Quad: a picture (or a solid colour) mapped onto four corners: top-left, top-right,
//        bottom-right, bottom-left of the source rectangle `uv` (u0, v0 -> u1, v1; reversed
//        coordinates flip). Back ends draw rectangles with their rotated-copy path.
//  Mesh: indexed triangles of the list's vertices.
//  Text: one line of text rendered at `pixelSize`; corners[0] is its top-left, corners[1] and
//        corners[2] the screen steps of one text pixel to the right and downwards.
struct DrawCommand {
  enum class Kind : uint8_t { Quad, Mesh, Text };
  Kind kind = Kind::Quad;
  PicturePtr picture;  // null: solid colour
  Color color;
  Vec2 corners[4];
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  int firstIndex = 0, indexCount = 0;
  std::string text;
  int pixelSize = 0;
  bool bold = false;
  int clip = -1;                   // index into DrawList::clipRects, -1 for none
  const void* source = nullptr;    // the component that drew it
};

}  // namespace bd::engine
