#include "game/HeadlessGame.h"

#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "game/PracticeSession.h"
#include "scenes/GameScene.h"

namespace bd {

using namespace engine;

HeadlessGame::HeadlessGame(int seed, const std::function<void(Engine&)>& addSystems)
    : previous_(PreferenceStore::Current()), scratch_(":memory:") {
  // The game writes its record and boss bag as it plays; the scratch store keeps them.
  PreferenceStore::SetCurrent(&scratch_);
  GameData::ResetState();
  Input::Reset();
  engine_ = std::make_unique<Engine>();
  InstallPhysics(*engine_);
  PracticeSession::PrepareClient(*engine_, seed);
  if (addSystems) addSystems(*engine_);
  engine_->Scenes().Register(GameScene::kName, [](Scene& s) { GameScene::Build(s); });
  engine_->Scenes().LoadScene(GameScene::kName);
}

HeadlessGame::~HeadlessGame() {
  engine_.reset();
  GameData::ResetState();
  PreferenceStore::SetCurrent(previous_);
}

GamePlayManager* HeadlessGame::manager() const { return GamePlayManager::instance.get(); }

void HeadlessGame::Step() { engine_->StepFixed(Time::kGameStep, Time::kGameStep); }

}  // namespace bd
