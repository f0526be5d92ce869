/*
 * Measures and rasterizes text with SDL_ttf, using one face per style that is resized on demand.
 * Text work reaches a face through Font, which opens it on first request and changes its size only
 * when it differs. Metrics and widths are looked up before Font is called, so a remembered value
 * leaves the face alone. Without a usable font the measuring methods fall back to
 * ApproxTextMeasurer, so layout still gets numbers.
 */
#include "engine/render/SdlFontCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/render/ApproxTextMeasurer.h"
#include "engine/render/FontSettings.h"
#include "engine/render/SdlRuntime.h"

namespace bd::engine {

namespace {
constexpr int kMaxPixelSize = 1024;
// Rolling numbers and typed text make new strings all the time; the remembered widths are
// dropped wholesale past this many (a few tens of kB).
constexpr size_t kMaxWidths = 1024;
}  // namespace

SdlFontCache::SdlFontCache() {
  ok_ = true;
  for (bool bold : {false, true}) {
    // Opens both faces up front, so a missing font is reported once at the start. The loop goes on
    // after a failure to report the other style too.
    if (!Font(32, bold)) {
      const std::string& path = bold ? FontSettings::boldPath() : FontSettings::regularPath();
      Log::Write(LogLevel::Error, "font not opened: " + path + " (" + TTF_GetError() + "); text is not drawn");
      ok_ = false;
    }
  }
}

SdlFontCache::~SdlFontCache() {
  for (Face& f : faces_)
    if (f.font) TTF_CloseFont(f.font);
}

size_t SdlFontCache::openFaceCount() const {
  return static_cast<size_t>(std::count_if(std::begin(faces_), std::end(faces_), [](const Face& f) { return f.font; }));
}

TTF_Font* SdlFontCache::Font(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  Face& face = faces_[bold ? 1 : 0];
  if (!face.font) {
    if (face.tried) return nullptr;
    // Set before opening, so a file that fails is not opened again on each call.
    face.tried = true;
    const std::string& path = bold ? FontSettings::boldPath() : FontSettings::regularPath();
    face.font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!face.font) return nullptr;
    TTF_SetFontHinting(face.font, TTF_HINTING_LIGHT);
    face.pixelSize = pixelSize;
    return face.font;
  }
  if (face.pixelSize != pixelSize) {
    // On failure the recorded size stays the old one, so the next request for this size tries
    // again.
    if (TTF_SetFontSize(face.font, pixelSize) != 0) {
      Log::Write(LogLevel::Error, "font size " + std::to_string(pixelSize) + " not set: " + TTF_GetError());
      return nullptr;
    }
    face.pixelSize = pixelSize;
    ++sizeChanges_;
  }
  return face.font;
}

// `out` is written only on success; empty text counts as a failure.
bool SdlFontCache::RenderCoverage(const std::string& text, int pixelSize, bool bold, CoverageImage& out) {
  TTF_Font* font = Font(pixelSize, bold);
  if (!font || text.empty()) return false;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return false;
  const SDL_PixelFormat* f = s->format;
  // The loop below reads whole 32-bit pixels and needs an alpha mask, so other formats are
  // refused.
  const bool ok = f->BytesPerPixel == 4 && f->Amask != 0 && SDL_LockSurface(s) == 0;
  if (ok) {
    // White glyphs: the alpha is the coverage.
    out.width = s->w;
    out.height = s->h;
    out.alpha.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
    for (int y = 0; y < s->h; ++y) {
      // Surface rows are `pitch` bytes apart and may be padded, while the coverage rows are packed
      // with no gap.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
      uint8_t* dst = out.alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(s->w);
      for (int x = 0; x < s->w; ++x) dst[x] = static_cast<uint8_t>((row[x] & f->Amask) >> f->Ashift);
    }
    SDL_UnlockSurface(s);
  }
  SDL_FreeSurface(s);
  return ok;
}

std::function<bool(const std::string&, int, bool, CoverageImage&)> SdlFontCache::RuntimeRasterizer() {
  return [](const std::string& text, int pixelSize, bool bold, CoverageImage& out) {
    SdlFontCache* fonts = SdlRuntime::Fonts();
    return fonts && fonts->RenderCoverage(text, pixelSize, bold, out);
  };
}

const SdlFontCache::LineMetrics* SdlFontCache::Metrics(int pixelSize, bool bold) {
  // Clamped as in Font, so sizes of 1024 and above share one entry.
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  auto key = std::make_pair(pixelSize, bold);
  auto it = metrics_.find(key);
  if (it != metrics_.end()) return &it->second;
  TTF_Font* f = Font(pixelSize, bold);
  if (!f) return nullptr;
  // Entries of a std::map do not move when others are added, so the returned pointer stays valid.
  return &(metrics_[key] = {static_cast<float>(TTF_FontLineSkip(f)), static_cast<float>(TTF_FontHeight(f))});
}

float SdlFontCache::Width(std::string_view utf8, int pixelSize, bool bold) {
  if (utf8.empty()) return 0;
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  // The key reads like "32b|Score". It is built in a member to reuse its storage, so calls on one
  // cache must not overlap.
  key_ = std::to_string(pixelSize);
  key_ += bold ? 'b' : 'r';
  key_ += '|';
  key_ += utf8;
  if (auto it = widths_.find(key_); it != widths_.end()) return it->second;
  TTF_Font* f = Font(pixelSize, bold);
  if (!f) return ApproxTextMeasurer::Instance().Width(utf8, pixelSize, bold);
  // TTF_SizeUTF8 wants a terminated string: the text is the key's tail.
  const char* text = key_.c_str() + (key_.size() - utf8.size());
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, text, &w, &h) != 0) return ApproxTextMeasurer::Instance().Width(utf8, pixelSize, bold);
  // Clearing here does not harm `text`, which points into key_ and not into the map.
  if (widths_.size() >= kMaxWidths) widths_.clear();
  widths_.emplace(key_, static_cast<float>(w));
  return static_cast<float>(w);
}

float SdlFontCache::LineSkip(int pixelSize, bool bold) {
  const LineMetrics* m = Metrics(pixelSize, bold);
  return m ? m->lineSkip : ApproxTextMeasurer::Instance().LineSkip(pixelSize, bold);
}

float SdlFontCache::LineHeight(int pixelSize, bool bold) {
  const LineMetrics* m = Metrics(pixelSize, bold);
  return m ? m->lineHeight : ApproxTextMeasurer::Instance().LineHeight(pixelSize, bold);
}

}  // namespace bd::engine
