#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/RoomConfig.h"
#include "config/ServerConfig.h"
#include "db/Database.h"
#include "matches/MatchStore.h"

namespace bd::server {

// The rival the house puts in when nobody joins: a name and head from the config and a score
// drawn from the room's recent replayed scores of players near the rating of the player it faces
// (of all players while too few are near; the room's range while there are too few at all). A
// player rated below the config's floor counts at the floor.
class HouseRival {
 public:
  std::string name;
  int headIndex = 0;
  int score = 0;

  static HouseRival Draw(Database& db, const ServerConfig& config, const RoomConfig& room,
                         std::optional<int64_t> facing = std::nullopt);
  // The same, with the scores and the rating read through `sample` as it is (a reading
  // connection, for a draw made before the operation's transaction).
  static HouseRival DrawFrom(Database& sample, const ServerConfig& config, const RoomConfig& room,
                             std::optional<int64_t> facing = std::nullopt);
  // The same, from `recent` (the room's latest scores as RecentRatedScores gives them, at least
  // WindowSize long where the room has that many), facing a player rated `facingRating`
  // (thousandths) or anyone.
  static HouseRival DrawAmong(const std::vector<MatchStore::RatedScore>& recent, const ServerConfig& config,
                              const RoomConfig& room, std::optional<int64_t> facingRating);
  // How many of the room's latest scores a draw facing a player looks through.
  static int WindowSize(const ServerConfig& config) { return config.recentScores * MatchStore::kNearLookBack; }
};

}  // namespace bd::server
