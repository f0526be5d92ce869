#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

class b2Body;
class b2World;

namespace bd::engine {

class Collider2D;
class Rigidbody2D;
class Scene;

// The 2D physics world of one scene (a scene service). Stepped at the fixed time step from an
// accumulator of scaled frame time. Contact and trigger begins found during a step are delivered
// right after it, once per begin, to every component of both objects. Objects of different
// scenes (the active one and the one kept across loads) never touch each other.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& Of(Scene& scene);

  Scene& scene() const { return scene_; }
  Vec2 gravity() const;
  void SetGravity(Vec2 g);

  // Adds `scaledDelta` to the accumulator and runs every whole fixed step it holds.
  void Update(float scaledDelta);
  // One step of `dt` seconds: sync poses, simulate, write back, deliver contact events.
  void Simulate(float dt);
  // A stall beyond this many steps in one frame is dropped rather than caught up.
  static constexpr int kMaxStepsPerFrame = 50;

  // Collision matrix between object layers (0..31); all pairs collide by default.
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;

  // The first shape containing the world point (triggers included), or nullptr.
  Collider2D* OverlapPoint(Vec2 worldPoint) const;

  const std::vector<Rigidbody2D*>& rigidbodies() const { return bodies_; }
  const std::vector<Collider2D*>& colliders() const { return colliders_; }
  int64_t stepCount() const { return stepCount_; }
  // Bodies in the underlying simulation (one per Rigidbody2D plus one per static collider).
  int simulationBodyCount() const;
  // Contact pairs currently touching.
  int touchingContactCount() const;

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  struct Impl;

  b2World& world();
  // Wakes the body and everything touching it, after it moved or changed shape by hand.
  static void WakeTouching(b2Body* body);
  bool LayersCollide(int a, int b) const;
  void Register(Rigidbody2D* rb);
  void Unregister(Rigidbody2D* rb);
  void Register(Collider2D* c);
  void Unregister(Collider2D* c);
  void SyncBeforeStep();
  void WriteBack();
  void Deliver();

  Scene& scene_;
  std::unique_ptr<Impl> impl_;
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Collider2D*> colliders_;
  std::array<uint32_t, 32> layerMask_;
  double accumulator_ = 0;
  int64_t stepCount_ = 0;
  uint64_t nextSerial_ = 0;
};

}  // namespace bd::engine
