#include "engine/render/SdlWindowRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/platform/Log.h"
#include "engine/render/FrameChanges.h"
#include "engine/render/SdlOffscreenRenderer.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlFontCache.h"
#include "engine/render/SdlRuntime.h"
#include "engine/render/SoftwareRenderer.h"

namespace bd::engine {

namespace {
// The graphics driver SDL loads for a window keeps allocations that become unreachable when
// SDL unloads it at exit; they are the driver's, so the leak checker is told to ignore what is
// allocated inside SDL's window, renderer and present calls.
struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#endif
};
}  // namespace

std::unique_ptr<SdlWindowRenderer> SdlWindowRenderer::Create(const std::string& title, int width, int height, std::string* error) {
  std::unique_ptr<SdlWindowRenderer> r(new SdlWindowRenderer());
  if (!SdlRuntime::Acquire(true, error)) return nullptr;
  r->acquired_ = true;
  {
    [[maybe_unused]] DriverAllocations ignoreDriver;
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    r->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, width),
                                  std::max(1, height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (r->window_) {
      // Our frames are flat 2D: our own rasteriser draws them into the window's surface faster
      // than SDL's software renderer (which rotates whole textures) or a GL driver running on
      // the CPU, and keeps the GL stack, tens of MB, out of the process. The window surface
      // must not go through GL either, or SDL loads a GL driver just to test it.
      // SDL_RENDER_DRIVER (e.g. "opengl") asks for a GPU renderer of SDL's instead.
      const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
      r->software_ = !chosen || !*chosen || SDL_strcasecmp(chosen, "software") == 0;
      if (!r->software_) {
        r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info{};
        if (r->renderer_ && SDL_GetRendererInfo(r->renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
          // Only SDL's software renderer was to be had: ours is better at that.
          SDL_DestroyRenderer(r->renderer_);
          r->renderer_ = nullptr;
        }
        r->software_ = !r->renderer_;
      }
      if (r->software_ && !SDL_GetWindowSurface(r->window_)) r->software_ = false;
    }
  }
  if (!r->window_ || (!r->software_ && !r->renderer_)) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(r->window_, 90, 160);
  if (r->software_) r->canvas_ = std::make_unique<SoftwareRenderer>(SdlFontCache::RuntimeRasterizer());
  else r->drawer_ = std::make_unique<SdlRenderer>(r->renderer_);
  return r;
}

SdlWindowRenderer::~SdlWindowRenderer() {
  drawer_.reset();
  canvas_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (acquired_) SdlRuntime::Release(true);
}

int SdlWindowRenderer::outputWidth() const {
  int w = 1, h = 1;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  else if (window_) SDL_GetWindowSize(window_, &w, &h);  // the size of the window's surface
  return w;
}

int SdlWindowRenderer::outputHeight() const {
  int w = 1, h = 1;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  else if (window_) SDL_GetWindowSize(window_, &w, &h);
  return h;
}

std::string SdlWindowRenderer::backEndName() const {
  SDL_RendererInfo info{};
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.name) return info.name;
  return "software canvas";
}

float SdlWindowRenderer::pixelRatioX() const {
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  return w > 0 ? static_cast<float>(outputWidth()) / w : 1.0f;
}

float SdlWindowRenderer::pixelRatioY() const {
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  return h > 0 ? static_cast<float>(outputHeight()) / h : 1.0f;
}

SDL_Surface* SdlWindowRenderer::Surface() {
  SDL_Surface* s = nullptr;
  {
    [[maybe_unused]] DriverAllocations ignoreDriver;  // the shared-memory image of the display's
    s = SDL_GetWindowSurface(window_);
  }
  if (!s) {
    if (!warnedNoSurface_) Log::Write(LogLevel::Error, std::string("window surface not made: ") + SDL_GetError());
    warnedNoSurface_ = true;
    return nullptr;
  }
  if (s != surface_ || s->w != surfaceW_ || s->h != surfaceH_) {
    // A new surface (a resize): its pixels are not what was shown.
    surface_ = s, surfaceW_ = s->w, surfaceH_ = s->h;
    repaintAll_ = true;
  }
  return s;
}

bool SdlWindowRenderer::DrawOnSurface(const DrawList& frame) {
  SDL_Surface* s = Surface();
  if (!s) return false;
  const uint32_t format = s->format->format;
  // Ours is 0xXXRRGGBB; other layouts (rare) are drawn aside and converted.
  const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
  if (direct) {
    canvas_->SetTarget(static_cast<uint32_t*>(s->pixels), s->w, s->h, static_cast<size_t>(s->pitch));
  } else {
    if (staging_.size() != static_cast<size_t>(s->w) * static_cast<size_t>(s->h)) {
      staging_.assign(static_cast<size_t>(s->w) * static_cast<size_t>(s->h), 0);
      repaintAll_ = true;
    }
    canvas_->SetTarget(staging_.data(), s->w, s->h, static_cast<size_t>(s->w) * 4);
  }
  bool painted = true;
  if (repaintAll_ || !hasShown_) canvas_->Render(frame);
  else painted = canvas_->RenderChanges(frame, shown_);
  const std::vector<PixelRect>& areas = canvas_->paintedAreas();
  if (painted && !direct)
    for (const PixelRect& a : areas)
      SDL_ConvertPixels(a.width(), a.height(), SDL_PIXELFORMAT_RGB888, staging_.data() + static_cast<size_t>(a.y0) * s->w + a.x0,
                        s->w * 4, format, static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(a.y0) * s->pitch + a.x0 * s->format->BytesPerPixel,
                        s->pitch);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (!painted) return false;
  std::vector<SDL_Rect> rects;
  rects.reserve(areas.size());
  for (const PixelRect& a : areas) rects.push_back({a.x0, a.y0, a.width(), a.height()});
  [[maybe_unused]] DriverAllocations ignoreDriver;
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  return true;
}

void SdlWindowRenderer::Draw(const DrawList& frame) {
  bool painted = true;
  if (software_) {
    painted = DrawOnSurface(frame);
  } else {
    const int w = outputWidth(), h = outputHeight();
    // A GPU back buffer is undefined after a present: a changed frame is painted whole.
    if (!repaintAll_ && hasShown_ && FrameChanges::Between(shown_, frame, nullptr).none()) painted = false;
    else drawer_->Render(frame, w, h);
    if (painted) {
      [[maybe_unused]] DriverAllocations ignoreDriver;  // the first present sets up the driver's frame buffers
      SDL_RenderPresent(renderer_);
    }
  }
  if (!painted) return;
  repaintAll_ = false;
  shown_ = frame;
  hasShown_ = true;
  ++painted_;
}

void SdlWindowRenderer::ReleaseUnseenAfterNextFrame() {
  if (canvas_) canvas_->ReleaseUnseenAfterNextFrame();
  if (drawer_) drawer_->ReleaseUnseenAfterNextFrame();
}

bool SdlWindowRenderer::SaveScreenshot(const std::string& path) {
  if (!hasShown_) return false;
  std::string error;
  auto off = SdlOffscreenRenderer::Create(outputWidth(), outputHeight(), &error);
  if (!off) {
    Log::Write(LogLevel::Error, "screenshot surface not made: " + error);
    return false;
  }
  off->Draw(shown_);
  return off->SaveScreenshot(path);
}

}  // namespace bd::engine
