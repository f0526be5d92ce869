// Frame cost of the engine core: objects with an updating component and a running tween.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"

using namespace bd::engine;

namespace {

struct Spinner : Component {
  float speed = 90;
  // Scaled by the frame time: with 1/60 s a frame, the default speed turns the object by 90 / 60 =
  // 1.5 per update.
  void Update() override { transform()->Rotate(speed * Time::deltaTime()); }
};

void BM_FrameWithObjects(benchmark::State& state) {
  Engine engine;
  Scene& scene = *engine.Scenes().ActiveScene();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* o = scene.CreateObject("o" + std::to_string(i));
    o->AddComponent<Spinner>();
    // Endless back-and-forth loops keep the tweens running however many iterations are timed, so
    // the load stays the same.
    Tweens::LocalMoveX(o->transform(), 5, 2)->SetLoops(-1, LoopType::Yoyo);
  }
  // One step before the timed loop keeps first-frame work out of the figures.
  engine.Step(1 / 60.f);
  for (auto _ : state) engine.Step(1 / 60.f);
  state.counters["objects"] = n;
}
BENCHMARK(BM_FrameWithObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
