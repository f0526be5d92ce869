#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/RoomCustomInfo.h"
#include "ui/CurrencyType.h"

namespace bd {

// One arena room of the server configuration; also sent back as the "room_params" text of a
// match begin.
struct RoomItem {
  int id = 0;
  std::string title;
  int type = 0;
  std::string fee_currency;  // "money" for a money room; anything else is gold
  float fee_amount = 0;
  std::string reward_currency;
  std::vector<int> reward_amount;  // entry 0 is the shown reward
  int player_count = 0;
  std::shared_ptr<RoomCustomInfo> info;

  // Money exactly when the fee currency is "money" (letter case counts); gold otherwise.
  CurrencyType GetRoomType() const { return fee_currency == "money" ? CurrencyType::money : CurrencyType::chips; }
  // The sum of every reward amount (0 for none).
  int GetTotalRewardAmount() const {
    int total = 0;
    for (int r : reward_amount) total += r;
    return total;
  }

  static RoomItem FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
