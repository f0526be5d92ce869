#pragma once
#include "engine/core/Component.h"

namespace bd::engine {

// Clips the drawing and the hit area of everything below its object to its rectangle (the
// screen-aligned box around it). Scroll views put one on their viewport.
class RectMask2D : public Component {};

}  // namespace bd::engine
