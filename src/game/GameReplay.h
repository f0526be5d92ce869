#pragma once
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/InputLog.h"

namespace bd::engine {
class PreferenceStore;
}

namespace bd {

// What a game played from a seed and an input log comes to.
struct GameReplayResult {
  bool ok = false;    // false: no real game can produce this log (see error)
  std::string error;
  int knife_score = 0;
  int time_score = 0;
  int lives_score = 0;
  int combo_score = 0;
  std::string reason;  // "boss", "lives" or "time"
  int endStep = 0;
  int stage = 0;

  int score() const { return knife_score + time_score + lives_score + combo_score; }
  nlohmann::ordered_json ToJson() const;
  static GameReplayResult FromJson(const nlohmann::json& j);
};

class GameDesign;
class GamePlayManager;

// Plays games from their seeds and input logs, headless and without drawing, with this build's
// game code and designer data, and reports their results. Each replay runs its own engine and
// game scene in this process: no engine may be running here (the engine's state is
// process-wide, which is why the server runs replays in worker processes). What only the eye
// sees is left out (see HeadlessGame). The designer data is read once, when it is made, and
// every game starts on the same empty scratch preference store.
class GameReplayer {
 public:
  GameReplayer();
  ~GameReplayer();
  GameReplayer(const GameReplayer&) = delete;
  GameReplayer& operator=(const GameReplayer&) = delete;

  // Called after every step of a replay (tests and tools compare a replay's steps with the
  // live game's).
  using StepWatch = std::function<void(const GamePlayManager&)>;
  GameReplayResult Replay(int seed, const InputLog& log, const StepWatch& watch = {});

 private:
  std::unique_ptr<GameDesign> design_;
  std::unique_ptr<engine::PreferenceStore> scratch_;
};

// One replay with a replayer of its own.
GameReplayResult ReplayGame(int seed, const InputLog& log);

}  // namespace bd
