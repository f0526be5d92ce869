#pragma once
#include <memory>
#include <string>

#include "engine/render/RenderFrontEnd.h"

namespace bd::engine {

class SdlWindowRenderer;

// The desktop window: draws every frame and feeds the window's mouse, keys, typed text and
// wheel to Input (mouse positions in pixels of the game's 9:16 viewport). Frames are paced by
// the app to the target frame rate.
class SdlWindowFrontEnd : public RenderFrontEnd {
 public:
  // Null (with a message) when no window can be opened, e.g. without a display.
  static std::unique_ptr<SdlWindowFrontEnd> Create(const std::string& title, int width, int height, std::string* error = nullptr);

  bool PumpEvents() override;
  bool Interactive() const override { return true; }
  // SDL takes over the window the first frame was shown in (see SdlWindowRenderer::HandOver).
  bool FirstFrameShown(std::string* error) override;
  bool Lost() const override { return lost_; }
  SdlWindowRenderer& window() { return *window_; }

 private:
  explicit SdlWindowFrontEnd(std::unique_ptr<SdlWindowRenderer> r);
  Vec2 ToScreen(int windowX, int windowY) const;
  // What came on the early window's own connection; false when the run is to end.
  bool PumpEarlyWindow();
  SdlWindowRenderer* window_;
  bool lost_ = false;
};

}  // namespace bd::engine
