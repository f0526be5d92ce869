// The server's replay of match games: one whole game replayed headless in this process (goal:
// a 90 s game in at most 10 ms of one core, floor 50 ms), and verified games per second through
// the worker pool (run it under `taskset -c A,B` for a server on two cores; the pool then has
// one worker per core it may use).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/GameReplay.h"
#include "game/InputLog.h"
#include "replay/ReplayPool.h"
#include "replay/ReplayWorker.h"

using namespace bd;
using bd::server::ReplayPool;

namespace {

// Recorded with the built-in player: seed 42, cleared at the boss after 2177 steps (36 s), and
// a full 90 s game in which no knife is thrown (the countdown ends it at step 5400).
const char* kPlayedLog =
    "v1;e=2177;t=40,63,29,29,29,47,27,134,67,29,57,41,29,33,128,35,29,29,29,33,29,37,135,29,30,29,64,29,29,34,29,"
    "242,29,29,39,35,29,79,35,33,29";
const char* kIdleLog = "v1;e=5400;t=";

void Replay(benchmark::State& state, int seed, const char* text) {
  InputLog log = *DecodeInputLog(text).log;
  int steps = 0;
  for (auto _ : state) {
    GameReplayResult r = ReplayGame(seed, log);
    if (!r.ok) state.SkipWithError(r.error.c_str());
    steps = r.endStep;
    benchmark::DoNotOptimize(r);
  }
  state.counters["game_steps"] = steps;
  state.counters["us_per_step"] = benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReplayFull90sGame(benchmark::State& state) { Replay(state, -5, kIdleLog); }
BENCHMARK(BM_ReplayFull90sGame)->Unit(benchmark::kMillisecond);

void BM_ReplayPlayedGame(benchmark::State& state) { Replay(state, 42, kPlayedLog); }
BENCHMARK(BM_ReplayPlayedGame)->Unit(benchmark::kMillisecond);

// Verified games per second: as many callers as workers keep the pool busy.
void BM_VerifiedGamesThroughThePool(benchmark::State& state) {
  static std::unique_ptr<ReplayPool> pool;
  static std::atomic<int> failures{0};
  if (state.thread_index() == 0) {
    // One worker per core this process may use, as a server's pool has.
    pool = std::make_unique<ReplayPool>(ReplayPool::Settings{});
    // Start every worker before the clock runs.
    std::vector<std::thread> warm;
    for (int i = 0; i < pool->maxWorkers(); ++i) warm.emplace_back([] { pool->Replay(42, kPlayedLog); });
    for (auto& t : warm) t.join();
  }
  for (auto _ : state) {
    if (!pool->Replay(42, kPlayedLog).done) ++failures;
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    state.counters["workers"] = pool->maxWorkers();
    state.counters["failures"] = failures.load();
    pool.reset();
  }
}
BENCHMARK(BM_VerifiedGamesThroughThePool)->ThreadRange(1, 4)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  if (bd::server::ReplayWorker::Requested(argc, argv)) return bd::server::ReplayWorker::Run();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
