#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace bd::engine {

class SoftwareRenderer;

// Draws into pixels in memory (no display needed) with the same rasteriser as the window, so
// that a screenshot shows what the window shows, and writes them as PNG.
class SdlOffscreenRenderer : public Renderer {
 public:
  // Null (with a message) when SDL (for the fonts) cannot start.
  static std::unique_ptr<SdlOffscreenRenderer> Create(int width, int height, std::string* error = nullptr);
  ~SdlOffscreenRenderer() override;

  void Draw(const DrawList& frame) override;
  bool SaveScreenshot(const std::string& path) override;
  void ReleaseUnseenAfterNextFrame() override;
  int outputWidth() const override { return width_; }
  int outputHeight() const override { return height_; }
  // A pixel of the last drawn frame as 0xRRGGBB (tests).
  uint32_t PixelAt(int x, int y) const;
  const SoftwareRenderer& drawer() const { return *drawer_; }

 private:
  SdlOffscreenRenderer() = default;
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
  std::unique_ptr<SoftwareRenderer> drawer_;
  bool acquired_ = false;
  bool drawn_ = false;
};

}  // namespace bd::engine
