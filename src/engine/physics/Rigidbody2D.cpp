/*
 * Keeps a component's physics settings and its Box2D body in agreement. Setters store their value
 * and forward it only if a body exists, so what is set earlier reaches the body when EnsureBody
 * creates it. EnsureBody also registers the body and gathers the colliders that belong to it;
 * Release undoes this, saving the velocities and handing the shapes on. Disabling merely switches
 * the body off, whereas carrying or destroying removes it.
 */
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>
#include <cassert>

#include <box2d/box2d.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace bd::engine {

namespace {
b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Dynamic: return b2_dynamicBody;
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
  }
  return b2_dynamicBody;
}
}  // namespace

// Only the shapes are dropped here: the object may be half torn down, so nothing is re-attached.
Rigidbody2D::~Rigidbody2D() {
  if (!body_ || !world_) return;
  for (Collider2D* c : std::vector<Collider2D*>(colliders_)) c->Detach();
  world_->Unregister(this);
  world_->world().DestroyBody(body_);
  body_ = nullptr;
  world_ = nullptr;
}

void Rigidbody2D::SetBodyType(RigidbodyType2D t) {
  type_ = t;
  if (body_ && body_->GetType() != ToB2(t)) {
    body_->SetType(ToB2(t));
    // The new type may be dynamic while the shapes weigh nothing.
    EnsurePositiveMass();
  }
}

// A dynamic body with no shapes, or only weightless ones, gets mass 1 centred on its origin. At
// mass 0 Box2D would let neither gravity nor impulses move it.
void Rigidbody2D::EnsurePositiveMass() {
  if (!body_ || body_->GetType() != b2_dynamicBody || body_->GetMass() > 0) return;
  b2MassData md;
  md.mass = 1;
  md.center.SetZero();
  md.I = 1.0f / 6.0f;
  body_->SetMassData(&md);
}

void Rigidbody2D::SetGravityScale(float s) {
  gravityScale_ = s;
  if (body_) body_->SetGravityScale(s);
}

