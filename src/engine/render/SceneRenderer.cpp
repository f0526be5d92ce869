/*
 * Fills the draw list from back to front: background, world drawables through the camera's matrix,
 * then the canvas entries. Canvases are updated before anything is drawn. Source and clip are
 * state on the list, set ahead of the draws they apply to and cleared at the end.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/PictureKit.h"
#include "engine/render/WorldDrawable.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasTraversal.h"
#include "engine/ui/Graphic.h"

namespace bd::engine {

namespace {

// Walks depth first, parents before children. An inactive or dying object, or one with a live
// canvas, cuts off its whole subtree; a disabled component skips only itself.
void CollectWorld(Transform* t, std::vector<WorldDrawable*>& out) {
  GameObject* o = t->gameObject();
  if (!o->activeSelf() || o->IsDestroying()) return;
  for (auto& c : o->components())
    if (c->IsAlive() && dynamic_cast<Canvas*>(c.get())) return;  // the UI pass draws canvases
  for (auto& c : o->components()) {
    if (!c->IsAlive() || !c->enabled()) continue;
    if (auto* d = dynamic_cast<WorldDrawable*>(c.get())) out.push_back(d);
  }
  for (Transform* ch : t->children()) CollectWorld(ch, out);
}

}  // namespace

void SceneRenderer::Background(DrawList& list, Color top, Color bottom) {
  float w = static_cast<float>(list.width()), h = static_cast<float>(list.height());
  if (top == bottom) {
    list.AddRect({0, 0, w, h}, top);
    return;
  }
  // A small gradient picture stretched over the screen: cheap for every back end.
  if (!gradient_ || !(gradientTop_ == top) || !(gradientBottom_ == bottom)) {
    gradient_ = PictureKit::VerticalGradient(top.WithAlpha(1), bottom.WithAlpha(1), 256);
    gradientTop_ = top;
    gradientBottom_ = bottom;
  }
  Vec2 corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  list.AddQuad(gradient_->picture(), corners, 0, 0, 1, 1, Color(1, 1, 1, 1));
}

void SceneRenderer::Build(DrawList& list, int width, int height) {
  list.Reset(width, height);
  // Without an engine the frame stays empty, but it has been reset to the new size.
  if (!Engine::Exists()) return;
  // Lays out only when something changed since the last pass that settled.
  Canvas::UpdateCanvases();

  Camera* cam = Camera::main();
  if (cam) Background(list, cam->backgroundTop(), cam->backgroundBottom());
  else Background(list, Color::Hex(0x141A33), Color::Hex(0x232B52));

  if (cam) {
    std::vector<WorldDrawable*> world;
    for (Scene* s : Engine::Get().Scenes().Scenes())
      for (GameObject* r : s->RootObjects()) CollectWorld(r->transform(), world);
    // The sort must be stable: equal sortingOrder values keep the order in which CollectWorld
    // found them.
    std::stable_sort(world.begin(), world.end(),
                     [](WorldDrawable* a, WorldDrawable* b) { return a->sortingOrder() < b->sortingOrder(); });
    Affine2 view = cam->WorldToScreenMatrix();
    for (WorldDrawable* d : world) {
      list.SetSource(d);
      d->Draw(list, view);
    }
  }

  CanvasTraversal::Frame frame;
  CanvasTraversal::Collect(frame);
  // UI positions count up from the bottom, the list's count down from the top: at height 960, y =
  // 100 becomes 860.
  Affine2 flip{1, 0, 0, -1, 0, static_cast<float>(height)};
  // Remembers each canvas's scale for this frame, so it is asked for once and not for every
  // graphic.
  std::unordered_map<Canvas*, float> scales;
  for (auto& e : frame.entries) {
    // A negative clip index means the entry is not clipped.
    list.SetClip(e.clip >= 0 ? std::optional<Rect>(frame.clips[static_cast<size_t>(e.clip)]) : std::nullopt);
    list.SetSource(e.component);
    if (e.graphic) {
      auto it = scales.find(e.canvas);
      if (it == scales.end()) it = scales.emplace(e.canvas, e.canvas->scaleFactor()).first;
      Graphic::DrawContext ctx{flip * Affine2::Of(*e.graphic->transform()), it->second, e.alpha};
      e.graphic->Populate(list, ctx);
    } else if (e.drawable) {
      e.drawable->Draw(list, flip);
    }
  }
  list.SetClip(std::nullopt);
  list.SetSource(nullptr);
}

}  // namespace bd::engine
