/*
 * Converts a base configuration entry to and from JSON; a member of the wrong type keeps its
 * default, 0 or empty.
 */
#include "data/BaseCfg.h"

#include "data/JsonFields.h"

namespace bd {

BaseCfg BaseCfg::FromJson(const nlohmann::ordered_json& j) {
  BaseCfg r;
  JsonFields::Read(j, "ID", r.ID);
  JsonFields::Read(j, "description", r.description);
  return r;
}

nlohmann::ordered_json BaseCfg::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // Insertion order is output order in ordered_json, so ID precedes description.
  j["ID"] = ID;
  j["description"] = description;
  return j;
}

}  // namespace bd
