/*
 * Maps the player's side of a match to and from JSON, keeping an absent rating distinct from a
 * rating of 0.
 */
#include "data/MineInfo.h"

#include "data/JsonFields.h"

namespace bd {

namespace {
// A whole number of points, when the member is there as a number.
void ReadPoints(const nlohmann::ordered_json& j, const char* key, std::optional<int>& out) {
  // The contains test must come before j[key], because indexing a const JSON object with a missing
  // key is undefined behavior.
  if (!j.is_object() || !j.contains(key) || !j[key].is_number()) return;
  int v = 0;
  JsonFields::Read(j, key, v);
  out = v;
}
}  // namespace

MineInfo MineInfo::FromJson(const nlohmann::ordered_json& j) {
  MineInfo r;
  JsonFields::Read(j, "status", r.status);
  JsonFields::Read(j, "score", r.score);
  JsonFields::Read(j, "game_id", r.game_id);
  JsonFields::Read(j, "seed", r.seed);
  ReadPoints(j, "rating", r.rating);
  ReadPoints(j, "rating_deviation", r.rating_deviation);
  return r;
}

nlohmann::ordered_json MineInfo::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["status"] = status;
  j["score"] = score;
  j["game_id"] = game_id;
  j["seed"] = seed;
  // An unset rating is left out entirely, not written as null; a rating of 0 is still written.
  if (rating) j["rating"] = *rating;
  if (rating_deviation) j["rating_deviation"] = *rating_deviation;
  return j;
}

}  // namespace bd
