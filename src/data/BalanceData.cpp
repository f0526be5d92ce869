/*
 * Converts the two balances, money and chips, between JSON and their struct, with the same keys
 * both ways.
 */
#include "data/BalanceData.h"

#include "data/JsonFields.h"

namespace bd {

BalanceData BalanceData::FromJson(const nlohmann::ordered_json& j) {
  BalanceData r;
  JsonFields::Read(j, "money", r.money);
  JsonFields::Read(j, "chips", r.chips);
  return r;
}

nlohmann::ordered_json BalanceData::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["money"] = money;
  j["chips"] = chips;
  return j;
}

}  // namespace bd
