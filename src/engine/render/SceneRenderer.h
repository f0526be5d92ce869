#pragma once
#include "engine/render/DrawList.h"

namespace bd::engine {

// Turns the live scenes into a frame: the main camera's background, the world's sprites and
// particles (by sortingOrder, then hierarchy order), then every screen canvas over them.
// Without a main camera only the background and the UI are drawn.
class SceneRenderer {
 public:
  static void Build(DrawList& list, int width, int height);
};

}  // namespace bd::engine
