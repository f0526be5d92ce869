/*
 * Resizes the object's rectangle along the axes set to PreferredSize, and does nothing without a
 * RectTransform.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutUtility.h"

namespace bd::engine {

void ContentSizeFitter::Apply() {
  auto* rt = gameObject()->GetComponent<RectTransform>();
  if (!rt) return;
  if (horizontal_ == FitMode::PreferredSize)
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, LayoutUtility::PreferredWidth(*rt));
  // Measured after the width is set, so a height that depends on width sees the new one.
  if (vertical_ == FitMode::PreferredSize)
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, LayoutUtility::PreferredHeight(*rt));
}

}  // namespace bd::engine
