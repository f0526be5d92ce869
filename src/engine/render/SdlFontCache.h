#pragma once
#include <map>
#include <string>
#include <utility>

#include "engine/render/TextMeasurer.h"

struct _TTF_Font;

namespace bd::engine {

// The DejaVu fonts (FontSettings) opened through SDL_ttf at each pixel size in use, and text
// metrics from them. Needs SDL_ttf started (SdlRuntime does that and owns the cache).
class SdlFontCache : public TextMeasurer {
 public:
  SdlFontCache();
  ~SdlFontCache() override;
  SdlFontCache(const SdlFontCache&) = delete;
  SdlFontCache& operator=(const SdlFontCache&) = delete;

  // Whether both font files could be opened.
  bool ok() const { return ok_; }
  // The font at a size and style; null when its file cannot be opened.
  _TTF_Font* Font(int pixelSize, bool bold);

  float Width(std::string_view utf8, int pixelSize, bool bold) override;
  float LineSkip(int pixelSize, bool bold) override;
  float LineHeight(int pixelSize, bool bold) override;

 private:
  struct Entry {
    _TTF_Font* font = nullptr;
    uint64_t lastUse = 0;
  };
  std::map<std::pair<int, bool>, Entry> fonts_;
  uint64_t clock_ = 0;
  bool ok_ = false;
  std::string buffer_;
};

}  // namespace bd::engine
