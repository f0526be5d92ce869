/*
 * Keeps the parent and child links and works out world poses on each call by walking up the
 * parents. The world setters convert into the parent's space and hand over to the local ones.
 * Watch marks spread upwards, so re-parenting or re-ordering a branch bumps the scene revision
 * only if the branch is marked.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace bd::engine {

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

void Transform::DetachChild(Transform* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void Transform::MarkWatched() {
  poseWatched_ = true;
  SceneRevision::Bump();  // a rectangle is new to the layout
  watchedBelow_ = true;
  MarkAncestorsWatched();
}

void Transform::MarkAncestorsWatched() {
  // Can stop at the first marked ancestor because those above it are marked too; SetParent keeps
  // this true by marking again under the new parent.
  for (Transform* t = parent_; t && !t->watchedBelow_; t = t->parent_) t->watchedBelow_ = true;
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // Going under itself or a descendant would close a loop, and the walks up the parents would not
  // end.
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
  // Read before the links change, since afterwards these would go through the new parent.
  Vec2 wp = position();
  float wr = rotation();
  Vec2 ws = lossyScale();
  bool wasActive = gameObject_->activeInHierarchy();
  // Moving a world object about (a knife onto the wheel) is no change to any UI.
  if (watchedBelow_) SceneRevision::Bump();
  if (parent_) parent_->DetachChild(this);
  parent_ = parent;
  GameObject::NoteActivityChange();
  if (parent_) parent_->children_.push_back(this);
  if (watchedBelow_) MarkAncestorsWatched();
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vec2 ps = parent_ ? parent_->lossyScale() : Vec2{1, 1};
    // Divides out the new parent's scale: world 3 under a parent at 2 becomes local 1.5. With a
    // parent scale of zero the world value is kept as it is.
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y};
  }
  gameObject_->OnHierarchyActiveChanged(wasActive);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return gameObject_->RootIndex();
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& v = parent_->children_;
  if (watchedBelow_) SceneRevision::Bump();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // The index counts the list without this child: moving A to 1 in A, B, C gives B, A, C. Clamping
  // turns the huge index of SetAsLastSibling into the end.
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// An empty path gives this transform. Only the first child of a matching name is followed, with no
// return to a later namesake.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject_->name() == part) { next = c; break; }
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

Vec2 Transform::TransformPoint(Vec2 local) const {
  Vec2 p = local;
  // Scale, turn, then shift at each level: (1, 0) with scale 2, turn 90 and position (5, 0)
  // becomes (5, 2).
  for (const Transform* t = this; t; t = t->parent_)
    p = p.Scale(t->localScale_).Rotated(t->localTurn()) + t->localPosition_;
  return p;
}

Vec2 Transform::InverseTransformPoint(Vec2 world) const {
  // Parents are undone first, from the root down, each in the reverse order of TransformPoint.
  Vec2 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = (p - localPosition_).Rotated(-localRotation_);
  // An axis scaled to zero has no inverse, so it gives 0.
  return {localScale_.x != 0 ? p.x / localScale_.x : 0, localScale_.y != 0 ? p.y / localScale_.y : 0};
}

Vec2 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(Vec2 world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

float Transform::rotation() const {
  float r = 0;
  for (const Transform* t = this; t; t = t->parent_) r += t->localRotation_;
  return r;
}

void Transform::SetRotation(float worldDegrees) {
  SetLocalRotation(worldDegrees - (parent_ ? parent_->rotation() : 0.0f));
}

Vec2 Transform::lossyScale() const {
  Vec2 s{1, 1};
  for (const Transform* t = this; t; t = t->parent_) s = s.Scale(t->localScale_);
  return s;
}

}  // namespace bd::engine
