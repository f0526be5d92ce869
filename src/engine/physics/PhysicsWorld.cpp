#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"

// Box2D times every step and every island with b2Timer (two clock reads per island and phase)
// for b2World::GetProfile, which nothing here reads; on a knife game's step that was a fifth
// of the physics. The library calls these through its symbol table, so the definitions here
// take their place in every program that has physics: the profile reads zero. (Linked against
// a static Box2D instead, they would clash at link time rather than be silently ignored.)
b2Timer::b2Timer() = default;
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.0f; }

namespace bd::engine {

namespace {

// A registered body or shape always sits on an object (it registers once attached to one), so
// the step reads its object's scene and transform directly, without the checked call each.
Scene* SceneOf(const Component* c) { return c->gameObject()->scene(); }
const Transform* TransformOf(const Component* c) { return c->gameObject()->transform(); }

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr float kDefaultGravity = -9.81f;

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

Vec2 ToVec(b2Vec2 v) { return {v.x, v.y}; }

// A contact or trigger begin seen during a step; the shared pointers keep both colliders
// readable until the event has been delivered.
struct ContactEvent {
  std::shared_ptr<Collider2D> a, b;
  bool trigger = false;
  Vec2 point, normal;  // normal from a to b
  Vec2 velocityA, velocityB;
};

bool BeingDestroyed(const GameObject* o) {
  for (const Transform* t = o->transform(); t; t = t->parent())
    if (t->gameObject()->IsDestroying()) return true;
  return false;
}

}  // namespace

struct PhysicsWorld::Impl : b2ContactListener, b2ContactFilter {
  explicit Impl(PhysicsWorld& owner) : owner(owner), world(b2Vec2(0, kDefaultGravity)) {
    world.SetContactListener(this);
    world.SetContactFilter(this);
  }

  // Only records: game code must not run while the simulation is locked.
  void BeginContact(b2Contact* contact) override {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* ca = ColliderOf(fa);
    Collider2D* cb = ColliderOf(fb);
    if (!ca || !cb) return;
    ContactEvent e;
    e.a = std::static_pointer_cast<Collider2D>(ca->shared_from_this());
    e.b = std::static_pointer_cast<Collider2D>(cb->shared_from_this());
    e.trigger = fa->IsSensor() || fb->IsSensor();
    if (!e.trigger) {
      b2WorldManifold wm;
      contact->GetWorldManifold(&wm);
      int n = contact->GetManifold()->pointCount;
      b2Vec2 p(0, 0);
      for (int i = 0; i < n; ++i) p += wm.points[i];
      if (n > 0) p *= 1.0f / static_cast<float>(n);
      e.point = ToVec(p);
      e.normal = ToVec(wm.normal);
      e.velocityA = ToVec(fa->GetBody()->GetLinearVelocityFromWorldPoint(p));
      e.velocityB = ToVec(fb->GetBody()->GetLinearVelocityFromWorldPoint(p));
    }
    events.push_back(std::move(e));
  }

  bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
    if (!b2ContactFilter::ShouldCollide(fa, fb)) return false;
    Collider2D* ca = ColliderOf(fa);
    Collider2D* cb = ColliderOf(fb);
    if (!ca || !cb || !ca->gameObject() || !cb->gameObject()) return true;
    return owner.LayersCollide(ca->gameObject()->layer(), cb->gameObject()->layer());
  }

  PhysicsWorld& owner;
  b2World world;
  std::vector<ContactEvent> events;
};

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this)) {
  layerMask_.fill(0xFFFFFFFFu);
}

// Components still registered here belong to objects that moved to another scene (the ones
// kept across loads); they continue in that scene's world.
PhysicsWorld::~PhysicsWorld() {
  std::vector<Rigidbody2D*> bodies = bodies_;
  std::vector<Collider2D*> colliders = colliders_;
  for (Rigidbody2D* rb : bodies) {
    rb->pendingVelocity_ = rb->velocity();
    rb->pendingAngular_ = rb->angularVelocity();
    rb->body_ = nullptr;
    rb->world_ = nullptr;
    rb->colliders_.clear();
  }
  for (Collider2D* c : colliders) {
    c->fixture_ = nullptr;
    c->staticBody_ = nullptr;
    c->rigidbody_ = nullptr;
    c->world_ = nullptr;
  }
  bodies_.clear();
  colliders_.clear();
  impl_.reset();
  for (Rigidbody2D* rb : bodies)
    if (rb->scene() && rb->scene() != &scene_) rb->EnsureBody();
  for (Collider2D* c : colliders)
    if (c->scene() && c->scene() != &scene_) c->Attach();
}

