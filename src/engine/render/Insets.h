#pragma once

namespace bd::engine {

// Distances from the four edges of a rectangle: slice borders, outsets, paddings, margins.
struct Insets {
  float left = 0, right = 0, top = 0, bottom = 0;

  constexpr Insets() = default;
  constexpr Insets(float l, float r, float t, float b) : left(l), right(r), top(t), bottom(b) {}
  static constexpr Insets All(float v) { return {v, v, v, v}; }
  constexpr Insets operator*(float s) const { return {left * s, right * s, top * s, bottom * s}; }
  constexpr bool operator==(const Insets&) const = default;
  constexpr float horizontal() const { return left + right; }
  constexpr float vertical() const { return top + bottom; }
};

}  // namespace bd::engine
