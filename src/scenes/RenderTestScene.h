#pragma once
#include "engine/core/Scene.h"

namespace bd {

// "RenderTestScene": a still life of what the renderer draws (a wooden wheel with knives, a
// waiting knife, chips flying, a top bar, labels, a panel with a countdown and a button), for
// checking the look in a screenshot.
class RenderTestScene {
 public:
  static constexpr const char* kName = "RenderTestScene";
  static void Build(engine::Scene& scene);
};

}  // namespace bd
