#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bd::server {

// One arena room: the members the client decodes plus the server's own house rules for it.
struct RoomConfig {
  int id = 0;
  std::string title;
  int type = 0;
  std::string feeCurrency;     // "money" or "chips"
  double feeAmount = 0;        // dollars for money, whole gold otherwise
  std::string rewardCurrency;  // "money" or "chips"
  std::vector<int> rewardAmount;
  int playerCount = 2;
  int cannotExit = 0;
  int waitingTime = 10;
  // Server side: how long an open match waits for another player before a house rival steps in,
  // and the score range of that rival while the room has too few recent scores.
  int houseWaitSeconds = 5;
  int houseScoreMin = 0;
  int houseScoreMax = 0;

  bool FeeInMoney() const { return feeCurrency == "money"; }
  bool RewardInMoney() const { return rewardCurrency == "money"; }
  // Fee in the server's units: cents for money, gold for chips.
  int64_t FeeUnits() const;
  // The winner's reward (entry 0) in server units.
  int64_t RewardUnits() const;
  // The record the client decodes (`RoomItem`), members in its declaration order.
  nlohmann::ordered_json ToClientJson() const;
};

}  // namespace bd::server
