// The knife game without rendering: how fast whole games run with the built-in player (in
// simulated game seconds per wall second), and what one played frame of the game scene costs
// (the bot throwing, knives sticking, scores written; goal: median at most 5 us). Frames are the
// headless app's: 1/60 s each, with the app's UI event system, physics and preference commits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "GameRig.h"
#include "Spread.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/ui/Canvas.h"

using namespace bd;
using namespace bd::engine;

namespace {

// Whole games back to back with the bot throwing.
void RunGames(benchmark::State& state, bool uiEvents) {
  Log::SetEcho(false);
  GameRig rig(true, uiEvents);
  int64_t frames = 0;
  uint64_t passes = Canvas::layoutPasses();
  for (auto _ : state) {
    rig.engine().Step(kDt);
    ++frames;
  }
  double simulated = static_cast<double>(frames) * kDt;
  state.counters["game_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  // Share of frames that laid the UI out (the rest found nothing changed).
  state.counters["layout_passes_per_frame"] =
      frames ? static_cast<double>(Canvas::layoutPasses() - passes) / static_cast<double>(frames) : 0.0;
  state.counters["games"] = rig.session().gamesPlayed();
}

void BM_GameSimulationWithBot(benchmark::State& state) { RunGames(state, true); }
BENCHMARK(BM_GameSimulationWithBot)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

// The same without the UI event system, which lays out the canvases before its ray casts in every
// frame in which something on them changed: shows what that share of the frame is.
void BM_GameSimulationWithBotNoUiEvents(benchmark::State& state) { RunGames(state, false); }
BENCHMARK(BM_GameSimulationWithBotNoUiEvents)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

// One played frame at a time, as the app runs them: the bot throws, knives stick and the wheel
// turns with them, lives and scores are written, games follow one another. Each frame is timed
// on its own; median_us is the figure the goal is about, p99_us shows the frames with a hit.
void BM_PlayedGameFrame(benchmark::State& state) {
  Log::SetEcho(false);
  GameRig rig(true, true);
  for (int i = 0; i < 60; ++i) rig.engine().Step(kDt);
  std::vector<double> us;
  us.reserve(1 << 20);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    rig.engine().Step(kDt);
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  bench::ReportSpread(state, us, "us");
  state.counters["games"] = rig.session().gamesPlayed();
}
BENCHMARK(BM_PlayedGameFrame)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
