#pragma once

#include <nlohmann/json.hpp>

namespace bd {

// One deposit amount offered in the shop.
struct ChargeItem {
  int id = 0;
  int type = 0;
  int amount = 0;  // whole dollars

  static ChargeItem FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
