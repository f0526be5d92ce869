#pragma once
#include <string>

namespace bd {

// Fixed gameplay constants. The game reads the three region widths (the wheel) and the gold and
// money amounts (reward items); the others are kept for the designers' tables.
class G_Configs {
 public:
  static constexpr int GoldMax = 150;
  static constexpr int GoldMin = 100;
  static constexpr int GoldRegion = 18;
  static constexpr int MoneyRegion = 18;
  static constexpr int BommRegion = 24;
  static constexpr int KnifeRegion = 14;
  static constexpr int StarRegion = 30;
  static constexpr float MaxMoneyTop = 79.9f;
  static constexpr int MaxPlayerPower = 25;
  static constexpr int PlayerPowerRecoverTime = 900;
  static constexpr int PlayerPowerVideoTimes = 15;
  static constexpr int VideoGivePowers = 10;
  static constexpr int SplevelMaxProgress = 100;
  static constexpr int SplevelMaxTimeOneDay = 5;
  static constexpr float SplevelTime = 15.0f;
  static constexpr int SplevelBoxLife = 100;
  static constexpr int SplevelBulletHit = 1;
  static constexpr int SplevelPerStarValue = 10;
  static constexpr float Money = 0.05f;

  // Advertising settings. They are deployment values, so they live in the resource
  // "asset/AdSettings" (members "rewardVideoUnitId", "interstitialUnitId", "networkKey",
  // "networkAppKey") rather than in the code; empty when the resource lacks them.
  static const std::string& RewardVideoUnitId();
  static const std::string& InterstitialUnitId();
  static const std::string& AdNetworkKey();
  static const std::string& AdNetworkAppKey();
};

}  // namespace bd
