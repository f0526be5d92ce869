/*
 * Runs practice games back to back from the frame loop. The event handler only records that a game
 * ended; PostUpdate does the rest. It supplies the first match record, adds up played games and
 * time, and then either emits the summary and quits or sets a restart time. Once that time is
 * reached, it moves to the next seed, refills the match and calls StartGame. A negative restartAt_
 * or gameStart_ means that no restart or game clock is set.
 */
#include "game/PracticeSession.h"

#include <memory>

#include "data/MatchInfo.h"
#include "data/MineInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/AppEvents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "engine/ui/UIStyle.h"
#include "game/GamePlayManager.h"
#include "game/GameTools.h"
#include "net/APIManager.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

PracticeSession::PracticeSession(Settings settings) : settings_(settings) {
  // Tests whether a seed was given, not its value, so an explicit seed of 0 is used as it is.
  seed_ = settings.seed ? *settings.seed : GameTools::GetRandomSeed();
  wallStart_ = std::chrono::steady_clock::now();
  // Nothing restarts from inside the code that emits the event. Two end events before the next
  // PostUpdate count as one game, and the later one supplies the result card.
  subscription_ = AppEvents::Subscribe([this](const nlohmann::ordered_json& e) {
    if (e.value("event", "") == "game_end") {
      endPending_ = true;
      lastEnd_ = e;
    }
  });
}

// The handler captures `this`, so it must not outlive the session.
PracticeSession::~PracticeSession() { AppEvents::Unsubscribe(subscription_); }

std::shared_ptr<PracticeSession> PracticeSession::Install(Engine& engine, Settings settings) {
  auto s = std::make_shared<PracticeSession>(settings);
  engine.AddSystem(s);
  return s;
}

void PracticeSession::PrepareClient(Engine& engine, int seed) {
  if (!APIManager::Instance || !APIManager::Instance->IsAlive()) {
    GameObject* obj = engine.Scenes().PersistentScene().CreateObject("APIManager");
    obj->AddComponent<APIManager>([](APIManager& m) { m._IsPersistent = true; });
    engine.Step(0);
  }
  FillPracticeMatch(seed);
}

bool PracticeSession::FillPracticeMatch(int seed) {
  APIManager* api = APIManager::Instance;
  if (!api) return false;
  auto match = std::make_shared<MatchInfo>();
  match->mine = std::make_shared<MineInfo>();
  match->mine->seed = seed;
  match->mine->game_id = 0;  // no server game: nothing is reported
  api->playerData.SetMatchInfoData(match);
  return true;
}

void PracticeSession::PostUpdate(Scene& scene) {
  // PostUpdate can be called for scenes other than the active one; those calls must not advance
  // the session.
  if (finished_ || !Engine::Exists() || &scene != Engine::Get().Scenes().ActiveScene()) return;
  APIManager* api = APIManager::Instance;
  // The first game: a practice match unless a real one is there (the client clears its records
  // when it starts, so this runs once it has).
  if (api && !api->playerData.matchInfoData && played_ == 0) {
    FillPracticeMatch(seed_);
    GameLog::Log(">>>>> practice game, seed " + std::to_string(seed_));
  }
  GamePlayManager* m = GamePlayManager::instance.get();
  if (m && gameStart_ < 0) gameStart_ = Time::time();
  if (endPending_) {
    endPending_ = false;
    ++played_;
    // Uses the game clock, while the summary's wall_seconds comes from the steady clock, so the
    // two differ when game time runs at another speed.
    if (gameStart_ >= 0) gameSeconds_ += Time::time() - gameStart_;
    gameStart_ = -1;
    if (settings_.games > 0 && played_ >= settings_.games) {
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
      AppEvents::Emit("summary", {{"games", played_}, {"game_seconds", gameSeconds_}, {"wall_seconds", wall}});
      finished_ = true;
      Engine::Get().Quit(0);
      return;
    }
    // With a pause of 0 the restart time is already reached, so the block below starts the next
    // game in this same call if the manager exists.
    restartAt_ = Time::time() + settings_.pauseSeconds;
    if (settings_.pauseSeconds > 0) ShowResultCard(scene);
  }
  // Without a manager the restart stays armed and is tried again on later frames.
  if (restartAt_ >= 0 && Time::time() >= restartAt_ && m) {
    restartAt_ = -1;
    if (GameObject* c = card_.get()) Destroy(c);
    ++seed_;
    FillPracticeMatch(seed_);
    // During a pause the check above has already set gameStart_ again; overwriting it here keeps
    // the pause out of gameSeconds_.
    gameStart_ = Time::time();
    m->StartGame();
  }
}

void PracticeSession::ShowResultCard(Scene& scene) {
  Canvas* canvas = scene.FindObjectOfType<Canvas>();
  if (!canvas) return;
  std::string reason = lastEnd_.value("reason", "");
  // A missing or unknown reason also reads as out of lives.
  std::string title = reason == "boss" ? "WHEELS CLEARED" : (reason == "time" ? "TIME UP" : "OUT OF LIVES");
  Image* panel = UIFactory::CreatePanel(canvas->transform(), "PracticeResult", {760, 360});
  panel->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {0, -40}, {760, 360});
  Text* t = UIFactory::CreateText(panel->transform(), "Title", title, UIStyle::kTitleLarge,
                                  reason == "boss" ? UIStyle::kGold : UIStyle::kHeart, TextAnchor::MiddleCenter, true,
                                  {720, 100});
  t->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {0, 90}, {720, 100});
  Text* score = UIFactory::CreateText(panel->transform(), "Score", std::to_string(lastEnd_.value("score", 0)), 96,
                                      UIStyle::kText, TextAnchor::MiddleCenter, true, {720, 120});
  score->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {0, -10}, {720, 120});
  Text* next = UIFactory::CreateText(panel->transform(), "Next", "Next game in a moment", UIStyle::kBody,
                                     UIStyle::kTextSecondary, TextAnchor::MiddleCenter, false, {720, 60});
  next->rectTransform()->SetAnchoredRect({0.5f, 0.5f}, {0, -110}, {720, 60});
  // Kept as a handle, which PostUpdate checks before it destroys the card.
  card_ = panel->gameObject()->handle();
}

}  // namespace bd
