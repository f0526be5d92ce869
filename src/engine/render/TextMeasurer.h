#pragma once
#include <string_view>

namespace bd::engine {

// Text metrics in pixels for a font size in pixels. The SDL layer installs one backed by the
// real fonts; without it an approximation of DejaVu Sans is used, so layout works the same in
// tests and headless runs (widths within a few per cent of the real font for Latin text).
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Advance width of one line of UTF-8 text.
  virtual float Width(std::string_view utf8, int pixelSize, bool bold) = 0;
  // Distance between the tops of two lines.
  virtual float LineSkip(int pixelSize, bool bold) = 0;
  // Height of one rendered line (ascent plus descent).
  virtual float LineHeight(int pixelSize, bool bold) = 0;

  // The installed measurer, or the approximation.
  static TextMeasurer& Current();
  // nullptr restores the approximation.
  static void SetCurrent(TextMeasurer* measurer);
};

}  // namespace bd::engine
