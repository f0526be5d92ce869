// Cost of one committed preference write through PlayerPrefs (goal: median under 50 us) and of
// one read. Each write here is its own committed SQLite transaction in the WAL (a store that does
// not hold its writes); the app holds a frame's writes and commits them once at the frame's end,
// which the last benchmark times for the writes of a knife hit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Spread.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "persistence/LocalDataTool.h"
#include "persistence/PlayerInfo.h"

namespace {

using namespace bd;

// A fresh data folder with both stores made current.
class Stores {
 public:
  Stores() {
    char tmpl[] = "/tmp/bd-bench-prefs-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    prefs_ = std::make_unique<engine::PreferenceStore>(dir_ + "/prefs.db");
    secure_ = std::make_unique<engine::SecureStorage>(dir_ + "/prefs.db", dir_ + "/secure.key");
    engine::PreferenceStore::SetCurrent(prefs_.get());
    engine::SecureStorage::SetCurrent(secure_.get());
    // A store of realistic size: the record, the game state and some stale per-day keys.
    for (int i = 0; i < 300; ++i) engine::PlayerPrefs::SetInt("Filler_" + std::to_string(i), i);
  }
  ~Stores() {
    engine::SecureStorage::SetCurrent(nullptr);
    engine::PreferenceStore::SetCurrent(nullptr);
    secure_.reset();
    prefs_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
  std::unique_ptr<engine::PreferenceStore> prefs_;
  std::unique_ptr<engine::SecureStorage> secure_;
};

// Times each call on its own, so the reported median is the median of single operations.
template <class Fn>
void Measure(benchmark::State& state, Fn op) {
  std::vector<double> us;
  us.reserve(1 << 16);
  int i = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    op(i++);
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  bench::ReportSpread(state, us, "us");
}

void BM_PlayerPrefsSetInt(benchmark::State& state) {
  Stores stores;
  Measure(state, [](int i) { engine::PlayerPrefs::SetInt("CurrentKnifeScore", i); });
}
BENCHMARK(BM_PlayerPrefsSetInt)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_PlayerPrefsSetString(benchmark::State& state) {
  Stores stores;
  Measure(state, [](int i) { engine::PlayerPrefs::SetString("Player_LastLoginTime", std::to_string(1700000000 + i)); });
}
BENCHMARK(BM_PlayerPrefsSetString)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_PlayerPrefsGetInt(benchmark::State& state) {
  Stores stores;
  engine::PlayerPrefs::SetInt("CurrentKnifeScore", 42);
  Measure(state, [](int) { benchmark::DoNotOptimize(engine::PlayerPrefs::GetInt("CurrentKnifeScore", 0)); });
}
BENCHMARK(BM_PlayerPrefsGetInt)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The four score components the game controller writes after every hit.
void BM_ScoreComponentsAfterAHit(benchmark::State& state) {
  Stores stores;
  Measure(state, [](int i) {
    PlayerInfo::SetCurrentKnifeScore(i);
    PlayerInfo::SetCurrentLivesScore(i);
    PlayerInfo::SetCurrentComboScore(i);
    PlayerInfo::SetCurrentTimeScore(i);
  });
}
BENCHMARK(BM_ScoreComponentsAfterAHit)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The same four writes as the app makes them: held, then committed together at the frame's end.
void BM_ScoreComponentsAfterAHitInAFrame(benchmark::State& state) {
  Stores stores;
  engine::PreferenceStore::Current()->HoldWrites(true);
  Measure(state, [](int i) {
    PlayerInfo::SetCurrentKnifeScore(i);
    PlayerInfo::SetCurrentLivesScore(i);
    PlayerInfo::SetCurrentComboScore(i);
    PlayerInfo::SetCurrentTimeScore(i);
    engine::PreferenceStore::Current()->CommitHeld();
  });
}
BENCHMARK(BM_ScoreComponentsAfterAHitInAFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_SecureWrite(benchmark::State& state) {
  Stores stores;
  Measure(state, [](int i) { PlayerInfo::SetPlayerAuth("token-" + std::to_string(i)); });
}
BENCHMARK(BM_SecureWrite)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  bd::engine::Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
