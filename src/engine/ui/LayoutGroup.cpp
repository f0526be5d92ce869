/*
 * Measures and places the children of a row or column. Measuring and arranging share one filtered
 * child list and one rule for child sizes, so both count the same children. Arrange uses the
 * preferred size of its main axis to find the free space, then writes anchors, size and position
 * into each child. Measuring can recurse, since a child's preferred size may come from a layout
 * group of its own.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace bd::engine {

std::vector<RectTransform*> LayoutGroup::Children() const {
  std::vector<RectTransform*> out;
  for (Transform* c : transform()->children()) {
    GameObject* o = c->gameObject();
    if (!o->activeSelf() || o->IsDestroying()) continue;
    auto* rt = o->GetComponent<RectTransform>();
    if (rt && !LayoutUtility::IgnoresLayout(*rt)) out.push_back(rt);
  }
  return out;
}

float LayoutGroup::ChildSize(RectTransform& child, bool horizontal) const {
  auto* self = gameObject()->GetComponent<RectTransform>();
  Rect r = self ? self->rect() : Rect{};
  if (horizontal) {
    if (vertical_ && controlWidth_) return std::max(0.0f, r.width - padding_.horizontal());
    if (!vertical_ && controlWidth_) return LayoutUtility::PreferredWidth(child);
    return child.rect().width;
  }
  if (!vertical_ && controlHeight_) return std::max(0.0f, r.height - padding_.vertical());
  if (vertical_ && controlHeight_) return LayoutUtility::PreferredHeight(child);
  return child.rect().height;
}

float LayoutGroup::PreferredWidth() const {
  auto kids = Children();
  float w = 0;
  for (size_t i = 0; i < kids.size(); ++i) {
    // Across a column the widest child counts; along a row every child and the gaps.
    float cw = vertical_ && controlWidth_ ? LayoutUtility::PreferredWidth(*kids[i]) : ChildSize(*kids[i], true);
    w = vertical_ ? std::max(w, cw) : w + cw + (i ? spacing_ : 0);
  }
  return w + padding_.horizontal();
}

float LayoutGroup::PreferredHeight() const {
  auto kids = Children();
  float h = 0;
  for (size_t i = 0; i < kids.size(); ++i) {
    // Across a row with controlled heights, ChildSize would return this group's own inner height,
    // so the children's preferred heights are asked for instead; the group's current size must not
    // feed its preferred one.
    float ch = !vertical_ && controlHeight_ ? LayoutUtility::PreferredHeight(*kids[i]) : ChildSize(*kids[i], false);
    h = vertical_ ? h + ch + (i ? spacing_ : 0) : std::max(h, ch);
  }
  return h + padding_.vertical();
}

void LayoutGroup::Arrange() {
  auto* self = gameObject()->GetComponent<RectTransform>();
  if (!self) return;
  Rect r = self->rect();
  auto kids = Children();
  float innerW = r.width - padding_.horizontal(), innerH = r.height - padding_.vertical();
  float hFrac = HorizontalFraction(alignment_), vFrac = VerticalFractionFromTop(alignment_);
  // Along the main axis the whole block is aligned; across it every child is.
  float content = vertical_ ? PreferredHeight() - padding_.vertical() : PreferredWidth() - padding_.horizontal();
  // Content larger than the inner size leaves no slack: it starts at the padding and runs over the
  // far end. With an inner height of 280, children of 50 and 70 and a spacing of 10, the slack is
  // 150, and a fraction of 0.5 starts the block 75 below the top padding.
  float slack = std::max(0.0f, (vertical_ ? innerH : innerW) - content);
  float cursor = (vertical_ ? padding_.top : padding_.left) + slack * (vertical_ ? vFrac : hFrac);
  for (RectTransform* c : kids) {
    float w = ChildSize(*c, true), h = ChildSize(*c, false);
    float x, yFromTop;
    if (vertical_) {
      x = padding_.left + (innerW - w) * hFrac;
      yFromTop = cursor;
      cursor += h + spacing_;
    } else {
      x = cursor;
      yFromTop = padding_.top + (innerH - h) * vFrac;
      cursor += w + spacing_;
    }
    Vec2 topLeft{0, 1};
    // With both anchors on one corner the anchors span nothing, so the size delta below is the
    // size itself.
    if (!(c->anchorMin() == topLeft) || !(c->anchorMax() == topLeft)) c->SetAnchors(topLeft, topLeft);
    c->SetSizeDelta({w, h});
    Vec2 p = c->pivot();
    // The position is that of the pivot, with y up: a 100 by 40 child with pivot (0.5, 0.5),
    // placed 10 from the left and 20 from the top, gets (60, -40).
    c->SetAnchoredPosition({x + w * p.x, -(yFromTop + h * (1 - p.y))});
  }
}

}  // namespace bd::engine
