#pragma once
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneRevision.h"

namespace bd::engine {

class GameObject;

// Position, z rotation (degrees, counter-clockwise) and scale relative to the parent, plus the
// ordered list of children. The world pose is derived on demand from the parent chain.
class Transform {
 public:
  explicit Transform(GameObject* owner) : gameObject_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return gameObject_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;

  // Keeps the world pose when worldPositionStays is true, like a drag in an editor.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  bool IsChildOf(const Transform* other) const;

  // Child lookup by a path of names separated by '/' ("a/b"); nullptr when absent.
  Transform* Find(std::string_view path) const;

  Vec2 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec2 p) {
    if (poseWatched_ && !(p == localPosition_)) SceneRevision::Bump();
    localPosition_ = p;
  }
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees) {
    if (turnScaleWatched_ && degrees != localRotation_) SceneRevision::Bump();
    localRotation_ = degrees;
  }
  Vec2 localScale() const { return localScale_; }
  void SetLocalScale(Vec2 s) {
    if (turnScaleWatched_ && !(s == localScale_)) SceneRevision::Bump();
    localScale_ = s;
  }

  Vec2 position() const;
  void SetPosition(Vec2 world);
  float rotation() const;  // world z rotation in degrees
  void SetRotation(float worldDegrees);
  Vec2 lossyScale() const;

  Vec2 TransformPoint(Vec2 local) const;
  Vec2 InverseTransformPoint(Vec2 world) const;
  void Rotate(float degrees) { SetLocalRotation(localRotation_ + degrees); }
  void Translate(Vec2 d) { SetLocalPosition(localPosition_ + d); }

  // UI rectangles watch their transform's position: a move then counts as a scene change (see
  // SceneRevision), so layout that depends on it runs again. Their rotation and scale are no
  // input of layout (a popping badge changes nothing), except on a screen canvas, which also
  // watches those. World objects stay unwatched, and so do their creation, moves, activity and
  // components while nothing watched is below them.
  bool poseWatched() const { return poseWatched_; }
  void SetPoseWatched(bool on) {
    if (on && !poseWatched_) MarkWatched();
    else if (!on) poseWatched_ = false;
  }
  bool turnAndScaleWatched() const { return turnScaleWatched_; }
  void SetTurnAndScaleWatched(bool on) { turnScaleWatched_ = on; }
  // Whether this transform or one below it is (or once was) watched.
  bool watchedInSubtree() const { return watchedBelow_; }

 private:
  friend class GameObject;
  friend class Scene;
  void DetachChild(Transform* child);
  void MarkWatched();
  void MarkAncestorsWatched();
  // The local rotation's turn, worked out again only when the rotation has changed (compared by
  // its bits, so a -0 or a NaN turns as it would afresh). World positions walk every ancestor's
  // turn, and most ancestors never turn.
  const Turn& localTurn() const {
    const uint32_t bits = std::bit_cast<uint32_t>(localRotation_);
    if (bits != turnBits_) {
      turn_ = Turn::Of(localRotation_);
      turnBits_ = bits;
    }
    return turn_;
  }

  GameObject* gameObject_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec2 localPosition_{};
  float localRotation_ = 0;
  Vec2 localScale_{1, 1};
  mutable Turn turn_;            // of a rotation of +0 degrees
  mutable uint32_t turnBits_ = 0;
  bool poseWatched_ = false;
  bool turnScaleWatched_ = false;
  bool watchedBelow_ = false;  // sticky: set up the parent chain, never cleared
};

}  // namespace bd::engine
