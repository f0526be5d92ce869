#pragma once
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"

namespace bd::engine {

// Turns the live scenes into a frame: the main camera's background, the world's sprites and
// particles (by sortingOrder, then hierarchy order), then every screen canvas over them.
// Without a main camera only the background and the UI are drawn.
class SceneRenderer {
 public:
  void Build(DrawList& list, int width, int height);

 private:
  void Background(DrawList& list, Color top, Color bottom);
  // The background's gradient, kept while its colours stay: one picture, so back ends keep
  // their copy of it from frame to frame.
  SpritePtr gradient_;
  Color gradientTop_, gradientBottom_;
};

}  // namespace bd::engine
