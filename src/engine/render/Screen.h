#pragma once
#include "engine/render/Rect.h"

namespace bd::engine {

// The game's drawing area in pixels: the portrait 9:16 viewport inside the window (or the
// offscreen surface). Front ends set it; layout, cameras and the UI read it.
class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  static float dpi() { return dpi_; }
  static void SetDpi(float dpi) { dpi_ = dpi > 0 ? dpi : 160.0f; }
  // The part of the screen not covered by notches or bars; the whole screen on a desktop.
  // Pixels from the bottom-left corner, like every UI position.
  static Rect safeArea() { return {0, 0, static_cast<float>(width_), static_cast<float>(height_)}; }
  static void SetSize(int w, int h);

  // The largest rectangle of the given aspect (width / height) centred in an output of the given
  // size, in whole pixels with the origin at the top-left; at least 1 x 1.
  struct Viewport { int x = 0, y = 0, w = 1, h = 1; };
  static Viewport Letterbox(int outputWidth, int outputHeight, float aspect = kPortraitAspect);
  static constexpr float kPortraitAspect = 9.0f / 16.0f;

 private:
  static int width_, height_;
  static float dpi_;
};

}  // namespace bd::engine
