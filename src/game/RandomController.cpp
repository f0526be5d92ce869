/*
 * Builds a reward list in which the player's balance picks the bracket and the position in the
 * list picks the draw. A draw gives either the fixed money item or gold of a random amount. The
 * component registers itself as the shared instance on Awake and withdraws on destruction.
 */
#include "game/RandomController.h"

#include "game/G_Configs.h"
#include "game/GameTools.h"
#include "persistence/PlayerInfo.h"

namespace bd {

namespace {

RewardItem MoneyItem() { return RewardItem{G_Configs::Money, 1, 10}; }
RewardItem GoldItem() {
  return RewardItem{static_cast<float>(GameTools::GetRandomByTween(G_Configs::GoldMin, G_Configs::GoldMax)), 2, 10};
}
RewardItem MaybeMoney(int pr, int max) { return GameTools::GetRandomResult(pr, max) ? MoneyItem() : GoldItem(); }

}  // namespace

// The first one to wake keeps the slot; a later one leaves it alone, and OnDestroy clears it only
// for its holder.
void RandomController::Awake() {
  if (!instance) instance = handle<RandomController>();
}

void RandomController::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

std::vector<RewardItem> RandomController::GenerateReward(int count) const {
  float m = PlayerInfo::PlayerMoney();
  std::vector<RewardItem> out;
  // The brackets are tested one after another, each appending its own items; they overlap
  // between 79.99 and 80 and leave out exactly 50.
  if (m > 79.99f)
    for (int i = 1; i <= count; ++i) out.push_back(GoldItem());
  // Positions after the fourth are plain gold, and a count of 0 or less adds nothing.
  if (m < 50)
    for (int i = 1; i <= count; ++i) {
      switch (i) {
        case 1: out.push_back(MoneyItem()); break;
        case 2: out.push_back(MaybeMoney(50, 100)); break;
        case 3: out.push_back(MaybeMoney(25, 100)); break;
        case 4: out.push_back(MaybeMoney(125, 1000)); break;
        default: out.push_back(GoldItem()); break;
      }
    }
  // A balance of 75.005 passes this test and the next one, so a count of 4 returns 8 items.
  if (m > 50 && m < 75.01f)
    for (int i = 1; i <= count; ++i) {
      switch (i) {
        case 1: out.push_back(MaybeMoney(50, 100)); break;
        case 2: out.push_back(MaybeMoney(125, 1000)); break;
        case 3: out.push_back(MaybeMoney(3125, 100000)); break;
        case 4: out.push_back(MaybeMoney(19, 10000)); break;
        default: out.push_back(GoldItem()); break;
      }
    }
  if (m > 75 && m < 80)
    for (int i = 1; i <= count; ++i) {
      switch (i) {
        case 1: out.push_back(MaybeMoney(25, 100)); break;
        case 2: out.push_back(MaybeMoney(624, 10000)); break;
        case 3: out.push_back(MaybeMoney(156, 10000)); break;
        case 4: out.push_back(MoneyItem()); break;
        default: out.push_back(GoldItem()); break;
      }
    }
  return out;
}

}  // namespace bd
