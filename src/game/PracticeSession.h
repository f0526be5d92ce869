#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/EngineSystem.h"
#include "engine/core/Handle.h"

namespace bd::engine {
class Engine;
class GameObject;
}  // namespace bd::engine

namespace bd {

// Practice games in the game scene without a server match: it gives the game a match record of
// its own (a seed, no server game id), and when a game ends it starts the next one with the next
// seed, until the wanted number of games is played; then it reports a summary and ends the app.
class PracticeSession : public engine::EngineSystem {
 public:
  struct Settings {
    std::optional<int> seed;  // of the first game; later games count up from it. Random when unset.
    int games = 0;            // games to play; 0: keep playing
    float pauseSeconds = 0;   // between the end of a game and the next
  };

  explicit PracticeSession(Settings settings);
  ~PracticeSession() override;
  static std::shared_ptr<PracticeSession> Install(engine::Engine& engine, Settings settings);

  void PostUpdate(engine::Scene& scene) override;

  int gamesPlayed() const { return played_; }
  int currentSeed() const { return seed_; }
  // Simulated seconds from the start of the first game to the end of the last one ended.
  double gameSeconds() const { return gameSeconds_; }

  // Before the game scene is loaded: creates the game-server client (which owns the match
  // record) when nothing else made one, lets it start (one frame of no length: it clears its
  // records when it starts), and gives it the first practice match.
  static void PrepareClient(engine::Engine& engine, int seed);
  void PrepareClient(engine::Engine& engine) { PrepareClient(engine, seed_); }
  // Makes the player's match a practice match on `seed` (creating the game-server client's
  // record when needed). False when there is no game-server client.
  static bool FillPracticeMatch(int seed);

 private:
  // Between games with a pause: a card with the result over the game, until the next one starts.
  void ShowResultCard(engine::Scene& scene);

  Settings settings_;
  nlohmann::ordered_json lastEnd_;
  engine::Handle<engine::GameObject> card_;
  int seed_ = 0;
  int played_ = 0;
  bool endPending_ = false;
  bool finished_ = false;
  double restartAt_ = -1;
  double gameStart_ = -1;
  double gameSeconds_ = 0;
  int subscription_ = 0;
  std::chrono::steady_clock::time_point wallStart_;
};

}  // namespace bd
