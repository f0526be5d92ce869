/*
 * Present rebuilds one draw list at the Screen's size and passes it to the renderer; the list then
 * stays readable until the next frame.
 */
#include "engine/render/RenderFrontEnd.h"

#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"

namespace bd::engine {

RenderFrontEnd::RenderFrontEnd(std::unique_ptr<Renderer> renderer) : renderer_(std::move(renderer)) { UpdateScreen(); }

void RenderFrontEnd::UpdateScreen() {
  // Only the viewport's size goes to Screen, not its offset.
  Screen::Viewport v = Screen::Letterbox(renderer_->outputWidth(), renderer_->outputHeight());
  Screen::SetSize(v.w, v.h);
}

void RenderFrontEnd::Present() {
  scenes_.Build(frame_, Screen::width(), Screen::height());
  renderer_->Draw(frame_);
}

bool RenderFrontEnd::WriteScreenshot(const std::string& path) { return renderer_->SaveScreenshot(path); }

}  // namespace bd::engine
