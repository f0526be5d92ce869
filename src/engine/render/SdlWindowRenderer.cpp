#include "engine/render/SdlWindowRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/platform/Log.h"
#include "engine/render/FrameChanges.h"
#include "engine/render/SdlAdoptedWindow.h"
#include "engine/render/SdlOffscreenRenderer.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlFontCache.h"
#include "engine/render/SdlRuntime.h"
#include "engine/render/SoftwareRenderer.h"
#include "engine/render/XcbWindow.h"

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

namespace {
constexpr int kMinWidth = 90, kMinHeight = 160;

bool Unset(const char* value) { return !value || !*value; }

// WM_CLASS as SDL's X11 driver names its windows: its variable, else the program's file name.
std::string SdlClassName() {
  if (const char* set = std::getenv("SDL_VIDEO_X11_WMCLASS"); !Unset(set)) return set;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec || self.filename().empty() ? "SDL_App" : self.filename().string();
}

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

bool SdlWindowRenderer::EarlyWindowWanted() {
  if (Unset(std::getenv("DISPLAY"))) return false;
  if (const char* early = std::getenv("BLADEDUEL_EARLY_WINDOW"); !Unset(early) && std::string(early) == "0") return false;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!Unset(driver) && SDL_strcasecmp(driver, "x11") != 0) return false;
  const char* render = std::getenv("SDL_RENDER_DRIVER");
  return Unset(render) || SDL_strcasecmp(render, "software") == 0;
}

std::unique_ptr<SdlWindowRenderer> SdlWindowRenderer::Create(const std::string& title, int width, int height, std::string* error) {
  std::unique_ptr<SdlWindowRenderer> r(new SdlWindowRenderer());
  r->title_ = title;
  if (EarlyWindowWanted()) {
    // SDL without its video: SDL_ttf draws the frame's text.
    if (!SdlRuntime::Acquire(false, error)) return nullptr;
    r->acquired_ = true;
    XcbWindow::Settings s;
    s.title = title;
    s.wmClass = SdlClassName();
    s.width = std::max(1, width), s.height = std::max(1, height);
    s.minWidth = kMinWidth, s.minHeight = kMinHeight;
    s.bypassCompositor = SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, SDL_TRUE);
    std::string why;
    r->xcb_ = XcbWindow::Open(s, &why);
    if (r->xcb_) {
      r->software_ = true;
      r->canvas_ = std::make_unique<SoftwareRenderer>(SdlFontCache::RuntimeRasterizer());
      return r;
    }
    Log::Write(LogLevel::Warning, "own window not made (" + why + "); SDL makes it");
  }
  if (!r->OpenSdlWindow(width, height, error)) return nullptr;
  return r;
}

bool SdlWindowRenderer::OpenSdlWindow(int width, int height, std::string* error) {
  // After a failed adoption SDL's video may be running already.
  if (!videoAcquired_) {
    if (!SdlRuntime::Acquire(true, error)) return false;
    videoAcquired_ = true;
  }
  {
    [[maybe_unused]] DriverAllocations ignoreDriver;
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, width),
                               std::max(1, height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) {
      // Our frames are flat 2D: our own rasteriser draws them into the window's surface faster
      // than SDL's software renderer (which rotates whole textures) or a GL driver running on
      // the CPU, and keeps the GL stack, tens of MB, out of the process. The window surface
      // must not go through GL either, or SDL loads a GL driver just to test it.
      // SDL_RENDER_DRIVER (e.g. "opengl") asks for a GPU renderer of SDL's instead.
      const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
      software_ = !chosen || !*chosen || SDL_strcasecmp(chosen, "software") == 0;
      if (!software_) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info{};
        if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
          // Only SDL's software renderer was to be had: ours is better at that.
          SDL_DestroyRenderer(renderer_);
          renderer_ = nullptr;
        }
        software_ = !renderer_;
      }
      if (software_ && !SDL_GetWindowSurface(window_)) software_ = false;
    }
  }
  if (!window_ || (!software_ && !renderer_)) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinWidth, kMinHeight);
  if (software_ && !canvas_) canvas_ = std::make_unique<SoftwareRenderer>(SdlFontCache::RuntimeRasterizer());
  else if (!software_) drawer_ = std::make_unique<SdlRenderer>(renderer_);
  return true;
}