PhysicsWorld& PhysicsWorld::Of(Scene& scene) { return scene.Service<PhysicsWorld>(); }

b2World& PhysicsWorld::world() { return impl_->world; }

void PhysicsWorld::WakeTouching(b2Body* body) {
  if (body->GetType() != b2_staticBody) body->SetAwake(true);
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next)
    if (e->other->GetType() != b2_staticBody) e->other->SetAwake(true);
}

Vec2 PhysicsWorld::gravity() const { return ToVec(impl_->world.GetGravity()); }

void PhysicsWorld::SetGravity(Vec2 g) {
  impl_->world.SetGravity(b2Vec2(g.x, g.y));
  for (b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
}

int PhysicsWorld::simulationBodyCount() const { return impl_->world.GetBodyCount(); }

int PhysicsWorld::touchingContactCount() const {
  int n = 0;
  for (const b2Contact* c = impl_->world.GetContactList(); c; c = c->GetNext())
    if (c->IsTouching()) ++n;
  return n;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  auto set = [&](int x, int y) {
    if (ignore) layerMask_[x] &= ~(1u << y);
    else layerMask_[x] |= 1u << y;
  };
  set(a, b);
  set(b, a);
  for (Collider2D* c : colliders_)
    if (c->fixture_) c->fixture_->Refilter();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return !LayersCollide(a, b); }

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return true;
  return (layerMask_[a] >> b) & 1u;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 p) {
  if (shapesBehind_) SyncBeforeStep(true);
  struct Query : b2QueryCallback {
    b2Vec2 point;
    Collider2D* found = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      if (!f->TestPoint(point)) return true;
      found = ColliderOf(f);
      return false;
    }
  } q;
  q.point.Set(p.x, p.y);
  b2AABB box;
  box.lowerBound.Set(p.x - 0.001f, p.y - 0.001f);
  box.upperBound.Set(p.x + 0.001f, p.y + 0.001f);
  impl_->world.QueryAABB(&q, box);
  return q.found;
}

void PhysicsWorld::Register(Rigidbody2D* rb) {
  rb->worldIndex_ = bodies_.size();
  bodies_.push_back(rb);
}

void PhysicsWorld::Unregister(Rigidbody2D* rb) {
  size_t i = rb->worldIndex_;
  if (i >= bodies_.size() || bodies_[i] != rb) return;
  bodies_[i] = bodies_.back();
  bodies_[i]->worldIndex_ = i;
  bodies_.pop_back();
}

void PhysicsWorld::Register(Collider2D* c) {
  c->serial_ = ++nextSerial_;
  c->worldIndex_ = colliders_.size();
  colliders_.push_back(c);
}

void PhysicsWorld::Unregister(Collider2D* c) {
  size_t i = c->worldIndex_;
  if (i >= colliders_.size() || colliders_[i] != c) return;
  colliders_[i] = colliders_.back();
  colliders_[i]->worldIndex_ = i;
  colliders_.pop_back();
}

void PhysicsWorld::Update(float scaledDelta) {
  if (scaledDelta <= 0) return;
  float step = Time::fixedDeltaTime() > 0 ? Time::fixedDeltaTime() : 0.02f;
  accumulator_ += scaledDelta;
  int steps = 0;
  // A small tolerance keeps 0.02 s of frames adding up to exactly one step.
  while (accumulator_ >= step - 1e-6) {
    if (steps == kMaxStepsPerFrame) {
      accumulator_ = 0;
      break;
    }
    Simulate(step);
    accumulator_ -= step;
    ++steps;
  }
  if (accumulator_ < 0) accumulator_ = 0;
}

