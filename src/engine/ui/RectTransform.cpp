/*
 * Turns anchors, pivot and size delta into a rectangle and keeps the Transform's local position in
 * step with them. The position is always the anchors' reference point plus the anchored position,
 * so the latter is read back by subtraction. Sync compares the present reference point and parent
 * with those of the last call and corrects the Transform. Setters that move the reference point go
 * through Rebind, which writes the position and the remembered values together.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/render/Affine2.h"
#include "engine/ui/Canvas.h"

namespace bd::engine {

RectTransform* RectTransform::parentRect() const {
  Transform* t = transform();
  if (!t || !t->parent()) return nullptr;
  return t->parent()->gameObject()->GetComponent<RectTransform>();
}

Vec2 RectTransform::ParentSize() const {
  RectTransform* p = parentRect();
  return p ? p->rect().size() : Vec2{};
}

// Finds the point, relative to the parent's pivot, from which the anchored position is measured;
// with anchors apart, this object's pivot picks the point between them. In a 200 by 100 parent
// with a centred pivot, both anchors at (0, 1) give (-100, 50).
Vec2 RectTransform::AnchorReference() const {
  RectTransform* p = parentRect();
  if (!p) return {};
  Vec2 ps = p->rect().size();
  Vec2 parentMin = -ps.Scale(p->pivot_);
  Vec2 a = anchorMin_ + (anchorMax_ - anchorMin_).Scale(pivot_);
  return parentMin + a.Scale(ps);
}

Rect RectTransform::rect() const {
  Vec2 size;
  if (drivenBy_) size = drivenBy_->canvasSize();
  else size = ParentSize().Scale(anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::Sync() const {
  Transform* t = transform();
  if (!t) return;
  t->SetPoseWatched(true);
  // Ancestors go first, up to the first parent without a RectTransform, so that world positions
  // read afterwards rest on current values all the way up that chain.
  if (RectTransform* p = parentRect()) p->Sync();
  Transform* parent = t->parent();
  Vec2 ref = AnchorReference();
  if (!bound_) {
    t->SetLocalPosition(ref + anchored_);
    bound_ = true;
  } else if (parent != lastParent_) {
    // Moved to another parent. An unchanged local position means the local values were kept
    // (keep the anchored position too); otherwise the world pose was kept and stays.
    if (t->localPosition() == lastLocal_) t->SetLocalPosition(ref + (lastLocal_ - lastRef_));
  } else if (!(ref == lastRef_)) {
    // Shifting by the difference keeps moves made directly on the Transform. If a parent with a
    // centred pivot widens from 200 to 300, a left-anchored child at -90 goes to -140 and stays 10
    // from the edge.
    t->SetLocalPosition(t->localPosition() + (ref - lastRef_));
  }
  // Remembered on every path; with an old reference point the next call would apply the same shift
  // again.
  lastRef_ = ref;
  lastParent_ = parent;
  lastLocal_ = t->localPosition();
}

void RectTransform::Awake() {
  if (Transform* t = transform()) t->SetPoseWatched(true);
  Sync();
}

Vec2 RectTransform::anchoredPosition() const {
  Transform* t = transform();
  if (!t) return anchored_;
  Sync();
  return t->localPosition() - lastRef_;
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
  Transform* t = transform();
  if (!t) {
    anchored_ = v;
    return;
  }
  // Must come before the write: it refreshes lastRef_ and completes the first binding, which would
  // otherwise later overwrite the new position with anchored_.
  Sync();
  t->SetLocalPosition(lastRef_ + v);
  lastLocal_ = t->localPosition();
}

void RectTransform::Rebind(Vec2 anchored) {
  Transform* t = transform();
  if (!t) {
    anchored_ = anchored;
    return;
  }
  if (RectTransform* p = parentRect()) p->Sync();
  lastRef_ = AnchorReference();
  t->SetLocalPosition(lastRef_ + anchored);
  lastLocal_ = t->localPosition();
  lastParent_ = t->parent();
  bound_ = true;
}

void RectTransform::SetAnchorMin(Vec2 v) {
  Vec2 ap = anchoredPosition();
  SceneRevision::Assign(anchorMin_, v);
  Rebind(ap);
}

void RectTransform::SetAnchorMax(Vec2 v) {
  Vec2 ap = anchoredPosition();
  SceneRevision::Assign(anchorMax_, v);
  Rebind(ap);
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  Vec2 ap = anchoredPosition();
  SceneRevision::Assign(anchorMin_, min);
  SceneRevision::Assign(anchorMax_, max);
  Rebind(ap);
}

void RectTransform::SetPivot(Vec2 v) {
  Vec2 ap = anchoredPosition();
  SceneRevision::Assign(pivot_, v);
  Rebind(ap);
}

Vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_.Scale(pivot_); }

Vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_.Scale(Vec2{1, 1} - pivot_); }

// Moves the lower-left corner and leaves the upper-right one in place. With size delta 100, pivot
// 0.5 and position 0, raising the offset from -50 to -30 gives size delta 80 and position 10, so
// the far edge stays at 50.
void RectTransform::SetOffsetMin(Vec2 v) {
  Vec2 ap = anchoredPosition();
  Vec2 off = v - (ap - sizeDelta_.Scale(pivot_));
  SceneRevision::Assign(sizeDelta_, sizeDelta_ - off);
  SetAnchoredPosition(ap + off.Scale(Vec2{1, 1} - pivot_));
}

void RectTransform::SetOffsetMax(Vec2 v) {
  Vec2 ap = anchoredPosition();
  Vec2 off = v - (ap + sizeDelta_.Scale(Vec2{1, 1} - pivot_));
  SceneRevision::Assign(sizeDelta_, sizeDelta_ + off);
  SetAnchoredPosition(ap + off.Scale(pivot_));
}

// Margins end up as a negative size delta: 10 on each side of a 200 by 100 parent gives (-20,
// -20), a rectangle of 180 by 80.
void RectTransform::SetStretch(Insets m) {
  SetAnchors({0, 0}, {1, 1});
  SetOffsetMin({m.left, m.bottom});
  SetOffsetMax({-m.right, -m.top});
}

void RectTransform::SetAnchoredRect(Vec2 anchor, Vec2 position, Vec2 size) {
  SceneRevision::Assign(anchorMin_, anchor);
  SceneRevision::Assign(anchorMax_, anchor);
  SceneRevision::Assign(pivot_, anchor);
  SceneRevision::Assign(sizeDelta_, size);
  Rebind(position);
}

// Subtracts what the anchors already span: a width of 150 under a 200 wide parent with anchors 0
// and 1 stores -50. With anchors apart, the size still follows later changes of the parent.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Vec2 ps = ParentSize();
  if (axis == Axis::Horizontal) SceneRevision::Assign(sizeDelta_.x, size - ps.x * (anchorMax_.x - anchorMin_.x));
  else SceneRevision::Assign(sizeDelta_.y, size - ps.y * (anchorMax_.y - anchorMin_.y));
}

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
  Sync();
  Rect r = rect();
  Affine2 m = transform() ? Affine2::Of(*transform()) : Affine2{};
  out[0] = m.Apply({r.xMin(), r.yMin()});
  out[1] = m.Apply({r.xMin(), r.yMax()});
  out[2] = m.Apply({r.xMax(), r.yMax()});
  out[3] = m.Apply({r.xMax(), r.yMin()});
}

}  // namespace bd::engine
