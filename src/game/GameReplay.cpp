/*
 * Replays a whole game from a seed and an input log in a headless engine and turns the outcome
 * into a result that travels as JSON. A GameReplayer loads the designer data and the scratch store
 * once and lends both to the headless game that each replay builds. The controller gets the log
 * first, then the game is stepped until it ends, a playback error appears or the step bound is
 * hit. Scores are copied before the run is judged, so a log refused at that point still shows how
 * far it got.
 */
#include "game/GameReplay.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/platform/PreferenceStore.h"
#include "game/GameData.h"
#include "game/GamePlayManager.h"
#include "game/HeadlessGame.h"
#include "scenes/GameDesign.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

nlohmann::ordered_json GameReplayResult::ToJson() const {
  nlohmann::ordered_json j;
  j["ok"] = ok;
  if (!ok) j["error"] = error;
  j["score"] = score();
  j["knife_score"] = knife_score;
  j["time_score"] = time_score;
  j["lives_score"] = lives_score;
  j["combo_score"] = combo_score;
  j["reason"] = reason;
  j["end_step"] = endStep;
  j["stage"] = stage;
  return j;
}

// Absent keys fall back to the defaults, so an empty object reads as a failed replay; a key of the
// wrong type throws. The total is not read back, because score() sums the parts.
GameReplayResult GameReplayResult::FromJson(const nlohmann::json& j) {
  GameReplayResult r;
  r.ok = j.value("ok", false);
  r.error = j.value("error", "");
  r.knife_score = j.value("knife_score", 0);
  r.time_score = j.value("time_score", 0);
  r.lives_score = j.value("lives_score", 0);
  r.combo_score = j.value("combo_score", 0);
  r.reason = j.value("reason", "");
  r.endStep = j.value("end_step", 0);
  r.stage = j.value("stage", 0);
  return r;
}

GameReplayer::GameReplayer() {
  std::vector<std::string> errors;
  design_ = std::make_unique<GameDesign>(GameDesign::Load(errors));
  for (const std::string& e : errors) GameLog::Error(">>>>> game design: " + e);
  scratch_ = std::make_unique<PreferenceStore>(":memory:");
}

GameReplayer::~GameReplayer() = default;

GameReplayResult ReplayGame(int seed, const InputLog& log) { return GameReplayer().Replay(seed, log); }

GameReplayResult GameReplayer::Replay(int seed, const InputLog& log, const StepWatch& watch) {
  GameReplayResult r;
  if (Engine::Exists()) {
    r.error = "an engine is already running in this process";
    return r;
  }
  HeadlessGame::Settings settings;
  settings.design = design_.get();
  settings.presentation = false;
  settings.store = scratch_.get();
  HeadlessGame game(seed, settings);
  GamePlayManager* m = game.manager();
  if (!m) {
    r.error = "the game scene has no game controller";
    return r;
  }
  // Must precede the first step: the log is taken up by the next game to begin.
  m->PlayBack(log);
  // The countdown ends every game, so this bound is only reached by a broken build.
  for (int frame = 0; frame <= InputLog::kMaxSteps + 60 && !m->gameEnded(); ++frame) {
    game.Step();
    // Runs before the error check, so the watcher also sees the step at which playback failed.
    if (watch) watch(*m);
    if (!m->playbackError().empty()) break;
  }
  r.knife_score = m->knife_score;
  r.time_score = m->time_score;
  r.lives_score = m->lives_score;
  r.combo_score = m->combo_score;
  r.reason = m->endReason();
  r.endStep = m->gameStep();
  r.stage = GameData::Stage();
  // The replay's own log counts the throws really made. With 9 throws given and 7 made, 2 are left
  // and log.throws[7] is the next one.
  const size_t used = m->inputLog().throws.size();
  if (!m->playbackError().empty()) {
    r.error = m->playbackError();
  } else if (!m->gameEnded()) {
    r.error = "the game did not end";
  } else if (used < log.throws.size()) {
    r.error = "more throws than knives: the game ended at step " + std::to_string(r.endStep) + " with " +
              std::to_string(log.throws.size() - used) + " throws left, the next at step " +
              std::to_string(log.throws[used]);
  } else {
    r.ok = true;
  }
  return r;
}

}  // namespace bd
