/*
 * Converts the location set-up record to and from JSON; a default record gives accuracy 0 and
 * distance 0, and both methods share the keys.
 */
#include "bridge/LocationParams.h"

#include "data/JsonFields.h"

namespace bd {

nlohmann::ordered_json LocationParams::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["accuracy"] = accuracy;
  j["distance"] = distance;
  return j;
}

LocationParams LocationParams::FromJson(const nlohmann::ordered_json& j) {
  LocationParams p;
  JsonFields::Read(j, "accuracy", p.accuracy);
  JsonFields::Read(j, "distance", p.distance);
  return p;
}

}  // namespace bd
