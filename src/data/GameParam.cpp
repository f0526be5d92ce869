/*
 * Converts the two wheel choices to and from a JSON object; both keys are written even at 0, and a
 * choice missing on reading stays 0.
 */
#include "data/GameParam.h"

#include "data/JsonFields.h"

namespace bd {

GameParam GameParam::FromJson(const nlohmann::ordered_json& j) {
  GameParam r;
  JsonFields::Read(j, "levelHardConfig", r.levelHardConfig);
  JsonFields::Read(j, "levelKnifeConfig", r.levelKnifeConfig);
  return r;
}

nlohmann::ordered_json GameParam::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["levelHardConfig"] = levelHardConfig;
  j["levelKnifeConfig"] = levelKnifeConfig;
  return j;
}

}  // namespace bd
