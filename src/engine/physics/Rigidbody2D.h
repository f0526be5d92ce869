#pragma once
#include <cstddef>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;

namespace bd::engine {

class Collider2D;
class PhysicsWorld;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D { Force = 0, Impulse = 1 };

// A simulated body. Dynamic bodies move under gravity, forces and contacts and write their pose
// back to the transform; kinematic and static bodies follow their transform every step. The
// body takes part in the simulation while its object is active, the component enabled and
// `simulated` on; it is destroyed with the component.
class Rigidbody2D : public Component {
 public:
  ~Rigidbody2D() override;

  RigidbodyType2D bodyType() const { return type_; }
  void SetBodyType(RigidbodyType2D t);
  bool isKinematic() const { return type_ == RigidbodyType2D::Kinematic; }
  void SetIsKinematic(bool on) { SetBodyType(on ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float s);
  // World units per second.
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  // Degrees per second, counter-clockwise.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool on);
  bool simulated() const { return simulated_; }
  void SetSimulated(bool on);
  // A carried body has no body of its own: its shapes join the nearest body above it, as if
  // this component were not there, and move with that one at no cost of their own (knives stuck
  // in a wheel are moved with the wheel, not one by one). They touch and report contacts as
  // before. Turned off, the body is made again where the object is, at rest.
  bool carried() const { return carried_; }
  void SetCarried(bool on);
  float drag() const { return drag_; }
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);

  // Sum of the colliders' density times area (1 for a dynamic body without colliders).
  float mass() const;
  // World pose of the body as the simulation sees it (a static or kinematic body with shapes that
  // an idle step left behind: where its object is, which is where the next step puts it).
  Vec2 position() const;
  float rotation() const;  // degrees
  bool IsAwake() const;
  void WakeUp();
  // True while the body is in a world and being simulated.
  bool IsSimulating() const;

  // World-space force (applied over the next step) or impulse (an instant change of momentum).
  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  // Torque in the simulation's units (newton metres, radians).
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  const std::vector<Collider2D*>& attachedColliders() const { return colliders_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class Collider2D;

  bool CanHaveBody() const;
  // Creates the body if the object is live and active; adopts the colliders below it.
  void EnsureBody();
  // Destroys the body; its colliders move to another body or become static.
  void Release();
  void ApplyEnabled();
  // The simulation gives a dynamic body without (dense) shapes no mass, so gravity would not
  // move it; such a body weighs 1 like a unit square.
  void EnsurePositiveMass();
  void AdoptColliders(Transform* t);

  RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
  float gravityScale_ = 1;
  bool freezeRotation_ = false;
  bool simulated_ = true;
  bool carried_ = false;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  Vec2 pendingVelocity_{};
  float pendingAngular_ = 0;

  PhysicsWorld* world_ = nullptr;
  size_t worldIndex_ = 0;
  b2Body* body_ = nullptr;
  bool releasing_ = false;
  std::vector<Collider2D*> colliders_;
  // Transform pose last synchronised with the body, and the body's pose when a step began.
  Vec2 syncedPos_{};
  float syncedRot_ = 0;
  Vec2 stepStartPos_{};
  float stepStartAngle_ = 0;
  // Set by an idle step that left the body behind its object (see PhysicsWorld::Simulate).
  bool lagging_ = false;
  Vec2 lagPos_{};
  float lagRot_ = 0;
};

}  // namespace bd::engine
