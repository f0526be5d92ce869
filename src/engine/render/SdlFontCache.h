#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/render/CanvasImage.h"
#include "engine/render/TextMeasurer.h"

struct _TTF_Font;

namespace bd::engine {

// The DejaVu fonts (FontSettings) through SDL_ttf, and text metrics from them. Needs SDL_ttf
// started (SdlRuntime does that and owns the cache).
//
// Each font file is open once and set to the pixel size asked for: an open face costs some
// 200 kB (FreeType's size data, HarfBuzz's tables and plans, the glyph cache), and the screens
// use a dozen sizes or more. A size change costs a few hundred microseconds, so metrics are
// remembered and measuring known text needs no change.
class SdlFontCache : public TextMeasurer {
 public:
  SdlFontCache();
  ~SdlFontCache() override;
  SdlFontCache(const SdlFontCache&) = delete;
  SdlFontCache& operator=(const SdlFontCache&) = delete;

  // Whether both font files could be opened.
  bool ok() const { return ok_; }
  // The font of a style set to a size; null when its file cannot be opened. The face is shared
  // by every size of its style: use it before asking for another size of the same style.
  _TTF_Font* Font(int pixelSize, bool bold);

  // A line of text as one byte of coverage a pixel (smoothed, as drawn); false without a font.
  bool RenderCoverage(const std::string& text, int pixelSize, bool bold, CoverageImage& out);
  // RenderCoverage with the fonts of SdlRuntime, whichever are open when it is called.
  static std::function<bool(const std::string&, int, bool, CoverageImage&)> RuntimeRasterizer();

  float Width(std::string_view utf8, int pixelSize, bool bold) override;
  float LineSkip(int pixelSize, bool bold) override;
  float LineHeight(int pixelSize, bool bold) override;

  // Faces open now (at most one a style).
  size_t openFaceCount() const;
  // Size changes made so far (how often measuring had to touch a face).
  size_t sizeChangeCount() const { return sizeChanges_; }

 private:
  struct Face {
    _TTF_Font* font = nullptr;
    int pixelSize = 0;
    bool tried = false;  // an open failed once: not tried again on every call
  };
  struct LineMetrics {
    float lineSkip = 0;
    float lineHeight = 0;
  };
  const LineMetrics* Metrics(int pixelSize, bool bold);

  Face faces_[2];  // regular, bold
  std::map<std::pair<int, bool>, LineMetrics> metrics_;
  std::unordered_map<std::string, float> widths_;  // by size, style and text
  size_t sizeChanges_ = 0;
  bool ok_ = false;
  std::string key_;
};

}  // namespace bd::engine
