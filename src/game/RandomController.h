#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/RandomReward.h"
#include "game/RewardItem.h"

namespace bd {

// Generates the reward items of the reward flow, by the player's money balance.
class RandomController : public engine::Component {
 public:
  static inline engine::Handle<RandomController> instance;

  std::vector<std::shared_ptr<RandomReward>> minRewardCountList;
  std::vector<std::shared_ptr<RandomReward>> maxRewardCountList;

  void Awake() override;
  void OnDestroy() override;

  std::vector<RewardItem> GenerateReward(int count) const;
};

}  // namespace bd
