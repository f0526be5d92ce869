#pragma once
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "engine/ui/EventSystem.h"
#include "game/Circle.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "game/Knife.h"
#include "game/KnifeBot.h"
#include "game/PracticeSession.h"
#include "net/APIManager.h"
#include "scenes/GameScene.h"
#include "support/FreshDir.h"

namespace bd::test {

// A private preference store and secure storage in a temporary folder.
class TempStores {
 public:
  TempStores() {
    dir_ = FreshDir("bd_game_");
    prefs_ = std::make_unique<engine::PreferenceStore>((dir_ / "prefs.db").string());
    secure_ = std::make_unique<engine::SecureStorage>((dir_ / "prefs.db").string(), (dir_ / "secure.key").string());
    engine::PreferenceStore::SetCurrent(prefs_.get());
    engine::SecureStorage::SetCurrent(secure_.get());
  }
  ~TempStores() {
    engine::SecureStorage::SetCurrent(nullptr);
    engine::PreferenceStore::SetCurrent(nullptr);
    secure_.reset();
    prefs_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<engine::PreferenceStore> prefs_;
  std::unique_ptr<engine::SecureStorage> secure_;
};

// The engine with physics and UI events, the game-server client with a practice match, and the
// real game scene built from the designer data.
class GameWorld {
 public:
  static constexpr float kDt = 1.0f / 60.0f;

  explicit GameWorld(int seed = 1, bool loadScene = true) {
    GameData::ResetState();
    engine::Input::Reset();
    engine::InstallPhysics(engine_);
    engine_.AddSystem(std::make_shared<engine::EventSystem>());
    PracticeSession::PrepareClient(engine_, seed);
    engine_.Scenes().Register(GameScene::kName, [](engine::Scene& s) { GameScene::Build(s); });
    if (loadScene) engine_.Scenes().LoadScene(GameScene::kName);
  }

  engine::Engine& engine() { return engine_; }
  engine::Scene& scene() { return *engine_.Scenes().ActiveScene(); }
  GamePlayManager* manager() { return GamePlayManager::instance.get(); }
  Circle* wheel() { return manager() ? manager()->currentCircle.get() : nullptr; }
  Knife* knife() { return manager() ? manager()->currentKnife.get() : nullptr; }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine_.Step(kDt);
  }
  // Steps until `done` holds; false when it never did within `maxSeconds` of game time.
  bool RunUntil(const std::function<bool()>& done, float maxSeconds = 30) {
    int frames = static_cast<int>(maxSeconds / kDt);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      engine_.Step(kDt);
    }
    return done();
  }
  // A tap of the primary pointer in the play area, seen by the next frame.
  void Tap(engine::Vec2 at = {270, 800}) {
    engine::Input::Feed(engine::InputEvent(engine::InputEvent::Type::PointerDown, at));
    Step();
    engine::Input::Feed(engine::InputEvent(engine::InputEvent::Type::PointerUp, at));
  }
  // Waits for a knife ready at the spawn point (slid in) on a wheel that has settled.
  // The wheel has popped in to its full size (its scale held for a frame).
  bool WaitForKnife(float maxSeconds = 10) {
    float lastScale = -1;
    return RunUntil(
        [this, &lastScale] {
          Knife* k = knife();
          Circle* w = wheel();
          float scale = w ? w->transform()->localScale().x : -1;
          bool settled = scale == lastScale && scale > 0.5f;
          lastScale = scale;
          return k && !k->isFire && w && w->IsStarted() && !w->IsReleasing() && settled &&
                 std::abs(k->transform()->localPosition().y) < 1e-3f;
        },
        maxSeconds);
  }
  void StopRotation() {
    if (Circle* w = wheel()) w->StopCircleRote();
  }
  // Turns the wheel so that a knife thrown now lands at wheel angle `angle` (the wheel stands).
  void AimAt(int angle) {
    StopRotation();
    wheel()->transform()->SetLocalRotation(static_cast<float>(angle) - 90.0f);
  }
  // Throws the waiting knife and steps until it has landed, bounced or been lost.
  bool ThrowAndSettle(float maxSeconds = 3) {
    Knife* k = knife();
    if (!k) return false;
    engine::Handle<Knife> h = k->handle<Knife>();
    Tap();
    return RunUntil([h] { return !h || h->isHitted || h->isBoomed; }, maxSeconds);
  }

 private:
  TempStores stores_;
  engine::Engine engine_;
};

}  // namespace bd::test
