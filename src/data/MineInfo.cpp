#include "data/MineInfo.h"

#include "data/JsonFields.h"

namespace bd {

MineInfo MineInfo::FromJson(const nlohmann::ordered_json& j) {
  MineInfo r;
  JsonFields::Read(j, "status", r.status);
  JsonFields::Read(j, "score", r.score);
  JsonFields::Read(j, "game_id", r.game_id);
  JsonFields::Read(j, "seed", r.seed);
  return r;
}

nlohmann::ordered_json MineInfo::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["status"] = status;
  j["score"] = score;
  j["game_id"] = game_id;
  j["seed"] = seed;
  return j;
}

}  // namespace bd
