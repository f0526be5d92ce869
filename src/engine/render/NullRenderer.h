#pragma once
#include "engine/render/Renderer.h"

namespace bd::engine {

// Draws nothing; keeps the last frame so tests can look at what would have been drawn.
class NullRenderer : public Renderer {
 public:
  NullRenderer(int width, int height) : width_(width), height_(height) {}
  void Draw(const DrawList& frame) override;
  bool SaveScreenshot(const std::string&) override { return false; }
  int outputWidth() const override { return width_; }
  int outputHeight() const override { return height_; }

  const DrawList* lastFrame() const { return last_; }
  int framesDrawn() const { return frames_; }

 private:
  int width_, height_;
  const DrawList* last_ = nullptr;
  int frames_ = 0;
};

}  // namespace bd::engine
