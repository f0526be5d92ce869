#pragma once
#include <cstdint>
#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;
class b2Fixture;
struct b2FixtureDef;

namespace bd::engine {

class PhysicsWorld;
class Rigidbody2D;
class Transform;

// Base of the 2D shapes. A collider belongs to the nearest Rigidbody2D on its object or its
// parents; without one it is static and follows its object's pose. Disabling the component or
// deactivating the object takes the shape out of the simulation.
class Collider2D : public Component {
 public:
  ~Collider2D() override;

  // A trigger reports OnTriggerEnter2D and lets everything pass through.
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool on);
  // Mass per square world unit; the body's mass is the sum over its colliders.
  float density() const { return density_; }
  void SetDensity(float d);
  // Centre of the shape in the object's own axes (scaled with the object).
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 o);
  float friction() const { return friction_; }
  void SetFriction(float f);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float b);

  // The body the shape moves with; nullptr for a static collider.
  Rigidbody2D* attachedRigidbody() const { return rigidbody_; }
  // True while the shape is part of a world.
  bool IsInSimulation() const { return fixture_ != nullptr; }
  bool OverlapPoint(Vec2 worldPoint) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // Adds this collider's shape to `body`. `center` (offset included) and `angle` (radians)
  // place the shape in the body's frame; `scale` is the object's world scale.
  virtual b2Fixture* CreateShape(b2Body* body, b2FixtureDef& def, Vec2 center, float angle, Vec2 scale) = 0;
  // Changes an existing shape in place, so touching contacts survive (no second begin).
  virtual void ReshapeFixture(b2Fixture* fixture, Vec2 center, float angle, Vec2 scale) = 0;
  // Re-fits the shape after a change of size, offset or the object's scale.
  void Reshape();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody2D;

  bool ShouldSimulate() const;
  // Finds its body (or makes a static one) and creates the shape.
  void Attach();
  // Removes the shape (and its own static body); keeps the settings.
  void Detach();
  Rigidbody2D* FindRigidbody() const;
  // Pose of the object's frame in the frame of `rb`'s body (identity for its own or a static body).
  void RelativePose(const Rigidbody2D* rb, Vec2& center, float& angleDeg) const;
  Vec2 ShapeCenter(Vec2 center, float angleDeg, Vec2 scale) const;

  bool isTrigger_ = false;
  float density_ = 1;
  Vec2 offset_{};
  float friction_ = 0.4f;
  float bounciness_ = 0;

  PhysicsWorld* world_ = nullptr;
  size_t worldIndex_ = 0;
  uint64_t serial_ = 0;  // order of registration in its world; orders contact events
  Rigidbody2D* rigidbody_ = nullptr;
  b2Body* staticBody_ = nullptr;
  b2Fixture* fixture_ = nullptr;
  // What the shape was built from, to notice a change of scale, parent or relative pose.
  Vec2 builtScale_{1, 1};
  Vec2 builtCenter_{};
  float builtAngle_ = 0;
  const Transform* builtParent_ = nullptr;
  // World pose last given to a static collider's body.
  Vec2 syncedPos_{};
  float syncedRot_ = 0;
};

}  // namespace bd::engine
