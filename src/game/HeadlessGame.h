#pragma once
#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/platform/PreferenceStore.h"

namespace bd {

class GameDesign;
class GamePlayManager;

// The knife game of one seed, headless and without drawing, as the server's replay runs it:
// the engine with physics, a practice match on the seed, the game scene built from the designer
// data, and a scratch preference store in memory for what the game writes as it plays (held in
// memory, never written out: it dies with the game). No other engine may run in this process
// while it lives (the engine's state is process-wide); check engine::Engine::Exists() first.
// The previous preference store comes back when it goes.
class HeadlessGame {
 public:
  struct Settings {
    // The designer data to build the scene from; null: read from the assets now.
    const GameDesign* design = nullptr;
    // Off, what only the eye sees is left out: knives falling off the screen stay where they
    // are (a replay; nothing of the game reads them), and the game runs without an HTTP client
    // (it has no server to talk to).
    bool presentation = true;
    // Runs before the scene loads (a player, for instance).
    std::function<void(engine::Engine&)> addSystems;
    // A store to play on instead of a new one (it must outlive the game): emptied first and
    // held in memory, so the game starts from the same nothing either way.
    engine::PreferenceStore* store = nullptr;
  };
  explicit HeadlessGame(int seed) : HeadlessGame(seed, Settings{}) {}
  HeadlessGame(int seed, const Settings& settings);
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  engine::Engine& engine() { return *engine_; }
  // The game controller of the scene; null when the scene has none.
  GamePlayManager* manager() const;
  // One fixed game step.
  void Step();

 private:
  engine::PreferenceStore* previous_;
  std::unique_ptr<engine::PreferenceStore> own_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace bd
