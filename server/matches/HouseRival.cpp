#include "matches/HouseRival.h"

#include <algorithm>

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
  std::optional<int64_t> rating;
  if (facing) rating = RatingStore::Thousandths(sample, *facing);
  const int size = facing ? WindowSize(config) : config.recentScores;
  return DrawAmong(MatchStore::RecentRatedScores(sample, room.id, size), config, room, rating);
}

HouseRival HouseRival::DrawAmong(const std::vector<MatchStore::RatedScore>& recent, const ServerConfig& config,
                                 const RoomConfig& room, std::optional<int64_t> facingRating) {
  HouseRival rival;
  rival.name = config.houseNames[Crypto::RandomBelow(static_cast<uint32_t>(config.houseNames.size()))];
  rival.headIndex = static_cast<int>(Crypto::RandomBelow(static_cast<uint32_t>(config.headCount)));
  const size_t wanted = static_cast<size_t>(std::max(config.recentScores, 0));
  std::vector<int64_t> pool;
  if (facingRating) {
    const int64_t rating = std::max(*facingRating, static_cast<int64_t>(config.houseRatingFloor) * 1000);
    const int64_t band = static_cast<int64_t>(config.ratingBand) * 1000;
    const size_t looked = std::min(recent.size(), static_cast<size_t>(WindowSize(config)));
    for (size_t i = 0; i < looked && pool.size() < wanted; ++i) {
      // An unrated player counts at the starting rating.
      const int64_t theirs = recent[i].rating.value_or(RatingStore::StartingThousandths());
      if (std::abs(theirs - rating) <= band) pool.push_back(recent[i].score);
    }
  }
  if (static_cast<int>(pool.size()) < config.minRecentScores) {
    pool.clear();
    for (size_t i = 0; i < recent.size() && i < wanted; ++i) pool.push_back(recent[i].score);
  }
  if (static_cast<int>(pool.size()) >= config.minRecentScores && !pool.empty()) {
    rival.score = static_cast<int>(pool[Crypto::RandomBelow(static_cast<uint32_t>(pool.size()))]);
  } else {
    const auto span = static_cast<uint32_t>(room.houseScoreMax - room.houseScoreMin + 1);
    rival.score = room.houseScoreMin + static_cast<int>(Crypto::RandomBelow(span));
  }
  return rival;
}

}  // namespace bd::server
