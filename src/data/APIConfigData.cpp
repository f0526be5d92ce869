/*
 * Converts the configuration reply between JSON and its struct, using the same three keys both
 * ways.
 */
#include "data/APIConfigData.h"

#include "data/JsonFields.h"

namespace bd {

APIConfigData APIConfigData::FromJson(const nlohmann::ordered_json& j) {
  APIConfigData r;
  JsonFields::Read(j, "charge", r.charge);
  JsonFields::Read(j, "not_available_states", r.not_available_states);
  JsonFields::Read(j, "room", r.room);
  return r;
}

nlohmann::ordered_json APIConfigData::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // Lists of structs go through WriteList; the plain strings below convert directly.
  j["charge"] = JsonFields::WriteList(charge);
  j["not_available_states"] = not_available_states;
  j["room"] = JsonFields::WriteList(room);
  return j;
}

}  // namespace bd
