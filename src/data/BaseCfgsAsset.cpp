/*
 * Maps the base configuration list to and from JSON; a missing or non-array "baseCfgs" leaves the
 * list empty.
 */
#include "data/BaseCfgsAsset.h"

#include "data/JsonFields.h"

namespace bd {

BaseCfgsAsset BaseCfgsAsset::FromJson(const nlohmann::ordered_json& j) {
  BaseCfgsAsset r;
  JsonFields::Read(j, "baseCfgs", r.baseCfgs);
  return r;
}

nlohmann::ordered_json BaseCfgsAsset::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["baseCfgs"] = JsonFields::WriteList(baseCfgs);
  return j;
}

}  // namespace bd
