/*
 * Builds each frame's draw list without painting it, and rasterises the latest list only when a
 * screenshot is requested.
 */
#include "engine/render/SdlOffscreenFrontEnd.h"

#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlOffscreenRenderer.h"

namespace bd::engine {

std::unique_ptr<SdlOffscreenFrontEnd> SdlOffscreenFrontEnd::Create(int width, int height, std::string* error) {
  auto r = SdlOffscreenRenderer::Create(width, height, error);
  if (!r) return nullptr;
  return std::unique_ptr<SdlOffscreenFrontEnd>(new SdlOffscreenFrontEnd(std::move(r)));
}

void SdlOffscreenFrontEnd::Present() {
  scenes_.Build(frame_, Screen::width(), Screen::height());
  presented_ = true;
}

bool SdlOffscreenFrontEnd::WriteScreenshot(const std::string& path) {
  // Before the first Present there is no built frame, so this fails without drawing or writing a
  // file.
  if (!presented_) return false;
  renderer_->Draw(frame_);
  return renderer_->SaveScreenshot(path);
}

}  // namespace bd::engine
