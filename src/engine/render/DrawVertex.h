#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace bd::engine {

// One vertex of a mesh: screen pixels (origin top-left of the viewport), colour, texture coordinate.
struct DrawVertex {
  Vec2 position;
  uint8_t r = 255, g = 255, b = 255, a = 255;
  Vec2 uv;

  static DrawVertex Make(Vec2 position, Color c, Vec2 uv = {}) {
    auto byte = [](float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); };
    return {position, byte(c.r), byte(c.g), byte(c.b), byte(c.a), uv};
  }
};

}  // namespace bd::engine
