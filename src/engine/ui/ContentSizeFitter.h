#pragma once
#include "engine/core/Component.h"
#include "engine/core/SceneRevision.h"

namespace bd::engine {

// Resizes its rectangle to its content's preferred size (a layout group's children, a text),
// horizontally and/or vertically. Scroll lists put one on their content.
class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained, PreferredSize };
  FitMode horizontalFit() const { return horizontal_; }
  void SetHorizontalFit(FitMode m) { SceneRevision::Assign(horizontal_, m); }
  FitMode verticalFit() const { return vertical_; }
  void SetVerticalFit(FitMode m) { SceneRevision::Assign(vertical_, m); }

  void Apply();

 private:
  FitMode horizontal_ = FitMode::Unconstrained;
  FitMode vertical_ = FitMode::PreferredSize;
};

}  // namespace bd::engine
