/*
 * Holds the reward tables behind a shared instance and draws single entries from them through
 * GameTools. Break rewards are chosen by item type and, for money, by the player's balance.
 */
#include "game/G_SpRewardConfig.h"

#include "game/GameTools.h"
#include "persistence/PlayerInfo.h"
#include "util/GameLog.h"

namespace bd {

void G_SpRewardConfig::Awake() {
  // The first component to wake keeps the slot; later ones leave it alone.
  if (!instance) instance = handle<G_SpRewardConfig>();
}

void G_SpRewardConfig::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

std::shared_ptr<SpLevelRewardItem> G_SpRewardConfig::GetOneSpLeveLRewardByType(int type) const {
  const auto& list = type == 1 ? moneyConfigList : goldConfigList;
  auto picked = GameTools::GetRandomList(list, 1);
  if (picked.empty()) {
    GameLog::Error(">>>>> SpLevel reward list is empty");
    return nullptr;
  }
  return picked.front();
}

float G_SpRewardConfig::GetBreakRewardByType(ItemType type, bool isGuide) const {
  // Guide money is a fixed 3 and skips the tables.
  if (type == ItemType::Money && isGuide) return 3;
  if (type == ItemType::Gold) {
    auto picked = GameTools::GetRandomList(goldBoxBreakReward, 1);
    return picked.empty() || !picked.front() ? 3000.0f : picked.front()->amount;
  }
  float m = PlayerInfo::PlayerMoney();
  // Stays -1 for a negative balance or one of 90 and above, which pays 0; a balance of 20 falls in
  // bracket 1.
  int bracket = -1;
  if (m >= 0 && m < 20) bracket = 0;
  else if (m >= 20 && m < 50) bracket = 1;
  else if (m >= 50 && m < 80) bracket = 2;
  else if (m >= 80 && m < 90) bracket = 3;
  if (bracket < 0 || static_cast<size_t>(bracket) >= moneyBoxBreakReward.size()) return 0;
  auto picked = GameTools::GetRandomList(moneyBoxBreakReward[bracket].list, 1);
  return picked.empty() || !picked.front() ? 0.0f : picked.front()->amount;
}

}  // namespace bd
