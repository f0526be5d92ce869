#pragma once
#include <cstdint>

#include <nlohmann/json.hpp>

#include "config/ServerConfig.h"
#include "db/Database.h"
#include "matches/GameRow.h"
#include "matches/MatchState.h"

namespace bd::server {

// `MatchInfo` of one player's game as the client decodes it. The rival's score stays hidden
// until the player's own result is in, so it cannot be played towards.
class MatchView {
 public:
  static nlohmann::ordered_json Build(Database& db, const ServerConfig& config, const MatchState& state,
                                     const GameRow& game, int64_t now);
  static int ReportedStatus(const GameRow& game, const ServerConfig& config, int64_t now);
};

}  // namespace bd::server
