#pragma once
#include <memory>
#include <string>

#include "engine/render/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;

namespace bd::engine {

class SdlRenderer;

// A resizable window with a hardware renderer (software when there is none), vertical sync
// off so the app's frame pacing rules; the game sits in a 9:16 letter box inside it.
class SdlWindowRenderer : public Renderer {
 public:
  static std::unique_ptr<SdlWindowRenderer> Create(const std::string& title, int width, int height, std::string* error = nullptr);
  ~SdlWindowRenderer() override;

  void Draw(const DrawList& frame) override;
  // Draws the last frame again offscreen at the window's size and writes that.
  bool SaveScreenshot(const std::string& path) override;
  void ReleaseUnseenAfterNextFrame() override;
  int outputWidth() const override;
  int outputHeight() const override;
  // Output pixels per window coordinate (above 1 on high-density displays).
  float pixelRatioX() const;
  float pixelRatioY() const;
  SDL_Window* window() const { return window_; }

 private:
  SdlWindowRenderer() = default;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> drawer_;
  const DrawList* last_ = nullptr;
  bool acquired_ = false;
};

}  // namespace bd::engine
