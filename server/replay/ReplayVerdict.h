#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "config/ServerConfig.h"
#include "db/Database.h"
#include "game/GameReplay.h"

namespace bd::server {

// What a finished replay does to a submitted game: the replayed parts become its score (for
// settlement, records and the house's sample), a difference from what the client reported
// marks the game, and the match is settled if it can be. A log the game cannot play forfeits.
class ReplayVerdict {
 public:
  // The four parts in the client's `score_params` form.
  static nlohmann::ordered_json Parts(const GameReplayResult& r);
  static nlohmann::ordered_json Parts(int64_t knife, int64_t time, int64_t live, int64_t combo);
  // What a replay that played makes of a reported result (a difference is logged).
  struct Judgement {
    int64_t score = 0;
    std::string params;  // the replayed parts, in `score_params` form
    std::string reason;
    bool mismatch = false;
  };
  static Judgement Judge(int64_t gameId, int64_t reportedScore, const std::string& reportedParams,
                         const GameReplayResult& replay);
  // Caller holds the database inside a transaction. False when the game was no longer waiting.
  static bool Apply(Database& db, const ServerConfig& config, int64_t gameId, int64_t matchId, int64_t reportedScore,
                    const std::string& reportedParams, const GameReplayResult& replay, int64_t now);
};

}  // namespace bd::server
