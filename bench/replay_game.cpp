// The server's replay of match games: one whole game replayed headless in this process (goal:
// a 90 s game, and a game the built-in player plays, in at most 4 ms of one core), and verified games per second through
// the worker pool (run it under `taskset -c A,B` for a server on two cores; the pool then has
// one worker per core it may use).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/GamePlayManager.h"
#include "game/GameReplay.h"
#include "game/HeadlessGame.h"
#include "game/InputLog.h"
#include "game/KnifeBot.h"
#include "scenes/GameDesign.h"
#include "StateHashes.h"
#include "replay/ReplayPool.h"
#include "replay/ReplayWorker.h"

using namespace bd;
using bd::server::ReplayPool;

namespace {

// A full 90 s game in which no knife is thrown (the countdown ends it at step 5400).
const char* kIdleLog = "v1;e=5400;t=";

// A game the built-in player plays in this process the way the headless app plays it (fixed
// steps, its own seeded choices), recorded as the client records it. Played afresh by each run,
// so the log always fits this build's rules.
struct BotGame {
  InputLog log;
  std::string text;
  int score = 0;
  std::string reason;
};

BotGame PlayWithTheBot(int seed, KnifeBot::Settings bot) {
  BotGame g;
  {
    HeadlessGame::Settings settings;
    settings.addSystems = [&](engine::Engine& e) { KnifeBot::Install(e, bot); };
    HeadlessGame game(seed, settings);
    for (int i = 0; i <= InputLog::kMaxSteps + 60; ++i) {
      GamePlayManager* m = game.manager();
      if (!m || m->gameEnded()) break;
      game.Step();
    }
    if (GamePlayManager* m = game.manager(); m && m->gameEnded()) {
      g.log = m->inputLog();
      g.score = m->knife_score + m->time_score + m->lives_score + m->combo_score;
      g.reason = m->endReason();
    }
  }
  g.text = EncodeInputLog(g.log);
  return g;
}

// Seed 42 at the skill the app's bot plays with: it clears the boss in about 40 throws.
const BotGame& PlayedGame() {
  static const BotGame game = PlayWithTheBot(42, {0.9f, 42 * 7 + 1});
  return game;
}

// As a replay worker replays its games: one replayer for all of them.
GameReplayer& Replayer() {
  static GameReplayer replayer;
  return replayer;
}

void Replay(benchmark::State& state, int seed, const InputLog& log, const BotGame* played = nullptr) {
  int steps = 0;
  for (auto _ : state) {
    GameReplayResult r = Replayer().Replay(seed, log);
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    // The replay must come to what the live game scored, or its time means nothing.
    if (played && (r.score() != played->score || r.reason != played->reason)) {
      state.SkipWithError(("the replay scored " + std::to_string(r.score()) + " (" + r.reason + "), the game " +
                           std::to_string(played->score) + " (" + played->reason + ")")
                              .c_str());
      break;
    }
    steps = r.endStep;
    benchmark::DoNotOptimize(r);
  }
  state.counters["game_steps"] = steps;
  state.counters["us_per_step"] = benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReplayFull90sGame(benchmark::State& state) { Replay(state, -5, *DecodeInputLog(kIdleLog).log); }
BENCHMARK(BM_ReplayFull90sGame)->Unit(benchmark::kMillisecond);

void BM_ReplayPlayedGame(benchmark::State& state) {
  const BotGame& g = PlayedGame();
  state.counters["throws"] = static_cast<double>(g.log.throws.size());
  Replay(state, 42, g.log, &g);
}
BENCHMARK(BM_ReplayPlayedGame)->Unit(benchmark::kMillisecond);

// What a hostile client would send: of many games the built-in player plays (skills, seeds, and
// a player who holds back before throwing, so that knives fly late in a long game), the longest
// with the most throws (the most steps with knives stuck in the turning wheel: the dearest
// kind). Chosen by its log, not by a timing, so every run replays the same game. A log must be a
// game the rules allow, so this is close to the dearest request one client can make; the time
// limit caps anything dearer.
const BotGame& CostliestGame(int* seedOut) {
  static int seed = 0;
  static const BotGame game = [] {
    BotGame dearest;
    int64_t most = -1;
    for (float skill : {0.5f, 0.8f, 0.95f, 1.0f})
      for (float hold : {0.0f, 40.0f, 75.0f})
        for (int s = 1; s <= 6; ++s) {
          KnifeBot::Settings bot{skill, static_cast<uint64_t>(s) * 7 + 1};
          bot.holdSeconds = hold;
          BotGame g = PlayWithTheBot(s, bot);
          if (g.text.empty()) continue;
          const int64_t weight = static_cast<int64_t>(g.log.endStep) * static_cast<int64_t>(g.log.throws.size() + 1);
          if (weight > most) {
            most = weight;
            dearest = g;
            seed = s;
          }
        }
    return dearest;
  }();
  *seedOut = seed;
  return game;
}

void BM_ReplayCostliestBotGame(benchmark::State& state) {
  int seed = 0;
  const BotGame& g = CostliestGame(&seed);
  state.counters["throws"] = static_cast<double>(g.log.throws.size());
  state.counters["seed"] = seed;
  Replay(state, seed, g.log, &g);
}
BENCHMARK(BM_ReplayCostliestBotGame)->Unit(benchmark::kMillisecond);

// Building the game scene alone, as each replay does before its first step.
void BM_SceneBuild(benchmark::State& state) {
  // As a replayer holds them: the designer data read once, one scratch store.
  std::vector<std::string> errors;
  static const GameDesign design = GameDesign::Load(errors);
  static engine::PreferenceStore scratch(":memory:");
  for (auto _ : state) {
    HeadlessGame::Settings settings;
    settings.design = &design;
    settings.store = &scratch;
    settings.presentation = false;
    HeadlessGame game(1, settings);
    benchmark::DoNotOptimize(game.manager());
  }
}
BENCHMARK(BM_SceneBuild)->Unit(benchmark::kMillisecond);

// Verified games per second: as many callers as workers keep the pool busy.
void BM_VerifiedGamesThroughThePool(benchmark::State& state) {
  static std::unique_ptr<ReplayPool> pool;
  static std::atomic<int> failures{0};
  if (state.thread_index() == 0) {
    // One worker per core this process may use, as a server's pool has.
    pool = std::make_unique<ReplayPool>(ReplayPool::Settings{});
    // Start every worker before the clock runs.
    std::vector<std::thread> warm;
    for (int i = 0; i < pool->maxWorkers(); ++i) warm.emplace_back([] { pool->Replay(42, PlayedGame().text); });
    for (auto& t : warm) t.join();
  }
  for (auto _ : state) {
    if (!pool->Replay(42, PlayedGame().text).done) ++failures;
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
  // Not a timing: the step-by-step fingerprint of bot games and their replays, to compare builds.
  if (argc >= 2 && std::string(argv[1]) == "--state_hashes") return bd::bench::PrintStateHashes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
