#pragma once
#include "engine/ui/RectTransform.h"

namespace bd::engine {

// The size a UI object would like in a layout: a layout element's wish, a layout group's
// content, a text's own size, else its current size; never below a layout element's minimum.
class LayoutUtility {
 public:
  static float PreferredSize(const RectTransform& rt, RectTransform::Axis axis);
  static float PreferredWidth(const RectTransform& rt) { return PreferredSize(rt, RectTransform::Axis::Horizontal); }
  static float PreferredHeight(const RectTransform& rt) { return PreferredSize(rt, RectTransform::Axis::Vertical); }
  static bool IgnoresLayout(const RectTransform& rt);
};

}  // namespace bd::engine
