// One physics step (and one whole frame) of a scene like the knife game's: wheels turning with
// knives stuck in them (kinematic children that follow their wheel every step) and loose bodies
// bouncing around an arena (dynamic, never asleep). Half the bodies are of each kind.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "engine/tween/Tweens.h"

namespace {

using namespace bd::engine;

// A little per-frame work on every body, as the game's components do.
struct Ticker : Component {
  float t = 0;
  void Update() override { t += transform()->position().x * 1e-6f; }
};

struct Arena {
  std::vector<Transform*> wheels;
};

void Wall(Scene& s, Vec2 at, Vec2 size) {
  GameObject* w = s.CreateObject("Wall");
  w->transform()->SetPosition(at);
  w->AddComponent<BoxCollider2D>([&](BoxCollider2D& c) {
    c.SetSize(size);
    c.SetFriction(0);
    c.SetBounciness(1);
  });
}

Arena Build(Scene& s, int bodies) {
  Arena a;
  PhysicsWorld::Of(s).SetGravity({0, 0});
  float half = 4.0f + static_cast<float>(bodies) / 40.0f;  // room grows with the crowd
  Wall(s, {0, -half}, {2 * half + 1, 1});
  Wall(s, {0, half}, {2 * half + 1, 1});
  Wall(s, {-half, 0}, {1, 2 * half + 1});
  Wall(s, {half, 0}, {1, 2 * half + 1});

  int knives = bodies / 2, loose = bodies - knives;
  int wheelCount = std::max(1, knives / 10);
  uint32_t seed = 12345;
  auto rnd = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int w = 0; w < wheelCount; ++w) {
    GameObject* wheel = s.CreateObject("Wheel");
    wheel->SetTag("Wood");
    wheel->transform()->SetPosition({rnd(-half + 2, half - 2), rnd(-half + 2, half - 2)});
    wheel->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(1); });
    a.wheels.push_back(wheel->transform());
  }
  for (int k = 0; k < knives; ++k) {
    Transform* wheel = a.wheels[static_cast<size_t>(k % wheelCount)];
    GameObject* knife = s.CreateObject("Knife", wheel);
    float angle = 36.0f * static_cast<float>(k / wheelCount);
    knife->transform()->SetLocalPosition(Vec2{0, -1.4f}.Rotated(angle));
    knife->transform()->SetLocalRotation(angle);
    knife->AddComponent<Rigidbody2D>([](Rigidbody2D& r) { r.SetBodyType(RigidbodyType2D::Kinematic); });
    knife->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({0.15f, 0.8f}); });
    knife->AddComponent<Ticker>();
  }
  for (int i = 0; i < loose; ++i) {
    GameObject* o = s.CreateObject("Loose");
    o->transform()->SetPosition({rnd(-half + 1, half - 1), rnd(-half + 1, half - 1)});
    o->AddComponent<Rigidbody2D>([&](Rigidbody2D& r) { r.SetVelocity({rnd(-6, 6), rnd(-6, 6)}); });
    if (i % 2)
      o->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(0.2f); c.SetBounciness(1); c.SetFriction(0); });
    else
      o->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({0.3f, 0.3f}); c.SetBounciness(1); c.SetFriction(0); });
    o->AddComponent<Ticker>();
  }
  return a;
}

// One fixed step of the world: pose sync, simulation, write-back, contact delivery.
void BM_PhysicsStep(benchmark::State& state) {
  Log::SetEcho(false);
  Engine eng;
  Scene& s = *eng.Scenes().ActiveScene();
  Arena a = Build(s, static_cast<int>(state.range(0)));
  PhysicsWorld& world = PhysicsWorld::Of(s);
  for (int i = 0; i < 50; ++i) world.Simulate(0.02f);  // past the start-up transients
  for (auto _ : state) {
    for (Transform* w : a.wheels) w->Rotate(2);
    world.Simulate(0.02f);
  }
  state.counters["bodies"] = static_cast<double>(world.rigidbodies().size());
  state.counters["touching"] = world.touchingContactCount();
  Log::SetEcho(true);
}
BENCHMARK(BM_PhysicsStep)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A whole engine frame of 0.02 s (exactly one physics step) with the wheels turned by tweens
// and every body's component updated.
void BM_FrameWithPhysics(benchmark::State& state) {
  Log::SetEcho(false);
  Engine eng;
  InstallPhysics(eng);
  Scene& s = *eng.Scenes().ActiveScene();
  Arena a = Build(s, static_cast<int>(state.range(0)));
  for (Transform* w : a.wheels) Tweens::RotateZ(w, 360, 3)->SetLoops(-1).SetEase(Ease::Linear);
  for (int i = 0; i < 50; ++i) eng.Step(0.02f);
  for (auto _ : state) eng.Step(0.02f);
  state.counters["steps/frame"] =
      static_cast<double>(PhysicsWorld::Of(s).stepCount() - 50) / static_cast<double>(state.iterations());
  Log::SetEcho(true);
}
BENCHMARK(BM_FrameWithPhysics)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
