#include "data/ServerConfigData.h"

#include "util/GameTool.h"

namespace bd {

void ServerConfigData::Init(const nlohmann::ordered_json& data) {
  config = data;
  configData = GameTool::JsonDataToObject<APIConfigData>(data);
}

std::shared_ptr<RoomItem> ServerConfigData::GetRoomItem(int id) const {
  if (!configData) return nullptr;
  // Aliasing pointer: the caller sees the configuration's own room and keeps it alive.
  for (auto& room : configData->room)
    if (room.id == id) return std::shared_ptr<RoomItem>(configData, &room);
  return nullptr;
}

}  // namespace bd
