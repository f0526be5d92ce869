#include "game/HeadlessGame.h"

#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/http/HttpClient.h"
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
  // The client's services put in an HTTP client for the pages; a replay's game has no server to
  // talk to (a practice match reports nothing), so it does not poll one three times a step. A
  // request sent after all would put a new one in.
  if (!settings.presentation)
    if (HttpClient* http = engine_->FindSystem<HttpClient>(); http && http->Pending() == 0) engine_->RemoveSystem(http);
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
