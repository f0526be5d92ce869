#pragma once

#include <nlohmann/json.hpp>

namespace bd {

// A "balance" member of a reply.
struct BalanceData {
  double money = 0;  // dollars
  int chips = 0;     // gold

  static BalanceData FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
