#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneRevision.h"
#include "engine/render/Insets.h"
#include "engine/render/Rect.h"

namespace bd::engine {

class Canvas;

// The rectangle of a UI object inside its parent's rectangle. Anchors (0..1 of the parent)
// pin the edges; anchoredPosition places the pivot relative to the anchors' reference point;
// sizeDelta is the size beyond the anchors' span. The object's Transform holds the resulting
// local position (pivot relative to the parent's pivot), so transform moves and tweens show
// here as a changed anchoredPosition, and a parent that changes size carries anchored children
// along. Units are canvas units; y points up.
class RectTransform : public Component {
 public:
  enum class Axis { Horizontal, Vertical };

  Vec2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vec2 v);
  Vec2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  Vec2 pivot() const { return pivot_; }
  // Keeps anchoredPosition (so the rectangle moves around the new pivot).
  void SetPivot(Vec2 v);
  Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 v);
  Vec2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vec2 v) { SceneRevision::Assign(sizeDelta_, v); }
  // Lower-left corner relative to the lower-left anchor; upper-right relative to the upper-right.
  Vec2 offsetMin() const;
  void SetOffsetMin(Vec2 v);
  Vec2 offsetMax() const;
  void SetOffsetMax(Vec2 v);

  // Anchors at the parent's corners with the given margins (0: fill the parent).
  void SetStretch(Insets margins = {});
  // A fixed-size rectangle anchored at one point of the parent (0..1), pivot on that point.
  void SetAnchoredRect(Vec2 anchor, Vec2 position, Vec2 size);
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in local units relative to the pivot.
  Rect rect() const;
  Vec2 size() const { return rect().size(); }
  // The world positions of the corners: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vec2 out[4]) const;
  // The parent rectangle's RectTransform, if the parent has one.
  RectTransform* parentRect() const;

  // Brings the transform's local position up to date after the parent's size, pivot or this
  // object's parent changed. Reads do this on their own; the canvas does it in every frame
  // in which something changed.
  void Sync() const;

  void Awake() override;

 private:
  friend class Canvas;
  Vec2 ParentSize() const;
  Vec2 AnchorReference() const;
  void Rebind(Vec2 anchored);

  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 sizeDelta_{100, 100};
  // Before the component is attached (designer values), the position lives here.
  mutable Vec2 anchored_{};
  mutable bool bound_ = false;
  mutable Vec2 lastRef_{};
  mutable Vec2 lastLocal_{};
  mutable const void* lastParent_ = nullptr;
  Canvas* drivenBy_ = nullptr;  // a screen canvas sets this rectangle's size
};

}  // namespace bd::engine
