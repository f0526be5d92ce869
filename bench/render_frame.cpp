// One frame of a game-like scene (a turning wheel with 20 knives, a canvas with 10 labels and
// 10 images over it): building the draw list, painting it offscreen, and both together.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/PictureKit.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlOffscreenRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIFactory.h"

namespace {

using namespace bd::engine;

void BuildScene(Scene& scene) {
  GameObject* cam = scene.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>();
  GameObject* wheel = scene.CreateObject("Wheel");
  wheel->transform()->SetLocalPosition({0, 1});
  wheel->transform()->SetLocalRotation(17);
  wheel->AddComponent<SpriteRenderer>([](SpriteRenderer& r) {
    r.SetSprite(PictureKit::Wheel());
    r.SetSortingOrder(1);
  });
  // Twenty knives 18 degrees apart close a full circle. They are children of the wheel, so these
  // local poses are carried along by its position and its 17 degree tilt.
  for (int i = 0; i < 20; ++i) {
    GameObject* k = scene.CreateObject("Knife", wheel->transform());
    float angle = i * 18.0f;
    k->transform()->SetLocalPosition(Vec2{1, 0}.Rotated(angle) * 1.9f);
    // The extra 90 keeps each knife at the same angle to its own spoke: knife 5 sits at 90 degrees
    // on the ring and is turned to 180.
    k->transform()->SetLocalRotation(angle + 90);
    k->AddComponent<SpriteRenderer>([](SpriteRenderer& s) { s.SetSprite(PictureKit::Knife()); });
  }
  Canvas* canvas = UIFactory::CreateCanvas(scene);
  for (int i = 0; i < 10; ++i) {
    // Rows run from 800 down to -730 in steps of 170, so panels 140 high leave a gap of 30 between
    // them.
    float y = 800 - i * 170.0f;
    Image* panel = UIFactory::CreatePanel(canvas->transform(), "panel" + std::to_string(i), {900, 140});
    panel->rectTransform()->SetAnchoredPosition({0, y});
    Text* t = UIFactory::CreateText(panel->transform(), "label", "Arena room " + std::to_string(i + 1) + "  fee 1,000",
                                    UIStyle::kBody, UIStyle::kText, TextAnchor::MiddleLeft, i % 2 == 0, {600, 80});
    t->rectTransform()->SetAnchoredPosition({60, 0});
  }
}

// Members are destroyed in reverse order, so the draw list and the scene renderer go before the
// engine whose scene they were used on.
struct Fixture {
  Fixture() {
    // Set before the canvas is made and the first step runs. The benchmarks pass the same 540 by
    // 960 to Build and to the offscreen renderer, so change all of them together.
    Screen::SetSize(540, 960);
    eng.AddSystem(std::make_shared<EventSystem>());  // as in the app: UI layout every frame
    BuildScene(*eng.Scenes().ActiveScene());
    // One step before any timing, so the UI has been laid out even for benchmarks that never step
    // the engine themselves.
    eng.Step(1.0f / 60);
  }
  Engine eng;
  SceneRenderer scenes;
  DrawList list;
};

void BM_BuildDrawList(benchmark::State& state) {
  Fixture f;
  // The engine is not stepped here, so every iteration builds from the same scene state.
  for (auto _ : state) {
    f.scenes.Build(f.list, 540, 960);
    benchmark::DoNotOptimize(f.list.commands().data());
  }
  state.counters["commands"] = static_cast<double>(f.list.commands().size());
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

void BM_PaintOffscreen(benchmark::State& state) {
  Fixture f;
  auto r = SdlOffscreenRenderer::Create(540, 960);
  if (!r) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  f.scenes.Build(f.list, 540, 960);
  r->Draw(f.list);  // textures and text made once
  // The list was built once above, so only painting is timed.
  for (auto _ : state) r->Draw(f.list);
}
BENCHMARK(BM_PaintOffscreen)->Unit(benchmark::kMillisecond);

void BM_OffscreenFrame(benchmark::State& state) {
  Fixture f;
  auto r = SdlOffscreenRenderer::Create(540, 960);
  if (!r) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  // Step, build, draw: each stage uses what the one before it produced. Nothing is drawn before
  // the loop, so the first iteration also pays for making textures and text.
  for (auto _ : state) {
    f.eng.Step(1.0f / 60);
    f.scenes.Build(f.list, 540, 960);
    r->Draw(f.list);
  }
}
BENCHMARK(BM_OffscreenFrame)->Unit(benchmark::kMillisecond);

void BM_EngineStep(benchmark::State& state) {
  Fixture f;
  // Each step advances the game by a fixed 1/60 s, however long it really takes.
  for (auto _ : state) f.eng.Step(1.0f / 60);
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
