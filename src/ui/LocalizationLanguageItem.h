#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// One entry of the localization table: the key and its text per language column. Only the
// `America` column is shown; the others are carried along.
struct LanguageItem {
  std::string id;
  std::string America;
  std::string England;
  std::string Brp;
  std::string Ger;

  static LanguageItem FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
