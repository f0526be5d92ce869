/*
 * Maps an arena room to and from JSON, with its options as a nested record that is null when
 * absent and written as null.
 */
#include "data/RoomItem.h"

#include "data/JsonFields.h"

namespace bd {

RoomItem RoomItem::FromJson(const nlohmann::ordered_json& j) {
  RoomItem r;
  JsonFields::Read(j, "id", r.id);
  JsonFields::Read(j, "title", r.title);
  JsonFields::Read(j, "type", r.type);
  JsonFields::Read(j, "fee_currency", r.fee_currency);
  JsonFields::Read(j, "fee_amount", r.fee_amount);
  JsonFields::Read(j, "reward_currency", r.reward_currency);
  // Entries that are not numbers are dropped, so later ones move up: ["x", 50] makes 50 entry 0,
  // the shown reward.
  JsonFields::Read(j, "reward_amount", r.reward_amount);
  JsonFields::Read(j, "player_count", r.player_count);
  JsonFields::Read(j, "info", r.info);
  return r;
}

nlohmann::ordered_json RoomItem::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = id;
  j["title"] = title;
  j["type"] = type;
  j["fee_currency"] = fee_currency;
  // Widened from float to double, so 0.6 is printed as 0.6000000238418579.
  j["fee_amount"] = fee_amount;
  j["reward_currency"] = reward_currency;
  j["reward_amount"] = reward_amount;
  j["player_count"] = player_count;
  j["info"] = JsonFields::Write(info);
  return j;
}

}  // namespace bd
