#pragma once
#include "engine/physics/Collider2D.h"

namespace bd::engine {

// A circle of `radius` world units (scaled by the larger axis of the object's scale).
class CircleCollider2D : public Collider2D {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);

 protected:
  b2Fixture* CreateShape(b2Body* body, b2FixtureDef& def, Vec2 center, float angle, Vec2 scale) override;
  void ReshapeFixture(b2Fixture* fixture, Vec2 center, float angle, Vec2 scale) override;

 private:
  float radius_ = 0.5f;
};

}  // namespace bd::engine
