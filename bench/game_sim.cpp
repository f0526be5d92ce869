// The knife game without rendering: how fast whole games run with the built-in player (in
// simulated game seconds per wall second), and what one frame of the game scene costs. Frames are
// the headless app's: 1/60 s each, with the app's UI event system and physics.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "game/KnifeBot.h"
#include "game/PracticeSession.h"
#include "scenes/GameScene.h"

using namespace bd;
using namespace bd::engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Stores in a temporary folder, the engine with the app's systems, and the game scene.
class Rig {
 public:
  Rig(bool bot, bool uiEvents) {
    dir_ = std::filesystem::temp_directory_path() / ("bd_bench_game_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    prefs_ = std::make_unique<PreferenceStore>((dir_ / "prefs.db").string());
    secure_ = std::make_unique<SecureStorage>((dir_ / "prefs.db").string(), (dir_ / "secure.key").string());
    PreferenceStore::SetCurrent(prefs_.get());
    SecureStorage::SetCurrent(secure_.get());
    GameData::ResetState();
    engine_ = std::make_unique<Engine>();
    if (uiEvents) engine_->AddSystem(std::make_shared<EventSystem>());
    InstallPhysics(*engine_);
    session_ = PracticeSession::Install(*engine_, {1, 0, 0});
    session_->PrepareClient(*engine_);
    if (bot) bot_ = KnifeBot::Install(*engine_, {0.9f, 7});
    engine_->Scenes().Register(GameScene::kName, [](Scene& s) { GameScene::Build(s); });
    engine_->Scenes().LoadScene(GameScene::kName);
    engine_->Step(kDt);
  }
  ~Rig() {
    bot_.reset();
    session_.reset();
    engine_.reset();
    SecureStorage::SetCurrent(nullptr);
    PreferenceStore::SetCurrent(nullptr);
    secure_.reset();
    prefs_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Engine& engine() { return *engine_; }
  PracticeSession& session() { return *session_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::unique_ptr<SecureStorage> secure_;
  std::unique_ptr<Engine> engine_;
  std::shared_ptr<PracticeSession> session_;
  std::shared_ptr<KnifeBot> bot_;
};

// Whole games back to back with the bot throwing.
void RunGames(benchmark::State& state, bool uiEvents) {
  Log::SetEcho(false);
  Rig rig(true, uiEvents);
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

// One frame of a game in progress with no one throwing: the wheel turns, the countdown runs.
void BM_GameSceneFrame(benchmark::State& state) {
  Log::SetEcho(false);
  Rig rig(false, true);
  for (int i = 0; i < 60; ++i) rig.engine().Step(kDt);
  int64_t frames = 0;
  for (auto _ : state) {
    rig.engine().Step(kDt);
    // Keep the game going: a fresh one whenever the countdown ran out.
    if (++frames % 3000 == 0)
      if (auto* m = GamePlayManager::instance.get()) m->StartGame();
  }
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
