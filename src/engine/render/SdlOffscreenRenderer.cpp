/*
 * Paints draw lists with the software rasteriser into an array of 32-bit pixels and turns that
 * array into RGB bytes for a PNG. Create takes a share of the SDL runtime, sizes the pixels and
 * points the rasteriser at them; Draw fills them, and SaveScreenshot and PixelAt read them back.
 * The rasteriser gets the array's address once, in Create, so the array must not be resized
 * afterwards.
 */
#include "engine/render/SdlOffscreenRenderer.h"

#include <algorithm>

#include "engine/render/PngCodec.h"
#include "engine/render/SdlFontCache.h"
#include "engine/render/SdlRuntime.h"
#include "engine/render/SoftwareRenderer.h"

namespace bd::engine {

std::unique_ptr<SdlOffscreenRenderer> SdlOffscreenRenderer::Create(int width, int height, std::string* error) {
  std::unique_ptr<SdlOffscreenRenderer> r(new SdlOffscreenRenderer());
  if (!SdlRuntime::Acquire(false, error)) return nullptr;
  // Set only once Acquire has succeeded, so that the destructor of a failed object releases
  // nothing.
  r->acquired_ = true;
  r->width_ = std::max(1, width);
  r->height_ = std::max(1, height);
  r->pixels_.assign(static_cast<size_t>(r->width_) * static_cast<size_t>(r->height_), 0xFF000000u);
  r->drawer_ = std::make_unique<SoftwareRenderer>(SdlFontCache::RuntimeRasterizer());
  r->drawer_->SetTarget(r->pixels_.data(), r->width_, r->height_, static_cast<size_t>(r->width_) * 4);
  return r;
}

SdlOffscreenRenderer::~SdlOffscreenRenderer() {
  // The rasteriser goes first, as it was built on the runtime's fonts, which the last Release
  // destroys.
  drawer_.reset();
  if (acquired_) SdlRuntime::Release(false);
}

void SdlOffscreenRenderer::ReleaseUnseenAfterNextFrame() { drawer_->ReleaseUnseenAfterNextFrame(); }

void SdlOffscreenRenderer::Draw(const DrawList& frame) {
  drawer_->Render(frame);
  drawn_ = true;
}

bool SdlOffscreenRenderer::SaveScreenshot(const std::string& path) {
  if (!drawn_) return false;
  // Opaque: the rows as RGB bytes.
  std::vector<uint8_t> rgb(pixels_.size() * 3);
  for (size_t i = 0; i < pixels_.size(); ++i) {
    // The casts keep the low eight bits: 0xFF112233 gives 0x11, 0x22, 0x33.
    rgb[i * 3] = static_cast<uint8_t>(pixels_[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels_[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels_[i]);
  }
  std::string png = PngCodec::Encode(rgb.data(), width_, height_, static_cast<size_t>(width_) * 3, 3);
  return PngCodec::Save(png, path);
}

uint32_t SdlOffscreenRenderer::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] & 0xFFFFFF;
}

}  // namespace bd::engine
