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
#include "engine/render/SdlRuntime.h"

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
      // Our frames are flat 2D: SDL's software renderer draws them well inside a frame (faster
      // than a GL driver running on the CPU) and keeps the GL stack, tens of MB, out of the
      // process. The window surface must not go through GL either, or SDL loads a GL driver
      // just to test it. SDL_RENDER_DRIVER (e.g. "opengl") asks for a GPU renderer instead.
      const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
      const bool software = !chosen || !*chosen || SDL_strcasecmp(chosen, "software") == 0;
      r->renderer_ = SDL_CreateRenderer(r->window_, -1, software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
      if (!r->renderer_ && !software) r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (!r->window_ || !r->renderer_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(r->window_, 90, 160);
  SDL_RendererInfo info{};
  r->software_ = SDL_GetRendererInfo(r->renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  r->drawer_ = std::make_unique<SdlRenderer>(r->renderer_);
  return r;
}

SdlWindowRenderer::~SdlWindowRenderer() {
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (acquired_) SdlRuntime::Release(true);
}

int SdlWindowRenderer::outputWidth() const {
  int w = 1, h = 1;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return w;
}

int SdlWindowRenderer::outputHeight() const {
  int w = 1, h = 1;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return h;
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

void SdlWindowRenderer::Draw(const DrawList& frame) {
  const int w = outputWidth(), h = outputHeight();
  bool painted = true;
  if (repaintAll_ || !hasShown_) {
    drawer_->Render(frame, w, h);
  } else if (software_) {
    painted = drawer_->RenderChanges(frame, shown_, w, h);
  } else if (FrameChanges::Between(shown_, frame, nullptr).none()) {
    // A GPU back buffer is undefined after a present: a changed frame is painted whole.
    painted = false;
  } else {
    drawer_->Render(frame, w, h);
  }
  if (!painted) return;
  {
    [[maybe_unused]] DriverAllocations ignoreDriver;  // the first present sets up the driver's frame buffers
    SDL_RenderPresent(renderer_);
  }
  repaintAll_ = false;
  shown_ = frame;
  hasShown_ = true;
  ++painted_;
}

void SdlWindowRenderer::ReleaseUnseenAfterNextFrame() { drawer_->ReleaseUnseenAfterNextFrame(); }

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