Vec2 Rigidbody2D::velocity() const {
  if (!body_) return pendingVelocity_;
  b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  pendingVelocity_ = v;
  if (body_) body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

// Degrees per second out here, radians in the simulation: a body turning at 3.14 reads as about
// 180.
float Rigidbody2D::angularVelocity() const {
  return body_ ? body_->GetAngularVelocity() * kRad2Deg : pendingAngular_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  // A body with frozen rotation keeps still; the simulation would otherwise spin it at a constant rate.
  if (freezeRotation_) degreesPerSecond = 0;
  pendingAngular_ = degreesPerSecond;
  if (body_) body_->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

void Rigidbody2D::SetFreezeRotation(bool on) {
  freezeRotation_ = on;
  // SetFixedRotation stops the body's spin as well, so the stored value is cleared to match.
  if (on) pendingAngular_ = 0;
  if (body_) body_->SetFixedRotation(on);
}

void Rigidbody2D::SetSimulated(bool on) {
  simulated_ = on;
  ApplyEnabled();
}

void Rigidbody2D::SetCarried(bool on) {
  if (carried_ == on) return;
  carried_ = on;
  if (on) Release();
  // Must come after Release, which stores the old velocities here, and before EnsureBody, which
  // starts the new body with them: a body put down again begins at rest.
  pendingVelocity_ = {};
  pendingAngular_ = 0;
  if (!on) EnsureBody();
}

void Rigidbody2D::SetDrag(float d) {
  drag_ = std::max(0.0f, d);
  if (body_) body_->SetLinearDamping(drag_);
}

void Rigidbody2D::SetAngularDrag(float d) {
  angularDrag_ = std::max(0.0f, d);
  if (body_) body_->SetAngularDamping(angularDrag_);
}

float Rigidbody2D::mass() const {
  if (!body_) return 0;
  if (body_->GetType() == b2_dynamicBody) return body_->GetMass();
  // Kinematic and static bodies have no mass in the simulation; report what the shapes weigh.
  float m = 0;
  for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
    b2MassData md;
    f->GetMassData(&md);
    m += md.mass;
  }
  return m;
}

Vec2 Rigidbody2D::position() const {
  if (!body_) return transform() ? transform()->position() : Vec2{};
  // After an idle step the body's own pose is out of date; this is the transform's position
  // recorded in that step.
  if (lagging_) return lagPos_;
  b2Vec2 p = body_->GetPosition();
  return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
  if (!body_) return transform() ? transform()->rotation() : 0.0f;
  if (lagging_) return lagRot_;
  return body_->GetAngle() * kRad2Deg;
}

bool Rigidbody2D::IsAwake() const { return body_ && body_->IsAwake(); }
void Rigidbody2D::WakeUp() {
  if (body_) body_->SetAwake(true);
}
bool Rigidbody2D::IsSimulating() const { return body_ && body_->IsEnabled(); }

// Creates the body on demand, so a push works before OnEnable has run. If none can exist, or it is
// switched off, the push is dropped, not saved. An impulse changes the velocity at once, a force
// during the next step.
void Rigidbody2D::AddForce(Vec2 f, ForceMode2D mode) {
  EnsureBody();
  if (!body_ || !body_->IsEnabled()) return;
  if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulseToCenter(b2Vec2(f.x, f.y), true);
  else body_->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  EnsureBody();
  if (!body_ || !body_->IsEnabled() || freezeRotation_) return;
  if (mode == ForceMode2D::Impulse) body_->ApplyAngularImpulse(torque, true);
  else body_->ApplyTorque(torque, true);
}

void Rigidbody2D::OnEnable() {
  EnsureBody();
  // EnsureBody leaves an existing body alone, so one that was switched off is switched on here.
  ApplyEnabled();
}

void Rigidbody2D::OnDisable() { ApplyEnabled(); }

void Rigidbody2D::OnDestroy() { Release(); }

// Being enabled is not required: a disabled component on an active object still gets a body,
// created switched off. The releasing_ test stops a new body from appearing while Release is
// handing on the shapes.
bool Rigidbody2D::CanHaveBody() const {
  return gameObject() && IsAlive() && !releasing_ && !carried_ && scene() && gameObject()->activeInHierarchy();
}

void Rigidbody2D::ApplyEnabled() {
  if (!body_) return;
  bool on = simulated_ && isActiveAndEnabled();
  if (body_->IsEnabled() != on) body_->SetEnabled(on);
}

void Rigidbody2D::EnsureBody() {
  if (body_ || !CanHaveBody()) return;
  world_ = &scene()->Service<PhysicsWorld>();
  // Box2D cannot create bodies in the middle of a step.
  assert(!world_->world().IsLocked());
  Transform* t = transform();
  // Remembered as already synced, so the next step does not take the starting pose for a move.
  syncedPos_ = t->position();
  syncedRot_ = t->rotation();
  b2BodyDef def;
  def.type = ToB2(type_);
  def.position.Set(syncedPos_.x, syncedPos_.y);
  def.angle = syncedRot_ * kDeg2Rad;
  def.linearVelocity.Set(pendingVelocity_.x, pendingVelocity_.y);
  def.angularVelocity = pendingAngular_ * kDeg2Rad;
  def.gravityScale = gravityScale_;
  def.fixedRotation = freezeRotation_;
  def.linearDamping = drag_;
  def.angularDamping = angularDrag_;
  def.enabled = simulated_ && isActiveAndEnabled();
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  body_ = world_->world().CreateBody(&def);
  world_->Register(this);
  // Comes after body_ is set and registered, since the colliders attach to it, and before the mass
  // check, since their shapes supply the mass.
  AdoptColliders(t);
  EnsurePositiveMass();
}

// Colliders on this object and below (down to the next body) that were static or belonged to a
// body further up move to this one.
void Rigidbody2D::AdoptColliders(Transform* t) {
  for (Collider2D* c : t->gameObject()->GetComponents<Collider2D>())
    if (c->rigidbody_ != this && c->ShouldSimulate() && c->FindRigidbody() == this) {
      c->Detach();
      c->Attach();
    }
  for (Transform* child : std::vector<Transform*>(t->children())) {
    // A child with its own Rigidbody2D keeps its whole subtree, even if it has no body at the
    // moment.
    if (child->gameObject()->GetComponent<Rigidbody2D>()) continue;
    AdoptColliders(child);
  }
}

void Rigidbody2D::Release() {
  if (releasing_ || !body_) return;
  releasing_ = true;
  // Read while the body still exists; a body remade in another scene's world carries on at the
  // same speed.
  pendingVelocity_ = velocity();
  pendingAngular_ = angularVelocity();
  std::vector<Collider2D*> cols = colliders_;
  // Shapes go first: DestroyBody frees the fixtures still on the body, which would leave colliders
  // pointing at freed memory.
  for (Collider2D* c : cols) c->Detach();
  world_->Unregister(this);
  world_->world().DestroyBody(body_);
  body_ = nullptr;
  world_ = nullptr;
  // The shapes that stay go to a body further up, or become static.
  for (Collider2D* c : cols)
    if (c->ShouldSimulate() && !c->gameObject()->IsDestroying()) c->Attach();
  releasing_ = false;
}

}  // namespace bd::engine
