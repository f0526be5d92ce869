#pragma once
#include "engine/core/Math.h"

namespace bd::engine {

class Collider2D;
class GameObject;
class Rigidbody2D;
class Transform;

// What a component learns when one of its object's colliders starts touching another one.
// Seen from the receiving side: `collider` is the other collider, `otherCollider` our own.
struct Collision2D {
  Collider2D* collider = nullptr;
  Collider2D* otherCollider = nullptr;
  GameObject* gameObject = nullptr;       // the other collider's object
  Rigidbody2D* rigidbody = nullptr;       // the other collider's body; null for a static collider
  Rigidbody2D* otherRigidbody = nullptr;  // our body; null for a static collider
  Vec2 point;                             // contact point in world units
  Vec2 normal;                            // from us towards the other collider
  // The other side's velocity minus ours at the contact point, as it was at impact.
  Vec2 relativeVelocity;

  Transform* transform() const;
};

}  // namespace bd::engine
