#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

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
  void SetLocalPosition(Vec2 p) { localPosition_ = p; }
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees) { localRotation_ = degrees; }
  Vec2 localScale() const { return localScale_; }
  void SetLocalScale(Vec2 s) { localScale_ = s; }

  Vec2 position() const;
  void SetPosition(Vec2 world);
  float rotation() const;  // world z rotation in degrees
  void SetRotation(float worldDegrees);
  Vec2 lossyScale() const;

  Vec2 TransformPoint(Vec2 local) const;
  Vec2 InverseTransformPoint(Vec2 world) const;
  void Rotate(float degrees) { localRotation_ += degrees; }
  void Translate(Vec2 d) { localPosition_ += d; }

 private:
  friend class GameObject;
  friend class Scene;
  void DetachChild(Transform* child);

  GameObject* gameObject_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec2 localPosition_{};
  float localRotation_ = 0;
  Vec2 localScale_{1, 1};
};

}  // namespace bd::engine
