/*
 * Converts room options to and from JSON. Both are integers, so cannotExit accepts 1, while a JSON
 * true is ignored and leaves it 0.
 */
#include "data/RoomCustomInfo.h"

#include "data/JsonFields.h"

namespace bd {

RoomCustomInfo RoomCustomInfo::FromJson(const nlohmann::ordered_json& j) {
  RoomCustomInfo r;
  JsonFields::Read(j, "cannotExit", r.cannotExit);
  JsonFields::Read(j, "waitingTime", r.waitingTime);
  return r;
}

nlohmann::ordered_json RoomCustomInfo::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["cannotExit"] = cannotExit;
  j["waitingTime"] = waitingTime;
  return j;
}

}  // namespace bd
