#pragma once
#include "engine/core/Math.h"

namespace bd::engine {

class RectTransform;

// Conversions between screen points (Input's pixels, origin top-left) and UI rectangles.
class RectTransformUtility {
 public:
  static bool RectangleContainsScreenPoint(const RectTransform& rt, Vec2 screen);
  // The point in the rectangle's local units (relative to its pivot, y up).
  static Vec2 ScreenPointToLocalPointInRectangle(const RectTransform& rt, Vec2 screen);
  // Where the centre of the rectangle is on the screen (to tap it).
  static Vec2 ScreenCenterOf(const RectTransform& rt);
  static Vec2 WorldToScreenPoint(Vec2 uiWorld);
};

}  // namespace bd::engine
