#include "matches/HouseRival.h"

#include <algorithm>

#include "matches/MatchStore.h"
#include "rating/RatingStore.h"
#include "util/Crypto.h"

namespace bd::server {

HouseRival HouseRival::Draw(Database& db, const ServerConfig& config, const RoomConfig& room,
                            std::optional<int64_t> facing) {
  // On a shared database the sample is read outside the job's transaction: it is a sample of
  // settled scores, nothing the job changes, and read inside it would tie every match begin to
  // every game end in the serializable order, a conflict and a retry for nothing.
  if (db.Shared()) {
    Database::Reader reader = db.Read();
    return DrawFrom(*reader, config, room, facing);
  }
  return DrawFrom(db, config, room, facing);
}

HouseRival HouseRival::DrawFrom(Database& sample, const ServerConfig& config, const RoomConfig& room,
                                std::optional<int64_t> facing) {
  HouseRival rival;
  rival.name = config.houseNames[Crypto::RandomBelow(static_cast<uint32_t>(config.houseNames.size()))];
  rival.headIndex = static_cast<int>(Crypto::RandomBelow(static_cast<uint32_t>(config.headCount)));
  std::vector<int64_t> recent;
  if (facing) {
    const int64_t floor = static_cast<int64_t>(config.houseRatingFloor) * 1000;
    const int64_t rating = std::max(RatingStore::Thousandths(sample, *facing), floor);
    recent = MatchStore::RecentScoresNear(sample, room.id, config.recentScores, rating, config.ratingBand);
  }
  if (static_cast<int>(recent.size()) < config.minRecentScores)
    recent = MatchStore::RecentScores(sample, room.id, config.recentScores);
  if (static_cast<int>(recent.size()) >= config.minRecentScores && !recent.empty()) {
    rival.score = static_cast<int>(recent[Crypto::RandomBelow(static_cast<uint32_t>(recent.size()))]);
  } else {
    const auto span = static_cast<uint32_t>(room.houseScoreMax - room.houseScoreMin + 1);
    rival.score = room.houseScoreMin + static_cast<int>(Crypto::RandomBelow(span));
  }
  return rival;
}

}  // namespace bd::server
