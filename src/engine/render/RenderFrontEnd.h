#pragma once
#include <memory>

#include "engine/platform/FrontEnd.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"

namespace bd::engine {

// A front end that draws the live scenes through a renderer each frame. Setting it up makes
// the renderer's 9:16 viewport the Screen.
class RenderFrontEnd : public FrontEnd {
 public:
  explicit RenderFrontEnd(std::unique_ptr<Renderer> renderer);
  void Present() override;
  bool WriteScreenshot(const std::string& path) override;

  Renderer& renderer() { return *renderer_; }
  const DrawList& lastFrame() const { return frame_; }
  // A new scene was loaded: the renderer lets go of what its first frame does not draw.
  void SceneChanged() { renderer_->ReleaseUnseenAfterNextFrame(); }
  // Re-reads the renderer's output size (after a window resize).
  void UpdateScreen();

 protected:
  std::unique_ptr<Renderer> renderer_;
  SceneRenderer scenes_;
  DrawList frame_;
};

}  // namespace bd::engine
