/*
 * Converts the local room list between JSON and its struct, under the single key "roomCfgs" in
 * both directions.
 */
#include "data/ArenaRoomCfgs.h"

#include "data/JsonFields.h"

namespace bd {

ArenaRoomCfgs ArenaRoomCfgs::FromJson(const nlohmann::ordered_json& j) {
  ArenaRoomCfgs r;
  JsonFields::Read(j, "roomCfgs", r.roomCfgs);
  return r;
}

nlohmann::ordered_json ArenaRoomCfgs::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["roomCfgs"] = JsonFields::WriteList(roomCfgs);
  return j;
}

}  // namespace bd
