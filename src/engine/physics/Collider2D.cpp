/*
 * Ties a collider component to a Box2D fixture. Attach builds it on the nearest usable Rigidbody2D
 * at or above the object, or on a static body of the collider's own, and Detach undoes that.
 * Setters store their value for the next Attach and, when a fixture exists, update it too. A
 * non-null world_ marks an attached collider.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace bd::engine {

Collider2D::~Collider2D() { Detach(); }

void Collider2D::SetIsTrigger(bool on) {
  isTrigger_ = on;
  if (fixture_) fixture_->SetSensor(on);
}

void Collider2D::SetDensity(float d) {
  density_ = std::max(0.0f, d);
  if (!fixture_) return;
  fixture_->SetDensity(density_);
  // Box2D does not recompute the body's mass when a fixture's density changes.
  fixture_->GetBody()->ResetMassData();
  if (rigidbody_) rigidbody_->EnsurePositiveMass();
}

void Collider2D::SetOffset(Vec2 o) {
  offset_ = o;
  Reshape();
}

void Collider2D::SetFriction(float f) {
  friction_ = std::max(0.0f, f);
  if (fixture_) fixture_->SetFriction(friction_);
}

void Collider2D::SetBounciness(float b) {
  bounciness_ = std::clamp(b, 0.0f, 1.0f);
  if (fixture_) fixture_->SetRestitution(bounciness_);
}

bool Collider2D::OverlapPoint(Vec2 p) const { return fixture_ && fixture_->TestPoint(b2Vec2(p.x, p.y)); }

void Collider2D::OnEnable() { Attach(); }
void Collider2D::OnDisable() { Detach(); }
void Collider2D::OnDestroy() { Detach(); }

bool Collider2D::ShouldSimulate() const {
  return gameObject() && IsAlive() && enabled() && gameObject()->activeInHierarchy();
}

// The object's own components come first, then each ancestor's, so the nearest body wins; unusable
// ones are passed over.
Rigidbody2D* Collider2D::FindRigidbody() const {
  for (const Transform* t = transform(); t; t = t->parent())
    for (auto& c : t->gameObject()->components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()))
        if (rb->IsAlive() && !rb->releasing_ && !rb->carried_) return rb;
  return nullptr;
}

void Collider2D::RelativePose(const Rigidbody2D* rb, Vec2& center, float& angleDeg) const {
  center = {};
  angleDeg = 0;
  if (!rb || rb->gameObject() == gameObject()) return;
  const Transform* bt = rb->transform();
  const Transform* t = transform();
  // The body is an ancestor: its local poses down to this object give the pose exactly, the
  // same however the body is turned (a wheel's stuck knives keep their shapes while it spins).
  Vec2 p = t->localPosition();
  float a = t->localRotation();
  const Transform* up = t->parent();
  for (; up && up != bt; up = up->parent()) {
    // Position (1, 0) under a parent with scale 2, turned by 180 degrees and placed at (0, 5),
    // becomes (2, 0), then (-2, 0), then (-2, 5).
    p = p.Scale(up->localScale()).Rotated(up->localRotation()) + up->localPosition();
    a += up->localRotation();
  }
  if (up == bt) {
    // Only the body's scale is applied, since the Box2D body carries its position and rotation
    // itself.
    center = p.Scale(bt->lossyScale());
    angleDeg = a;
    return;
  }
  // Without the body among the ancestors, the world poses are compared: a body at 90 degrees and a
  // collider at 120 give 30.
  float br = bt->rotation();
  center = (t->position() - bt->position()).Rotated(-br);
  angleDeg = t->rotation() - br;
}

Vec2 Collider2D::ShapeCenter(Vec2 center, float angleDeg, Vec2 scale) const {
  return center + offset_.Scale(scale).Rotated(angleDeg);
}

void Collider2D::Attach() {
  if (fixture_ || !ShouldSimulate()) return;
  Scene* s = scene();
  if (!s) return;
  Rigidbody2D* rb = FindRigidbody();
  if (rb) rb->EnsureBody();
  // If there is still no body after EnsureBody, the collider falls back to a static one.
  if (rb && !rb->body_) rb = nullptr;

  b2Body* body;
  if (rb) {
    world_ = rb->world_;
    body = rb->body_;
  } else {
    world_ = &s->Service<PhysicsWorld>();
    b2BodyDef def;
    def.type = b2_staticBody;
    syncedPos_ = transform()->position();
    syncedRot_ = transform()->rotation();
    def.position.Set(syncedPos_.x, syncedPos_.y);
    def.angle = syncedRot_ * kDeg2Rad;
    staticBody_ = world_->world().CreateBody(&def);
    body = staticBody_;
  }
  // Box2D takes no new fixtures during a world step, for example from a contact callback.
  assert(!world_->world().IsLocked());

  Vec2 center;
  float angle;
  RelativePose(rb, center, angle);
  Vec2 scale = transform()->lossyScale();
  b2FixtureDef def;
  def.density = density_;
  def.friction = friction_;
  def.restitution = bounciness_;
  def.isSensor = isTrigger_;
  // Leads from the fixture back to this object, so the fixture must not outlive it; the destructor
  // detaches.
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  fixture_ = CreateShape(body, def, ShapeCenter(center, angle, scale), angle * kDeg2Rad, scale);
  builtScale_ = scale;
  builtCenter_ = center;
  builtAngle_ = angle;
  builtParent_ = transform()->parent();
  if (rb) {
    rigidbody_ = rb;
    rb->colliders_.push_back(this);
    // Comes after CreateShape, because adding a fixture with density makes Box2D recompute the
    // mass.
    rb->EnsurePositiveMass();
  }
  world_->Register(this);
}

// Runs on disable, on destroy and from the destructor; repeated calls stop at the world_ check.
// The fixture goes before its static body, since DestroyBody would free it as well and leave
// fixture_ dangling.
void Collider2D::Detach() {
  if (!world_) return;
  if (fixture_) fixture_->GetBody()->DestroyFixture(fixture_);
  fixture_ = nullptr;
  if (rigidbody_) {
    auto& v = rigidbody_->colliders_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    rigidbody_->EnsurePositiveMass();
    rigidbody_ = nullptr;
  }
  if (staticBody_) world_->world().DestroyBody(staticBody_);
  staticBody_ = nullptr;
  world_->Unregister(this);
  world_ = nullptr;
}

// Edits the shape inside the existing fixture, so fixture_ stays valid. Without a fixture there is
// nothing to do, as Attach reads the current values.
void Collider2D::Reshape() {
  if (!fixture_) return;
  Vec2 center;
  float angle;
  RelativePose(rigidbody_, center, angle);
  Vec2 scale = transform()->lossyScale();
  ReshapeFixture(fixture_, ShapeCenter(center, angle, scale), angle * kDeg2Rad, scale);
  builtScale_ = scale;
  builtCenter_ = center;
  builtAngle_ = angle;
  b2Body* b = fixture_->GetBody();
  // Changing a shape in place does not update the mass, which matters only for dynamic bodies.
  if (b->GetType() == b2_dynamicBody) b->ResetMassData();
  if (rigidbody_) rigidbody_->EnsurePositiveMass();
  // Re-inserting the pose refreshes the shape's bounds in the broad phase.
  b->SetTransform(b->GetPosition(), b->GetAngle());
  PhysicsWorld::WakeTouching(b);
}

}  // namespace bd::engine
