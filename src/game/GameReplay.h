#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "game/InputLog.h"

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

// Plays the game of `seed` with the throws of `log`, headless and without drawing, with this
// build's game code and designer data, and reports its result. Runs its own engine, game scene
// and scratch preference store in this process: no engine may be running here (the engine's
// state is process-wide, which is why the server runs replays in worker processes). What only
// the eye sees is left out (see HeadlessGame).
GameReplayResult ReplayGame(int seed, const InputLog& log, const GameDesign& design);
// The same with the designer data read from the assets for this one replay.
GameReplayResult ReplayGame(int seed, const InputLog& log);

}  // namespace bd
