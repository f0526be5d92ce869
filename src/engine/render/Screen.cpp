/*
 * Holds the drawing area's size and fits a viewport into an output, with sizes kept at 1 or more
 * so that the aspect division never meets a zero.
 */
#include "engine/render/Screen.h"

#include <algorithm>
#include <cmath>

namespace bd::engine {

int Screen::width_ = 540;
int Screen::height_ = 960;
float Screen::dpi_ = 160.0f;

void Screen::SetSize(int w, int h) {
  width_ = std::max(1, w);
  height_ = std::max(1, h);
}

Screen::Viewport Screen::Letterbox(int outputWidth, int outputHeight, float aspect) {
  outputWidth = std::max(1, outputWidth);
  outputHeight = std::max(1, outputHeight);
  Viewport v;
  if (static_cast<float>(outputWidth) / static_cast<float>(outputHeight) > aspect) {
    v.h = outputHeight;
    // A 1920 x 1080 output gives 607.5, rounded to 608, and x becomes 656.
    v.w = std::max(1, static_cast<int>(std::lround(outputHeight * aspect)));
  } else {
    v.w = outputWidth;
    v.h = std::max(1, static_cast<int>(std::lround(outputWidth / aspect)));
    v.h = std::min(v.h, outputHeight);
  }
  v.x = (outputWidth - v.w) / 2;
  v.y = (outputHeight - v.h) / 2;
  return v;
}

}  // namespace bd::engine
