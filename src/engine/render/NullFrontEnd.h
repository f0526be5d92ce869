#pragma once
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderFrontEnd.h"

namespace bd::engine {

// Headless without pictures: builds every frame (layout, draw lists) but shows nothing.
class NullFrontEnd : public RenderFrontEnd {
 public:
  NullFrontEnd(int width, int height) : RenderFrontEnd(std::make_unique<NullRenderer>(width, height)) {}
};

}  // namespace bd::engine
