/*
 * Converts the rival's side to and from JSON; missing numbers stay 0 and a missing name stays
 * empty. A numeric name is kept as text, so 42 becomes "42".
 */
#include "data/RivalInfo.h"

#include "data/JsonFields.h"

namespace bd {

RivalInfo RivalInfo::FromJson(const nlohmann::ordered_json& j) {
  RivalInfo r;
  JsonFields::Read(j, "status", r.status);
  JsonFields::Read(j, "score", r.score);
  JsonFields::Read(j, "name", r.name);
  JsonFields::Read(j, "head_index", r.head_index);
  return r;
}

nlohmann::ordered_json RivalInfo::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["status"] = status;
  j["score"] = score;
  j["name"] = name;
  j["head_index"] = head_index;
  return j;
}

}  // namespace bd
