#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "data/BalanceData.h"
#include "data/BaseResponce.h"

namespace bd {

// The data of every login reply. `authorization` is the login token: never log it.
struct LoginResponce : BaseResponce {
  int user_id = 0;
  std::string authorization;
  std::string country;
  int country_code = 0;
  int date = 0;
  std::string email;
  int head_index = 0;
  std::string name;
  int show_guide = 0;  // 1 while the new-player guide is due
  std::shared_ptr<BalanceData> balance;
  int login_reward_claimed = 0;  // 0 while the login bonus can be claimed

  static LoginResponce FromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json ToJson() const;
};

}  // namespace bd
