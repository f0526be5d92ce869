/*
 * Runs practice games by swapping the player's match record for a locally seeded one and putting
 * it back at the end. Begin saves the record, fills the practice match and starts the game;
 * PlayAgain only refills and restarts; End restores the record and loads the home scene. The state
 * sits in one component in the persistent scene, which the static functions reach through the
 * shared handle.
 */
#include "competition/PracticeGame.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/AppEvents.h"
#include "game/GamePlayManager.h"
#include "game/GameTools.h"
#include "game/PracticeSession.h"
#include "net/APIManager.h"
#include "persistence/LocalDataTool.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

namespace {
constexpr const char* kGameScene = "GameScene";
constexpr const char* kHomeScene = "HomeScene";

bool GameSceneActive() {
  if (!Engine::Exists()) return false;
  Scene* active = Engine::Get().Scenes().ActiveScene();
  return active && active->name() == kGameScene;
}
}  // namespace

PracticeGame* PracticeGame::Ensure() {
  if (PracticeGame* p = instance.get()) return p;
  if (!Engine::Exists()) return nullptr;
  GameObject* obj = Engine::Get().Scenes().PersistentScene().CreateObject("PracticeGame");
  PracticeGame* p = obj->AddComponent<PracticeGame>();
  instance = p->handle<PracticeGame>();
  return p;
}

void PracticeGame::OnDestroy() {
  // Clears the handle only while it still points here, so a component destroyed late cannot drop
  // its successor.
  if (instance.get() == this) instance.reset();
}

bool PracticeGame::Begin() {
  APIManager* api = APIManager::Instance;
  PracticeGame* p = api ? Ensure() : nullptr;
  if (!p) {
    GameLog::Error(">>>>> practice: no game-server client to hold the practice match");
    return false;
  }
  // A second start (a double press) keeps the match set aside the first time.
  if (!p->active_) p->setAside_ = api->playerData.matchInfoData;
  // Set after the test above, which needs the old value, and before the scene load, so IsActive is
  // already true when the game scene starts.
  p->active_ = true;
  p->NewPracticeMatch();
  if (GameSceneActive()) {
    if (GamePlayManager* game = GamePlayManager::instance.get()) game->StartGame();
  } else {
    Engine::Get().Scenes().LoadScene(kGameScene);
  }
  return true;
}

void PracticeGame::NewPracticeMatch() {
  // A fresh local seed every time: practice never replays a wheel set on purpose.
  seed_ = GameTools::GetRandomSeed();
  PracticeSession::FillPracticeMatch(seed_);
  GameLog::Log(">>>>> practice game from the home screen, seed " + std::to_string(seed_));
  AppEvents::Emit("practice", {{"step", "start"}, {"seed", seed_}});
}

void PracticeGame::PlayAgain() {
  PracticeGame* p = instance.get();
  if (!p || !p->active_) return;
  p->NewPracticeMatch();
  if (GamePlayManager* game = GamePlayManager::instance.get()) game->StartGame();
}

void PracticeGame::End() {
  PracticeGame* p = instance.get();
  if (p && p->active_) {
    p->active_ = false;
    // The saved pointer is moved back into the client; the reset below also drops it when there is
    // no client to take it.
    if (APIManager* api = APIManager::Instance) api->playerData.SetMatchInfoData(std::move(p->setAside_));
    p->setAside_.reset();
    AppEvents::Emit("practice", {{"step", "home"}, {"best", BestScore()}});
  }
  // Runs without an active practice game too, so the call leads home in either case.
  if (Engine::Exists()) Engine::Get().Scenes().LoadScene(kHomeScene);
}

bool PracticeGame::IsActive() {
  const PracticeGame* p = instance.get();
  return p && p->active_;
}

int PracticeGame::BestScore() { return LocalDataTool::GetInt(kBestScoreKey, 0); }

bool PracticeGame::RecordScore(int score) {
  // A tie is no new best. With nothing stored the best counts as 0, so a first score of 0 is not
  // recorded.
  if (score <= BestScore()) return false;
  LocalDataTool::SetInt(kBestScoreKey, score);
  return true;
}

}  // namespace bd
