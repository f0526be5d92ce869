#pragma once
// The knife game as the headless app runs it, for the benchmarks: stores in a temporary folder,
// the engine with the app's systems (UI events, physics, preference commits), practice games in
// the game scene and, when asked, the built-in player throwing.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/PreferenceCommits.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "engine/ui/EventSystem.h"
#include "game/GameData.h"
#include "game/KnifeBot.h"
#include "game/PracticeSession.h"
#include "scenes/GameScene.h"

namespace bd {

constexpr float kDt = 1.0f / 60.0f;

// Stores in a temporary folder, the engine with the app's systems, and the game scene.
class GameRig {
 public:
  GameRig(bool bot, bool uiEvents) {
    dir_ = std::filesystem::temp_directory_path() / ("bd_bench_game_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    using namespace engine;
    prefs_ = std::make_unique<PreferenceStore>((dir_ / "prefs.db").string());
    secure_ = std::make_unique<SecureStorage>((dir_ / "prefs.db").string(), (dir_ / "secure.key").string());
    PreferenceStore::SetCurrent(prefs_.get());
    SecureStorage::SetCurrent(secure_.get());
    GameData::ResetState();
    engine_ = std::make_unique<Engine>();
    if (uiEvents) engine_->AddSystem(std::make_shared<EventSystem>());
    InstallPhysics(*engine_);
    InstallPreferenceCommits(*engine_, *prefs_);
    session_ = PracticeSession::Install(*engine_, {1, 0, 0});
    session_->PrepareClient(*engine_);
    if (bot) bot_ = KnifeBot::Install(*engine_, {0.9f, 7});
    engine_->Scenes().Register(GameScene::kName, [](engine::Scene& s) { GameScene::Build(s); });
    engine_->Scenes().LoadScene(GameScene::kName);
    engine_->Step(kDt);
  }
  ~GameRig() {
    using namespace engine;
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
  engine::Engine& engine() { return *engine_; }
  PracticeSession& session() { return *session_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<engine::PreferenceStore> prefs_;
  std::unique_ptr<engine::SecureStorage> secure_;
  std::unique_ptr<engine::Engine> engine_;
  std::shared_ptr<PracticeSession> session_;
  std::shared_ptr<KnifeBot> bot_;
};

}  // namespace bd
