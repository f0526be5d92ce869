#include "game/HeadlessGame.h"

#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "game/PracticeSession.h"
#include "scenes/GameScene.h"

namespace bd {

using namespace engine;

HeadlessGame::HeadlessGame(int seed, const Settings& settings) : previous_(PreferenceStore::Current()) {
  // The game writes its record and boss bag as it plays (and reads the bag back); the scratch
  // store keeps them in memory.
  PreferenceStore* store = settings.store;
  if (!store) {
    own_ = std::make_unique<PreferenceStore>(":memory:");
    store = own_.get();
  }
  store->HoldWrites(true);
  store->DeleteAll();
  PreferenceStore::SetCurrent(store);
  GameData::ResetState();
  Input::Reset();
  engine_ = std::make_unique<Engine>();
  InstallPhysics(*engine_);
  PracticeSession::PrepareClient(*engine_, seed);
  if (settings.addSystems) settings.addSystems(*engine_);
  const GameDesign* design = settings.design;
  engine_->Scenes().Register(GameScene::kName, [design](Scene& s) {
    if (design) GameScene::Build(s, *design);
    else GameScene::Build(s);
  });
  engine_->Scenes().LoadScene(GameScene::kName);
  if (!settings.presentation) {
    if (Scene* s = engine_->Scenes().ActiveScene()) PhysicsWorld::Of(*s).SetMoveShapelessBodies(false);
    if (GamePlayManager* m = manager()) m->showEffects = false;
  }
}

HeadlessGame::~HeadlessGame() {
  engine_.reset();
  GameData::ResetState();
  PreferenceStore::SetCurrent(previous_);
}

GamePlayManager* HeadlessGame::manager() const { return GamePlayManager::instance.get(); }

void HeadlessGame::Step() { engine_->StepFixed(Time::kGameStep, Time::kGameStep); }

}  // namespace bd
