/*
 * Turns a finished replay into the stored result of one game. Apply picks the path: a replay that
 * failed forfeits the game's row directly, while one that played goes through Judge, and the score
 * and parts from the replay, not the reported ones, are handed to MatchStore. Settlement::Refresh
 * comes after the row's update, so the match is looked at with this game's outcome in place.
 */
#include "replay/ReplayVerdict.h"

#include "matches/MatchStore.h"
#include "matches/Settlement.h"
#include "util/ServerLog.h"

namespace bd::server {

nlohmann::ordered_json ReplayVerdict::Parts(int64_t knife, int64_t time, int64_t live, int64_t combo) {
  nlohmann::ordered_json j;
  j["knifeScore"] = knife;
  j["timeScore"] = time;
  j["liveScore"] = live;
  j["comboScore"] = combo;
  return j;
}

nlohmann::ordered_json ReplayVerdict::Parts(const GameReplayResult& r) {
  return Parts(r.knife_score, r.time_score, r.lives_score, r.combo_score);
}

ReplayVerdict::Judgement ReplayVerdict::Judge(int64_t gameId, int64_t reportedScore, const std::string& reportedParams,
                                               const GameReplayResult& replay) {
  const nlohmann::ordered_json parts = Parts(replay);
  // With exceptions turned off, text that is not JSON gives a discarded value; is_object() is then
  // false and the score alone decides the mismatch.
  const nlohmann::json reported = nlohmann::json::parse(reportedParams, nullptr, false);
  Judgement verdict;
  verdict.score = replay.score();
  verdict.params = parts.dump();
  verdict.reason = replay.reason;
  verdict.mismatch = reportedScore != replay.score();
  if (!verdict.mismatch && reported.is_object()) {
    // Walks the replayed parts, so additional reported keys are ignored. contains() must come
    // first, because operator[] on a const object needs the key to exist. A reported total of 120
    // with equal parts passes, but 70+50 against a replayed 60+60 marks the game.
    for (const auto& [key, value] : parts.items())
      if (!reported.contains(key) || reported[key] != nlohmann::json(value)) verdict.mismatch = true;
  }
  if (verdict.mismatch) {
    ServerLog::Warn("game " + std::to_string(gameId) + " reported " + std::to_string(reportedScore) + " " +
                    reportedParams + ", its replay gives " + std::to_string(replay.score()) + " " + verdict.params);
  }
  return verdict;
}

bool ReplayVerdict::Apply(Database& db, const ServerConfig& config, int64_t gameId, int64_t matchId,
                          int64_t reportedScore, const std::string& reportedParams, const GameReplayResult& replay,
                          int64_t now) {
  if (!replay.ok) {
    // Only reached when a log that passed once fails on a later try (another build of the
    // game): nothing can be paid on it.
    auto q = db.Prepare(
        "UPDATE games SET forfeit = 1, status = 6, verified = 1, end_reason = ?2 WHERE id = ?1 AND verified = 0");
    q->Bind(1, gameId).Bind(2, "refused: " + replay.error).Run();
    // Read before Refresh, whose own statements could replace the change count. It is false when
    // the row was already verified.
    const bool changed = db.Changes() == 1;
    ServerLog::Warn("game " + std::to_string(gameId) + " forfeits: its log does not replay (" + replay.error + ")");
    Settlement::Refresh(db, config, matchId, now);
    return changed;
  }
  const Judgement verdict = Judge(gameId, reportedScore, reportedParams, replay);
  // A game that was not updated leaves the match untouched.
  if (!MatchStore::SetVerified(db, gameId, verdict.score, verdict.params, verdict.reason, verdict.mismatch)) return false;
  Settlement::Refresh(db, config, matchId, now);
  return true;
}

}  // namespace bd::server