void PhysicsWorld::Simulate(float dt) {
  ++stepCount_;
  // The first step runs whole, so the simulation's step history (it scales carried impulses by
  // the ratio of this step to the last) is the same as without idle steps.
  auto whole = [&] {
    ++shapeStepCount_;
    SyncBeforeStep(true);
    impl_->world.Step(dt, kVelocityIterations, kPositionIterations);
    WriteBack();
    Deliver();
  };
  if (!skipIdleShapes_ || shapeStepCount_ == 0 || ShapesInPlay()) return whole();
  // A shape moved onto a dynamic body just now: the step is not idle after all. Only a shape or
  // body made anew can change what the check above found.
  if (SyncBeforeStep(false) && ShapesInPlay()) return whole();
  bool moving = false;
  if (moveShapeless_)
    for (const Rigidbody2D* rb : bodies_)
      if (rb->body_->IsEnabled() && rb->body_->GetType() == b2_dynamicBody && rb->body_->IsAwake()) moving = true;
  if (moving) {
    // Falling pictures: nothing here can touch (no contact exists without a dynamic shape).
    impl_->world.Step(dt, kVelocityIterations, kPositionIterations);
    WriteBack();
  } else {
    // What a step does to the broad phase with nothing to pair: the shapes that moved (made,
    // re-made, reshaped) are taken as seen, as the step would, so the next step pairs the
    // same way whether or not this one ran.
    const_cast<b2ContactManager&>(impl_->world.GetContactManager()).FindNewContacts();
  }
}

bool PhysicsWorld::ShapesInPlay() const {
  for (const Rigidbody2D* rb : bodies_) {
    const b2Body* b = rb->body_;
    if (!b->IsEnabled() || !b->GetFixtureList()) continue;
    if (b->GetType() == b2_dynamicBody) return true;
    if (b->GetType() == b2_kinematicBody && (b->GetLinearVelocity() != b2Vec2_zero || b->GetAngularVelocity() != 0))
      return true;
  }
  return false;
}

bool PhysicsWorld::SyncBeforeStep(bool shapes) {
  // Objects moved to another scene continue in that scene's world.
  std::vector<Rigidbody2D*> movedBodies;
  std::vector<Collider2D*> movedColliders;
  for (Rigidbody2D* rb : bodies_)
    if (SceneOf(rb) != &scene_) movedBodies.push_back(rb);
  for (Collider2D* c : colliders_)
    if (!c->rigidbody_ && SceneOf(c) != &scene_) movedColliders.push_back(c);
  for (Rigidbody2D* rb : movedBodies) {
    rb->Release();
    rb->EnsureBody();
  }
  for (Collider2D* c : movedColliders) {
    c->Detach();
    c->Attach();
  }

  // Kinematic and static bodies follow their transforms; a dynamic one only when something
  // moved its transform since the last write-back.
  for (Rigidbody2D* rb : bodies_) {
    b2Body* b = rb->body_;
    if (!b->IsEnabled()) continue;
    const Transform* t = TransformOf(rb);
    Vec2 p = t->position();
    float r = t->rotation();
    rb->lagging_ = false;
    if (!shapes && b->GetFixtureList()) {
      // Left where it is; the component still answers with where it would be.
      if (p != rb->syncedPos_ || r != rb->syncedRot_) {
        rb->lagging_ = true;
        rb->lagPos_ = p;
        rb->lagRot_ = r;
        shapesBehind_ = true;
      }
      continue;
    }
    if (p != rb->syncedPos_ || r != rb->syncedRot_) {
      b->SetTransform(b2Vec2(p.x, p.y), r * kDeg2Rad);
      WakeTouching(b);
      rb->syncedPos_ = p;
      rb->syncedRot_ = r;
    }
    rb->stepStartPos_ = ToVec(b->GetPosition());
    rb->stepStartAngle_ = b->GetAngle();
  }

  std::vector<Collider2D*> rebind, reshape;
  for (Collider2D* c : colliders_) {
    const Transform* t = TransformOf(c);
    // A shape that changes bodies is made again in every step, idle or not: the order shapes are
    // made in orders their contacts.
    if (t->parent() != c->builtParent_) {
      c->builtParent_ = t->parent();
      if (c->FindRigidbody() != c->rigidbody_) {
        rebind.push_back(c);
        continue;
      }
    }
    if (!shapes) {
      shapesBehind_ = true;
      continue;
    }
    if (t->lossyScale() != c->builtScale_) {
      reshape.push_back(c);
    } else if (c->rigidbody_ && c->rigidbody_->gameObject() != c->gameObject()) {
      Vec2 center;
      float angle;
      c->RelativePose(c->rigidbody_, center, angle);
      if (center != c->builtCenter_ || angle != c->builtAngle_) reshape.push_back(c);
    }
    if (c->staticBody_) {
      Vec2 p = t->position();
      float r = t->rotation();
      if (p != c->syncedPos_ || r != c->syncedRot_) {
        c->staticBody_->SetTransform(b2Vec2(p.x, p.y), r * kDeg2Rad);
        WakeTouching(c->staticBody_);
        c->syncedPos_ = p;
        c->syncedRot_ = r;
      }
    }
  }
  for (Collider2D* c : rebind) {
    c->Detach();
    c->Attach();
  }
  for (Collider2D* c : reshape) c->Reshape();
  if (shapes) shapesBehind_ = false;
  return !movedBodies.empty() || !movedColliders.empty() || !rebind.empty() || !reshape.empty();
}

