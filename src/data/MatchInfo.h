#pragma once
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "data/MineInfo.h"
#include "data/RivalInfo.h"
#include "data/RoomItem.h"

namespace bd {

// One match: the data of the match-result, game-end and game-info replies, the "info" of a
// match begin and each element of the game history. Nested records are null when the reply
// lacks them.
struct MatchInfo {
  std::shared_ptr<MineInfo> mine;
  std::shared_ptr<RivalInfo> rival;
  int64_t matched = 0;  // server clock, seconds
  int win = 0;          // 1 won; 0 and -1 lost
  std::shared_ptr<RoomItem> room_params;

  static MatchInfo FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
