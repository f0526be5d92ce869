#include "engine/render/SdlFontCache.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/render/ApproxTextMeasurer.h"
#include "engine/render/FontSettings.h"

namespace bd::engine {

namespace {
constexpr size_t kMaxFonts = 48;
constexpr int kMaxPixelSize = 1024;
}  // namespace

SdlFontCache::SdlFontCache() {
  ok_ = true;
  for (bool bold : {false, true}) {
    const std::string& path = bold ? FontSettings::boldPath() : FontSettings::regularPath();
    if (!Font(32, bold)) {
      Log::Write(LogLevel::Error, "font not opened: " + path + " (" + TTF_GetError() + "); text is not drawn");
      ok_ = false;
    }
  }
}

SdlFontCache::~SdlFontCache() {
  for (auto& [key, e] : fonts_)
    if (e.font) TTF_CloseFont(e.font);
}

TTF_Font* SdlFontCache::Font(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  auto key = std::make_pair(pixelSize, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) {
    it->second.lastUse = ++clock_;
    return it->second.font;
  }
  if (fonts_.size() >= kMaxFonts) {
    auto oldest = std::min_element(fonts_.begin(), fonts_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    if (oldest->second.font) TTF_CloseFont(oldest->second.font);
    fonts_.erase(oldest);
  }
  const std::string& path = bold ? FontSettings::boldPath() : FontSettings::regularPath();
  TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  fonts_[key] = {f, ++clock_};
  return f;
}

float SdlFontCache::Width(std::string_view utf8, int pixelSize, bool bold) {
  if (utf8.empty()) return 0;
  TTF_Font* f = Font(pixelSize, bold);
  if (!f) return ApproxTextMeasurer::Instance().Width(utf8, pixelSize, bold);
  buffer_.assign(utf8);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, buffer_.c_str(), &w, &h) != 0) return ApproxTextMeasurer::Instance().Width(utf8, pixelSize, bold);
  return static_cast<float>(w);
}

float SdlFontCache::LineSkip(int pixelSize, bool bold) {
  TTF_Font* f = Font(pixelSize, bold);
  return f ? static_cast<float>(TTF_FontLineSkip(f)) : ApproxTextMeasurer::Instance().LineSkip(pixelSize, bold);
}

float SdlFontCache::LineHeight(int pixelSize, bool bold) {
  TTF_Font* f = Font(pixelSize, bold);
  return f ? static_cast<float>(TTF_FontHeight(f)) : ApproxTextMeasurer::Instance().LineHeight(pixelSize, bold);
}

}  // namespace bd::engine
