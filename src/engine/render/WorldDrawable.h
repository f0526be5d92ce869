#pragma once
#include "engine/core/Component.h"
#include "engine/render/Affine2.h"
#include "engine/render/DrawList.h"

namespace bd::engine {

// Base of components drawn in the world pass (sprites, particles): ordered by sortingOrder,
// then by hierarchy order.
class WorldDrawable : public Component {
 public:
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }

  // Appends this frame's commands; `worldToScreen` maps world positions to screen pixels.
  virtual void Draw(DrawList& list, const Affine2& worldToScreen) = 0;

 private:
  int sortingOrder_ = 0;
};

}  // namespace bd::engine
