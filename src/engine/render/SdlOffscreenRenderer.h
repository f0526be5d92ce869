#pragma once
#include <memory>
#include <string>

#include "engine/render/Renderer.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace bd::engine {

class SdlRenderer;

// Draws into a software surface in memory (no display needed) and writes it as PNG.
class SdlOffscreenRenderer : public Renderer {
 public:
  // Null (with a message) when SDL cannot start or the surface cannot be made.
  static std::unique_ptr<SdlOffscreenRenderer> Create(int width, int height, std::string* error = nullptr);
  ~SdlOffscreenRenderer() override;

  void Draw(const DrawList& frame) override;
  bool SaveScreenshot(const std::string& path) override;
  void ReleaseUnseenAfterNextFrame() override;
  int outputWidth() const override { return width_; }
  int outputHeight() const override { return height_; }
  // A pixel of the last drawn frame as 0xRRGGBB (tests).
  uint32_t PixelAt(int x, int y) const;

 private:
  SdlOffscreenRenderer() = default;
  int width_ = 0, height_ = 0;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> drawer_;
  bool acquired_ = false;
  bool drawn_ = false;
};

}  // namespace bd::engine
