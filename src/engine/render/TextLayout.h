#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/TextMeasurer.h"

namespace bd::engine {

// Line breaking for labels: at every '\n', and when wrapping, at spaces (a word wider than the
// whole line is cut between characters).
class TextLayout {
 public:
  struct Line {
    std::string text;
    float width = 0;
  };

  static std::vector<Line> Break(std::string_view text, int pixelSize, bool bold, float maxWidth, bool wrap,
                                 TextMeasurer& measurer);
  // Width of the widest line when nothing wraps.
  static float PreferredWidth(std::string_view text, int pixelSize, bool bold, TextMeasurer& measurer);
  // Height of a block of `lines` lines.
  static float BlockHeight(size_t lines, int pixelSize, bool bold, float lineSpacing, TextMeasurer& measurer);
};

}  // namespace bd::engine
