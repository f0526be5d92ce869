/*
 * Converts one table entry between JSON and memory. Reading and writing spell out the same five
 * keys separately, so a new or renamed column must change in both functions to survive a round
 * trip.
 */
#include "ui/LocalizationLanguageItem.h"

#include "data/JsonFields.h"

namespace bd {

LanguageItem LanguageItem::FromJson(const nlohmann::ordered_json& j) {
  LanguageItem item;
  JsonFields::Read(j, "id", item.id);
  JsonFields::Read(j, "America", item.America);
  JsonFields::Read(j, "England", item.England);
  JsonFields::Read(j, "Brp", item.Brp);
  JsonFields::Read(j, "Ger", item.Ger);
  return item;
}

nlohmann::ordered_json LanguageItem::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = id;
  j["America"] = America;
  j["England"] = England;
  j["Brp"] = Brp;
  j["Ger"] = Ger;
  return j;
}

}  // namespace bd
