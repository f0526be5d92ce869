/*
 * Estimates text sizes from fixed per-character widths, with the pixel size as a plain scale
 * factor. Nothing is cached or changed between calls, so a result depends only on the arguments.
 */
#include "engine/render/ApproxTextMeasurer.h"

#include "engine/render/Utf8.h"

namespace bd::engine {

namespace {
// Advance widths of characters 32..126 in thousandths of an em.
constexpr uint16_t kRegular[95] = {
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337,
    636, 636, 636, 636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531,
    1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787,
    603, 787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390, 337, 390, 838, 500,
    500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612,
    635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838};
// Same order as kRegular; both need all 95 entries, since Width indexes them with the character
// code minus 32.
constexpr uint16_t kBold[95] = {
    348, 456, 521, 838, 696, 1002, 872, 306, 457, 457, 523, 838, 380, 415, 380, 365,
    696, 696, 696, 696, 696, 696, 696, 696, 696, 696, 400, 400, 838, 838, 838, 580,
    1000, 774, 762, 734, 830, 683, 683, 821, 837, 372, 372, 775, 637, 995, 837, 850,
    733, 850, 770, 720, 682, 812, 774, 1103, 771, 724, 725, 457, 365, 457, 838, 500,
    500, 675, 716, 593, 716, 678, 435, 716, 712, 343, 343, 665, 343, 1042, 712, 687,
    716, 716, 493, 595, 478, 712, 652, 924, 645, 652, 582, 712, 365, 712, 838};
constexpr float kLineSkip = 1.165f;
}  // namespace

// Sums whole thousandths of an em and scales once at the end, so no rounding builds up per
// character. "Hi" in regular at 20 pixels is 752 + 278 = 1030, hence 20.6 pixels. Control
// characters, line breaks included, add nothing.
float ApproxTextMeasurer::Width(std::string_view utf8, int pixelSize, bool bold) {
  const uint16_t* table = bold ? kBold : kRegular;
  uint32_t total = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = Utf8::Decode(utf8, i);
    if (cp >= 32 && cp <= 126) total += table[cp - 32];
    else if (cp >= 0x2E80) total += 1000;  // wide scripts
    else if (cp >= 32) total += bold ? 700 : 640;
  }
  return total / 1000.0f * pixelSize;
}

// Bold does not change the line metrics: 20 pixels give 23.3 either way.
float ApproxTextMeasurer::LineSkip(int pixelSize, bool) { return kLineSkip * pixelSize; }
float ApproxTextMeasurer::LineHeight(int pixelSize, bool) { return kLineSkip * pixelSize; }

ApproxTextMeasurer& ApproxTextMeasurer::Instance() {
  static ApproxTextMeasurer m;
  return m;
}

}  // namespace bd::engine
