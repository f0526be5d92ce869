/*
 * Converts a deposit amount to and from a JSON object; missing or mistyped members stay 0, and a
 * fractional amount is rounded to a whole number.
 */
#include "data/ChargeItem.h"

#include "data/JsonFields.h"

namespace bd {

ChargeItem ChargeItem::FromJson(const nlohmann::ordered_json& j) {
  ChargeItem r;
  JsonFields::Read(j, "id", r.id);
  JsonFields::Read(j, "type", r.type);
  JsonFields::Read(j, "amount", r.amount);
  return r;
}

nlohmann::ordered_json ChargeItem::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = id;
  j["type"] = type;
  j["amount"] = amount;
  return j;
}

}  // namespace bd
