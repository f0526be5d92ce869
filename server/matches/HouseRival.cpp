#include "matches/HouseRival.h"

#include "matches/MatchStore.h"
#include "util/Crypto.h"

namespace bd::server {

HouseRival HouseRival::Draw(Database& db, const ServerConfig& config, const RoomConfig& room) {
  HouseRival rival;
  rival.name = config.houseNames[Crypto::RandomBelow(static_cast<uint32_t>(config.houseNames.size()))];
  rival.headIndex = static_cast<int>(Crypto::RandomBelow(static_cast<uint32_t>(config.headCount)));
  const std::vector<int64_t> recent = MatchStore::RecentScores(db, room.id, config.recentScores);
  if (static_cast<int>(recent.size()) >= config.minRecentScores && !recent.empty()) {
    rival.score = static_cast<int>(recent[Crypto::RandomBelow(static_cast<uint32_t>(recent.size()))]);
  } else {
    const auto span = static_cast<uint32_t>(room.houseScoreMax - room.houseScoreMin + 1);
    rival.score = room.houseScoreMin + static_cast<int>(Crypto::RandomBelow(span));
  }
  return rival;
}

}  // namespace bd::server
