// Painting in a real window at 540x960 (an Xvfb of our own when there is no display), timed per
// frame from building the draw list to the present: played game frames with the bot throwing
// on our software canvas (goal: median at most 2 ms) and on a GPU renderer where there is
// one, and an idle screen, which must paint nothing at all (painted_share 0).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "GameRig.h"
#include "Spread.h"
#include "XDisplay.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/SdlWindowFrontEnd.h"
#include "engine/render/SdlWindowRenderer.h"
#include "engine/ui/UIFactory.h"

using namespace bd;
using namespace bd::engine;

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<SdlWindowFrontEnd> OpenWindow(benchmark::State& state, const char* driver) {
  if (!bench::XDisplay::Ensure()) {
    state.SkipWithError("no X display and no Xvfb");
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
  std::string error;
  auto window = SdlWindowFrontEnd::Create("bench", 540, 960, &error);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return nullptr;
  }
  auto& renderer = static_cast<SdlWindowRenderer&>(window->renderer());
  if (std::string(driver) != "software" && renderer.software()) {
    state.SkipWithError("no GPU renderer on this machine");
    return nullptr;
  }
  state.SetLabel(renderer.backEndName() + " on " + bench::XDisplay::Kind());
  return window;
}

// Frames timed one by one (Step outside the timing); medians and the share actually painted.
template <class StepFn>
void TimePresents(benchmark::State& state, SdlWindowFrontEnd& window, StepFn step) {
  auto& renderer = static_cast<SdlWindowRenderer&>(window.renderer());
  for (int i = 0; i < 30; ++i) {  // textures made, the window mapped and shown
    step();
    window.PumpEvents();
    window.Present();
  }
  std::vector<double> ms;
  int64_t painted = renderer.paintedFrames();
  for (auto _ : state) {
    step();
    auto t0 = Clock::now();
    window.PumpEvents();
    window.Present();
    double took = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(took);
    ms.push_back(took * 1000);
  }
  bench::ReportSpread(state, ms, "ms");
  state.counters["painted_share"] =
      static_cast<double>(renderer.paintedFrames() - painted) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void PlayedGame(benchmark::State& state, const char* driver) {
  Log::SetEcho(false);
  GameRig rig(true, true);
  auto window = OpenWindow(state, driver);
  if (!window) return;
  TimePresents(state, *window, [&] { rig.engine().Step(kDt); });
}
void BM_WindowPaintPlayedGameSoftware(benchmark::State& state) { PlayedGame(state, "software"); }
void BM_WindowPaintPlayedGameGpu(benchmark::State& state) { PlayedGame(state, "opengl"); }

// A menu-like screen with nothing moving: panels, labels, a background.
void BM_WindowPaintIdleScreen(benchmark::State& state) {
  Log::SetEcho(false);
  Engine eng;
  auto window = OpenWindow(state, "software");
  if (!window) return;
  Scene& scene = *eng.Scenes().ActiveScene();
  GameObject* cam = scene.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>()->SetBackgroundColor(Color(0.12f, 0.1f, 0.2f, 1));
  Canvas* canvas = UIFactory::CreateCanvas(scene);
  for (int i = 0; i < 8; ++i) {
    Image* panel = UIFactory::CreatePanel(canvas->transform(), "panel" + std::to_string(i), {900, 160});
    panel->rectTransform()->SetAnchoredPosition({0, 700 - i * 200.0f});
    UIFactory::CreateText(panel->transform(), "label", "Arena room " + std::to_string(i + 1), UIStyle::kBody, UIStyle::kText,
                          TextAnchor::MiddleLeft, true, {600, 80});
  }
  TimePresents(state, *window, [&] { eng.Step(kDt); });
}

}  // namespace

BENCHMARK(BM_WindowPaintPlayedGameSoftware)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_WindowPaintPlayedGameGpu)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_WindowPaintIdleScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
