#pragma once
// Honest games for a seed, played in this process the way a player's client plays them: the
// input log it records and what the server's replay makes of it.
#include "engine/core/Input.h"
#include "game/GameReplay.h"
#include "game/GameWorld.h"
#include "game/InputLog.h"
#include "util/SeededRandom.h"

namespace bd::test {

struct PlayedGame {
  InputLog log;
  std::string text;
  GameReplayResult replay;
  std::string reason;  // as the live game ended
  int score = 0;       // as the live game scored
};

// Throws whenever a knife is ready and at least `every` steps passed since the last throw;
// `every` 0 throws nothing, so the countdown ends the game with no landing.
inline PlayedGame PlayGame(int seed, int every, bool replay = true) {
  PlayedGame g;
  {
    GameWorld w(seed);
    int last = -1000000;
    for (int i = 0; i < InputLog::kMaxSteps; ++i) {
      GamePlayManager* m = w.manager();
      if (m && m->gameEnded()) break;
      Knife* k = w.knife();
      bool tap = every > 0 && m && k && !k->isFire && m->gameStep() + 1 - last >= every;
      if (tap) engine::Input::Feed(engine::InputEvent(engine::InputEvent::Type::PointerDown, {270, 800}));
      w.Step();
      if (tap) {
        engine::Input::Feed(engine::InputEvent(engine::InputEvent::Type::PointerUp, {270, 800}));
        if (!m->inputLog().throws.empty()) last = m->inputLog().throws.back();
      }
    }
    if (GamePlayManager* m = w.manager()) {
      g.log = m->inputLog();
      g.reason = m->endReason();
      g.score = m->knife_score + m->time_score + m->lives_score + m->combo_score;
    }
  }
  g.text = EncodeInputLog(g.log);
  if (replay) g.replay = ReplayGame(seed, g.log);
  return g;
}

// The four score parts a game came to: knife, time, lives, combo.
inline void ReadScoreParts(const GamePlayManager& m, int parts[4]) {
  parts[0] = m.knife_score;
  parts[1] = m.time_score;
  parts[2] = m.lives_score;
  parts[3] = m.combo_score;
}

// The wire forms a client sends: "score_params" of four parts, "game_params" of the seed's wheel.
inline std::string ScoreParams(int64_t knife, int64_t time, int64_t live, int64_t combo) {
  return "{\"knifeScore\":" + std::to_string(knife) + ",\"timeScore\":" + std::to_string(time) +
         ",\"liveScore\":" + std::to_string(live) + ",\"comboScore\":" + std::to_string(combo) + "}";
}
inline std::string ScoreParams(const GameReplayResult& r) {
  return ScoreParams(r.knife_score, r.time_score, r.lives_score, r.combo_score);
}
inline std::string WheelParams(int seed) {
  // The first stage's list lengths (`wheel_programs`, `wheel_layouts` of the shipped config).
  constexpr int kPrograms = 5, kLayouts = 6;
  return "{\"levelHardConfig\":" + std::to_string(SeededDraw(0, kPrograms, seed)) +
         ",\"levelKnifeConfig\":" + std::to_string(SeededDraw(0, kLayouts, seed)) + "}";
}

}  // namespace bd::test
