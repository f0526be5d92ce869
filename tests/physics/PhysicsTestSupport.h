/*
 * Shared ground for the physics tests: a fixture that owns an engine with physics installed,
 * helpers that create objects and step time in frames of 1/60 s, and a component that records what
 * reached its object. Records build up over the whole run, so a count of 1 means one begin since
 * the start.
 */
#pragma once
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace bd::engine::test {

// Remembers every contact and trigger begin its object receives.
struct ContactRecorder : Component {
  // Copies, readable after delivery, but the objects they point to must still be alive.
  std::vector<Collision2D> collisions;
  std::vector<Collider2D*> triggers;
  void OnCollisionEnter2D(const Collision2D& c) override { collisions.push_back(c); }
  void OnTriggerEnter2D(Collider2D* other) override { triggers.push_back(other); }
};

class PhysicsFixture : public ::testing::Test {
 public:
  void SetUp() override { InstallPhysics(eng); }
  Scene& scene() { return *eng.Scenes().ActiveScene(); }
  PhysicsWorld& world() { return PhysicsWorld::Of(scene()); }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) eng.Step(dt);
  }
  // Rounded, so that a float product just under a whole number does not lose a frame.
  void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60.0f))); }

  GameObject* Object(const char* name, Vec2 pos, Transform* parent = nullptr) {
    GameObject* o = scene().CreateObject(name, parent);
    o->transform()->SetPosition(pos);
    return o;
  }

  Engine eng;
};

inline void ExpectNear(Vec2 a, Vec2 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

}  // namespace bd::engine::test
