/*
 * Converts the localization table between JSON and memory, holding its entries in one list under
 * the root key "Language".
 */
#include "ui/LocalizationLanguageCfg.h"

#include "data/JsonFields.h"

namespace bd {

LanguageCfg LanguageCfg::FromJson(const nlohmann::ordered_json& j) {
  LanguageCfg cfg;
  JsonFields::Read(j, "Language", cfg.Language);
  return cfg;
}

nlohmann::ordered_json LanguageCfg::ToJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["Language"] = JsonFields::WriteList(Language);
  return j;
}

}  // namespace bd
