#include "engine/render/SdlOffscreenRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/render/PngCodec.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlRuntime.h"

namespace bd::engine {

std::unique_ptr<SdlOffscreenRenderer> SdlOffscreenRenderer::Create(int width, int height, std::string* error) {
  std::unique_ptr<SdlOffscreenRenderer> r(new SdlOffscreenRenderer());
  if (!SdlRuntime::Acquire(false, error)) return nullptr;
  r->acquired_ = true;
  r->width_ = std::max(1, width);
  r->height_ = std::max(1, height);
  // No alpha channel: screenshots are opaque.
  r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, r->width_, r->height_, 32, SDL_PIXELFORMAT_RGB888);
  if (r->surface_) r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
  if (!r->renderer_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  r->drawer_ = std::make_unique<SdlRenderer>(r->renderer_, r->surface_->format->format);
  return r;
}

SdlOffscreenRenderer::~SdlOffscreenRenderer() {
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (acquired_) SdlRuntime::Release(false);
}

void SdlOffscreenRenderer::ReleaseUnseenAfterNextFrame() { drawer_->ReleaseUnseenAfterNextFrame(); }

void SdlOffscreenRenderer::Draw(const DrawList& frame) {
  drawer_->Render(frame, width_, height_);
  SDL_RenderPresent(renderer_);
  drawn_ = true;
}

bool SdlOffscreenRenderer::SaveScreenshot(const std::string& path) {
  if (!drawn_) return false;
  // Opaque: the rows as RGB bytes.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGB24, 0);
  if (!rgb) {
    Log::Write(LogLevel::Error, std::string("screenshot not written to ") + path + ": " + SDL_GetError());
    return false;
  }
  SDL_LockSurface(rgb);
  std::string png = PngCodec::Encode(static_cast<const uint8_t*>(rgb->pixels), rgb->w, rgb->h, static_cast<size_t>(rgb->pitch), 3);
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return PngCodec::Save(png, path);
}

uint32_t SdlOffscreenRenderer::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  SDL_LockSurface(surface_);
  uint32_t raw = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4);
  SDL_UnlockSurface(surface_);
  Uint8 r, g, b;
  SDL_GetRGB(raw, surface_->format, &r, &g, &b);
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

}  // namespace bd::engine
