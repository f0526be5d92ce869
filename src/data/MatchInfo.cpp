/*
 * Maps a match to and from JSON, delegating to three nested records. A nested member that is not
 * an object reads as null, and a null record is written as an explicit null, so all five keys are
 * present.
 */
#include "data/MatchInfo.h"

#include "data/JsonFields.h"

namespace bd {

MatchInfo MatchInfo::FromJson(const nlohmann::ordered_json& j) {
  MatchInfo r;
  JsonFields::Read(j, "mine", r.mine);
  JsonFields::Read(j, "rival", r.rival);
  JsonFields::Read(j, "matched", r.matched);
  JsonFields::Read(j, "win", r.win);
  JsonFields::Read(j, "room_params", r.room_params);
  return r;
}

nlohmann::ordered_json MatchInfo::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["mine"] = JsonFields::Write(mine);
  j["rival"] = JsonFields::Write(rival);
  j["matched"] = matched;
  j["win"] = win;
  j["room_params"] = JsonFields::Write(room_params);
  return j;
}

}  // namespace bd
