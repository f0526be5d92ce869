/*
 * Converts a room's configured amounts to integer server units and writes its client record.
 */
#include "config/RoomConfig.h"

#include <cmath>

namespace bd::server {

int64_t RoomConfig::FeeUnits() const {
  // Rounding matters: 0.29 * 100.0 is slightly below 29 in binary, and truncation would give 28
  // cents.
  return FeeInMoney() ? static_cast<int64_t>(std::llround(feeAmount * 100.0))
                      : static_cast<int64_t>(std::llround(feeAmount));
}

int64_t RoomConfig::RewardUnits() const {
  const int64_t first = rewardAmount.empty() ? 0 : rewardAmount.front();
  // Widened to 64 bits before multiplying, so large rewards do not overflow int.
  return RewardInMoney() ? first * 100 : first;
}

nlohmann::ordered_json RoomConfig::ToClientJson() const {
  nlohmann::ordered_json j;
  j["id"] = id;
  j["title"] = title;
  j["type"] = type;
  j["fee_currency"] = feeCurrency;
  j["fee_amount"] = feeAmount;
  j["reward_currency"] = rewardCurrency;
  j["reward_amount"] = rewardAmount;
  j["player_count"] = playerCount;
  j["info"] = {{"cannotExit", cannotExit}, {"waitingTime", waitingTime}};
  return j;
}

}  // namespace bd::server
