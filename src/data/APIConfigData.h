/*
 * Holds the charge items, state names and rooms of one configuration reply, with conversion from
 * and to JSON.
 */
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/ChargeItem.h"
#include "data/RoomItem.h"

namespace bd {

// The data of the configuration reply.
struct APIConfigData {
  std::vector<ChargeItem> charge;
  std::vector<std::string> not_available_states;
  std::vector<RoomItem> room;

  static APIConfigData FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
