/*
 * Converts the four score components to and from a JSON object. They travel separately, with no
 * total computed here, and one that is missing or not numeric stays 0.
 */
#include "data/GameScore.h"

#include "data/JsonFields.h"

namespace bd {

GameScore GameScore::FromJson(const nlohmann::ordered_json& j) {
  GameScore r;
  JsonFields::Read(j, "knifeScore", r.knifeScore);
  JsonFields::Read(j, "timeScore", r.timeScore);
  JsonFields::Read(j, "liveScore", r.liveScore);
  JsonFields::Read(j, "comboScore", r.comboScore);
  return r;
}

nlohmann::ordered_json GameScore::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["knifeScore"] = knifeScore;
  j["timeScore"] = timeScore;
  j["liveScore"] = liveScore;
  j["comboScore"] = comboScore;
  return j;
}

}  // namespace bd
