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
  //
  // A step in which no dynamic body has a shape can make no contact, so the shapes of static and
  // kinematic bodies (a turning wheel and everything stuck in it) are not moved in it: they stay
  // where the simulation last had them and catch up, in one move, in the next step with such a
  // body, before anything is simulated. Bodies without shapes still follow their objects in
  // every step, so a shape they are given meets the world where it is.
  void Simulate(float dt);
  // Whether idle steps leave the shapes where they are (on by default). Off, every step moves
  // them: the same games come out, only slower.
  void SetSkipIdleShapes(bool on) { skipIdleShapes_ = on; }
  bool skipIdleShapes() const { return skipIdleShapes_; }
  // Whether dynamic bodies without shapes (knives falling off the screen) move at all. Nothing
  // touches them and the game reads nothing of them, so a headless replay turns them off.
  void SetMoveShapelessBodies(bool on) { moveShapeless_ = on; }
  // Steps so far that moved the shapes (the others were idle).
  int64_t shapeStepCount() const { return shapeStepCount_; }
  // A stall beyond this many steps in one frame is dropped rather than caught up.
  static constexpr int kMaxStepsPerFrame = 50;

  // Collision matrix between object layers (0..31); all pairs collide by default.
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;

  // The first shape containing the world point (triggers included), or nullptr. Shapes an idle
  // step left behind are brought to their objects first.
  Collider2D* OverlapPoint(Vec2 worldPoint);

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
  // Whether some enabled dynamic body has a shape, or some kinematic one with a shape moves by
  // itself: only then can the step make or change a contact.
  bool ShapesInPlay() const;
  // `shapes` false: only the bodies without shapes follow their objects (see Simulate). True
  // when it made a body or shape anew (moved to this world, given another body, resized).
  bool SyncBeforeStep(bool shapes);
  void WriteBack();
  void Deliver();

  Scene& scene_;
  std::unique_ptr<Impl> impl_;
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Collider2D*> colliders_;
  std::array<uint32_t, 32> layerMask_;
  double accumulator_ = 0;
  int64_t stepCount_ = 0;
  int64_t shapeStepCount_ = 0;
  uint64_t nextSerial_ = 0;
  bool skipIdleShapes_ = true;
  bool moveShapeless_ = true;
  bool shapesBehind_ = false;  // an idle step left some shape where it was
};

}  // namespace bd::engine