bool SdlWindowRenderer::AdoptEarlyWindow(std::string* error) {
  // The window is an X11 one: SDL must not pick another driver for it.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
  {
    // SDL's video start-up talks to the session bus, whose library keeps a buffer to the end.
    [[maybe_unused]] DriverAllocations ignoreDriver;
    videoAcquired_ = SdlRuntime::Acquire(true, error);
  }
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!videoAcquired_) return false;
  {
    [[maybe_unused]] DriverAllocations ignoreDriver;
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(xcb_->id())));
  }
  if (!window_) {
    if (error) *error = SDL_GetError();
    return false;
  }
  if (!SdlAdoptedWindow::SelectInput(window_, error)) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  // Our image goes before SDL makes its own surface: never both at once.
  xcb_->Release();
  // SDL keeps the size for itself; the window's size hints were set when it was made (SDL writes
  // them only for windows it knows to be resizable).
  SDL_SetWindowMinimumSize(window_, kMinWidth, kMinHeight);
  return true;
}

bool SdlWindowRenderer::HandOver(std::string* error) {
  if (!early()) return true;
  const auto start = std::chrono::steady_clock::now();
  std::string why;
  if (AdoptEarlyWindow(&why)) {
    repaintAll_ = true;
    Log::Write(LogLevel::Info, "window handed to SDL in " + std::to_string(MsSince(start)) + " ms");
    return true;
  }
  Log::Write(LogLevel::Warning, "SDL did not take the own window (" + why + "); SDL makes a window of its own");
  const int w = xcb_->width(), h = xcb_->height();
  xcb_.reset();
  earlyPixels_ = nullptr;
  repaintAll_ = true;
  return OpenSdlWindow(w, h, error);
}

SdlWindowRenderer::~SdlWindowRenderer() {
  drawer_.reset();
  canvas_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  // An adopted window is only let go by SDL; ours destroys it (xcb_, after this).
  if (window_) SDL_DestroyWindow(window_);
  if (videoAcquired_) SdlRuntime::Release(true);
  if (acquired_) SdlRuntime::Release(false);
}

int SdlWindowRenderer::outputWidth() const {
  int w = 1, h = 1;
  if (early()) return xcb_->width();
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  else if (window_) SDL_GetWindowSize(window_, &w, &h);  // the size of the window's surface
  return w;
}

int SdlWindowRenderer::outputHeight() const {
  int w = 1, h = 1;
  if (early()) return xcb_->height();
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
  if (!window_) return 1.0f;
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  return w > 0 ? static_cast<float>(outputWidth()) / w : 1.0f;
}

float SdlWindowRenderer::pixelRatioY() const {
  if (!window_) return 1.0f;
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
  const bool painted = PaintCanvas(frame);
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

bool SdlWindowRenderer::PaintCanvas(const DrawList& frame) {
  if (repaintAll_ || !hasShown_) {
    canvas_->Render(frame);
    return true;
  }
  return canvas_->RenderChanges(frame, shown_);
}

bool SdlWindowRenderer::DrawEarly(const DrawList& frame) {
  uint32_t* pixels = xcb_->Pixels();
  if (!pixels) return false;
  if (pixels != earlyPixels_) repaintAll_ = true;  // a new image (the window was resized)
  earlyPixels_ = pixels;
  canvas_->SetTarget(pixels, xcb_->width(), xcb_->height(), xcb_->pitch());
  if (!PaintCanvas(frame)) return false;
  xcb_->Show(canvas_->paintedAreas());
  return true;
}

void SdlWindowRenderer::Draw(const DrawList& frame) {
  bool painted = true;
  if (early()) {
    painted = DrawEarly(frame);
  } else if (software_) {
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
  // The player sees the early frame until SDL's first one: how long, once a run.
  if (xcb_ && !early() && !sdlDrawnLogged_) {
    sdlDrawnLogged_ = true;
    Log::Write(LogLevel::Info, "SDL drew its first frame " + std::to_string(MsSince(earlyShownAt_)) + " ms after the first frame");
  }
  if (early() && !hasShown_) earlyShownAt_ = std::chrono::steady_clock::now();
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