void PhysicsWorld::WriteBack() {
  for (Rigidbody2D* rb : bodies_) {
    b2Body* b = rb->body_;
    if (!b->IsEnabled() || b->GetType() == b2_staticBody || !b->IsAwake()) continue;
    Vec2 p = ToVec(b->GetPosition());
    float a = b->GetAngle();
    if (p == rb->stepStartPos_ && a == rb->stepStartAngle_) continue;
    Transform* t = rb->transform();
    t->SetPosition(p);
    t->SetRotation(a * kRad2Deg);
    // What the transform reads back, so that rounding through the parents is no "move".
    rb->syncedPos_ = t->position();
    rb->syncedRot_ = t->rotation();
  }
}

void PhysicsWorld::Deliver() {
  if (impl_->events.empty()) return;
  std::vector<ContactEvent> events = std::move(impl_->events);
  impl_->events.clear();
  // The simulation finds contacts in an order that depends on its history (which shapes came
  // and went before); a game must not. Events go out in the order their colliders registered,
  // which is the same wherever the same game is played.
  for (ContactEvent& e : events)
    if (e.b->serial_ < e.a->serial_) {
      std::swap(e.a, e.b);
      std::swap(e.velocityA, e.velocityB);
      e.normal = -e.normal;
    }
  std::stable_sort(events.begin(), events.end(), [](const ContactEvent& x, const ContactEvent& y) {
    if (x.a->serial_ != y.a->serial_) return x.a->serial_ < y.a->serial_;
    return x.b->serial_ < y.b->serial_;
  });

  auto deliverTo = [](Collider2D* self, Collider2D* other, const Collision2D* collision) {
    GameObject* targets[2] = {self->gameObject(), self->attachedRigidbody() ? self->attachedRigidbody()->gameObject() : nullptr};
    if (targets[1] == targets[0]) targets[1] = nullptr;
    for (GameObject* o : targets) {
      if (!o || BeingDestroyed(o) || !o->activeInHierarchy()) continue;
      for (auto& c : std::vector<std::shared_ptr<Component>>(o->components())) {
        // A handler before this one may have destroyed the component or its object.
        if (c->IsDestroying() || c->gameObject() != o || BeingDestroyed(o)) continue;
        if (collision) c->OnCollisionEnter2D(*collision);
        else c->OnTriggerEnter2D(other);
      }
    }
  };

  for (ContactEvent& e : events) {
    Collider2D* a = e.a.get();
    Collider2D* b = e.b.get();
    if (e.trigger) {
      deliverTo(a, b, nullptr);
      deliverTo(b, a, nullptr);
      continue;
    }
    Collision2D forA;
    forA.collider = b;
    forA.otherCollider = a;
    forA.gameObject = b->gameObject();
    forA.rigidbody = b->attachedRigidbody();
    forA.otherRigidbody = a->attachedRigidbody();
    forA.point = e.point;
    forA.normal = e.normal;
    forA.relativeVelocity = e.velocityB - e.velocityA;
    deliverTo(a, b, &forA);

    Collision2D forB;
    forB.collider = a;
    forB.otherCollider = b;
    forB.gameObject = a->gameObject();
    forB.rigidbody = a->attachedRigidbody();
    forB.otherRigidbody = b->attachedRigidbody();
    forB.point = e.point;
    forB.normal = -e.normal;
    forB.relativeVelocity = e.velocityA - e.velocityB;
    deliverTo(b, a, &forB);
  }
}

}  // namespace bd::engine
