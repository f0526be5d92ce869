/*
 * Gives a collider a Box2D circle, fitted alike for new and existing fixtures.
 */
#include "engine/physics/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

namespace bd::engine {

namespace {
constexpr float kMinRadius = 0.0025f;

void FitCircle(b2CircleShape& shape, float radius, Vec2 center, Vec2 scale) {
  shape.m_p.Set(center.x, center.y);
  // A circle cannot stretch, so radius 0.5 at scale (1, -3) becomes 1.5.
  shape.m_radius = std::max(kMinRadius, radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
}
}  // namespace

void CircleCollider2D::SetRadius(float r) {
  radius_ = std::fabs(r);
  Reshape();
}

// The angle is ignored, as turning a circle changes nothing; center already includes the turned
// offset.
b2Fixture* CircleCollider2D::CreateShape(b2Body* body, b2FixtureDef& def, Vec2 center, float, Vec2 scale) {
  b2CircleShape shape;
  FitCircle(shape, radius_, center, scale);
  def.shape = &shape;
  return body->CreateFixture(&def);
}

void CircleCollider2D::ReshapeFixture(b2Fixture* fixture, Vec2 center, float, Vec2 scale) {
  FitCircle(*static_cast<b2CircleShape*>(fixture->GetShape()), radius_, center, scale);
}

}  // namespace bd::engine
