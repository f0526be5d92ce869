#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;

namespace bd::engine {

class SdlRenderer;

// A resizable window with SDL's software renderer (or a GPU one when asked for), vertical sync
// off so the app's frame pacing rules; the game sits in a 9:16 letter box inside it. A frame
// equal to the one shown is neither painted nor presented (an idle screen costs nothing); on
// the software renderer, whose pixels stay between frames, only what changed is painted.
class SdlWindowRenderer : public Renderer {
 public:
  static std::unique_ptr<SdlWindowRenderer> Create(const std::string& title, int width, int height, std::string* error = nullptr);
  ~SdlWindowRenderer() override;

  void Draw(const DrawList& frame) override;
  // The window's pixels were lost or resized: the next frame is painted and shown whole.
  void RepaintAll() { repaintAll_ = true; }
  // Frames painted and presented so far (frames equal to the one shown are not).
  int64_t paintedFrames() const { return painted_; }
  bool software() const { return software_; }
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
  DrawList shown_;
  bool hasShown_ = false;
  bool repaintAll_ = true;
  bool software_ = false;
  int64_t painted_ = 0;
  bool acquired_ = false;
};

}  // namespace bd::engine
