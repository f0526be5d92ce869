/*
 * Builds a room in the local asset form, either from a server room or from JSON, and writes it
 * back as JSON. Both ways in reduce the currency type to money or chips.
 */
#include "data/ArenaRoomItem.h"

#include <stdexcept>

#include "data/JsonFields.h"

namespace bd {

ArenaRoomItem::ArenaRoomItem(const RoomItem& room) {
  // Guards the reward_amount[0] read below, which would be undefined on an empty list.
  if (room.reward_amount.empty()) throw std::invalid_argument("room " + std::to_string(room.id) + " has no reward");
  ID = room.id;
  title = room.title;
  currency = room.fee_currency;
  // Only the exact text "money" selects money; other text, even an empty one, counts as chips.
  type = room.fee_currency == "money" ? CurrencyType::money : CurrencyType::chips;
  fee = room.fee_amount;
  reward = static_cast<float>(room.reward_amount[0]);
  player_count = room.player_count;
  // A room without info gets no waiting time and may be left.
  waitingTime = room.info ? room.info->waitingTime : 0;
  cannotExit = room.info && room.info->cannotExit == 1;
}

ArenaRoomItem ArenaRoomItem::FromJson(const nlohmann::ordered_json& j) {
  ArenaRoomItem r;
  JsonFields::Read(j, "ID", r.ID);
  JsonFields::Read(j, "title", r.title);
  JsonFields::Read(j, "currency", r.currency);
  int type = static_cast<int>(r.type);
  JsonFields::Read(j, "type", type);
  // The number is compared, not cast, so an unexpected value becomes chips.
  r.type = type == static_cast<int>(CurrencyType::money) ? CurrencyType::money : CurrencyType::chips;
  JsonFields::Read(j, "fee", r.fee);
  JsonFields::Read(j, "reward", r.reward);
  JsonFields::Read(j, "player_count", r.player_count);
  JsonFields::Read(j, "waitingTime", r.waitingTime);
  JsonFields::Read(j, "cannotExit", r.cannotExit);
  return r;
}

nlohmann::ordered_json ArenaRoomItem::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["ID"] = ID;
  j["title"] = title;
  j["currency"] = currency;
  j["type"] = static_cast<int>(type);
  j["fee"] = fee;
  j["reward"] = reward;
  j["player_count"] = player_count;
  j["waitingTime"] = waitingTime;
  j["cannotExit"] = cannotExit;
  return j;
}

}  // namespace bd
