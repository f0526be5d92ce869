/*
 * Gives a collider a Box2D box, fitted by the same code for a new fixture and for one reshaped in
 * place.
 */
#include "engine/physics/BoxCollider2D.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

namespace bd::engine {

namespace {
// Box2D cannot take a degenerate polygon; the smallest box is a few millimetres.
constexpr float kMinHalfExtent = 0.0025f;

// SetAsBox takes half extents: a width of 2 at scale -3 gives 3, and mirroring has no effect.
void FitBox(b2PolygonShape& shape, Vec2 size, Vec2 center, float angle, Vec2 scale) {
  float hx = std::max(kMinHalfExtent, std::fabs(size.x * scale.x) * 0.5f);
  float hy = std::max(kMinHalfExtent, std::fabs(size.y * scale.y) * 0.5f);
  shape.SetAsBox(hx, hy, b2Vec2(center.x, center.y), angle);
}
}  // namespace

void BoxCollider2D::SetSize(Vec2 s) {
  size_ = {std::fabs(s.x), std::fabs(s.y)};
  Reshape();
}

b2Fixture* BoxCollider2D::CreateShape(b2Body* body, b2FixtureDef& def, Vec2 center, float angle, Vec2 scale) {
  b2PolygonShape shape;
  FitBox(shape, size_, center, angle, scale);
  // CreateFixture clones the shape, so a local one is enough.
  def.shape = &shape;
  return body->CreateFixture(&def);
}

void BoxCollider2D::ReshapeFixture(b2Fixture* fixture, Vec2 center, float angle, Vec2 scale) {
  FitBox(*static_cast<b2PolygonShape*>(fixture->GetShape()), size_, center, angle, scale);
}

}  // namespace bd::engine
