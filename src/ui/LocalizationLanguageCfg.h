#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/LocalizationLanguageItem.h"

namespace bd {

// The localization table as shipped: every entry, in file order.
struct LanguageCfg {
  std::vector<LanguageItem> Language;

  static LanguageCfg FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
