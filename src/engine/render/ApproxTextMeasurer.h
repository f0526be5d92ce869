#pragma once
#include <cstdint>

#include "engine/render/TextMeasurer.h"

namespace bd::engine {

// Text metrics from DejaVu Sans's advance widths (printable ASCII; other characters get an
// average width), without opening a font.
class ApproxTextMeasurer : public TextMeasurer {
 public:
  float Width(std::string_view utf8, int pixelSize, bool bold) override;
  float LineSkip(int pixelSize, bool bold) override;
  float LineHeight(int pixelSize, bool bold) override;

  static ApproxTextMeasurer& Instance();
};

}  // namespace bd::engine
