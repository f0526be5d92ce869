#pragma once
#include "engine/physics/Collider2D.h"

namespace bd::engine {

// A rectangle of `size` world units (before the object's scale), centred on `offset`.
class BoxCollider2D : public Collider2D {
 public:
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s);

 protected:
  b2Fixture* CreateShape(b2Body* body, b2FixtureDef& def, Vec2 center, float angle, Vec2 scale) override;
  void ReshapeFixture(b2Fixture* fixture, Vec2 center, float angle, Vec2 scale) override;

 private:
  Vec2 size_{1, 1};
};

}  // namespace bd::engine
