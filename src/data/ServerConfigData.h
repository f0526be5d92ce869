#pragma once
#include <memory>

#include <nlohmann/json.hpp>

#include "data/APIConfigData.h"
#include "data/RoomItem.h"

namespace bd {

// The server configuration of the last "configs" reply.
class ServerConfigData {
 public:
  nlohmann::ordered_json config;          // raw data of the reply
  std::shared_ptr<APIConfigData> configData;  // null until a reply arrived

  const std::shared_ptr<APIConfigData>& ConfigData() const { return configData; }

  void Init(const nlohmann::ordered_json& data);
  // The first room with that id; null before any configuration or when none has it.
  std::shared_ptr<RoomItem> GetRoomItem(int id) const;
  bool IsValidForMoney() const { return true; }
};

}  // namespace bd
