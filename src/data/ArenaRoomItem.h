#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "data/RoomItem.h"
#include "ui/CurrencyType.h"

namespace bd {

// A room in the form of the local room assets.
struct ArenaRoomItem {
  int ID = 0;
  std::string title;
  std::string currency;
  CurrencyType type = CurrencyType::chips;
  float fee = 0;
  float reward = 0;
  int player_count = 0;
  int waitingTime = 0;
  bool cannotExit = false;

  ArenaRoomItem() = default;
  // From a server room; throws std::invalid_argument for a room without reward amounts.
  explicit ArenaRoomItem(const RoomItem& room);

  static ArenaRoomItem FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
