#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ItemType.h"
#include "game/SplevelRewardList.h"
#include "game/SpLevelRewardItem.h"

namespace bd {

// The reward tables of the SpLevel and of its box break.
class G_SpRewardConfig : public engine::Component {
 public:
  static inline engine::Handle<G_SpRewardConfig> instance;

  std::vector<std::shared_ptr<SpLevelRewardItem>> goldConfigList;
  std::vector<std::shared_ptr<SpLevelRewardItem>> moneyConfigList;
  std::vector<std::shared_ptr<SpLevelRewardItem>> goldBoxBreakReward;
  std::vector<SplevelRewardList> moneyBoxBreakReward;  // one list per money bracket

  void Awake() override;
  void OnDestroy() override;

  // One weighted pick of the money list (type 1) or the gold list (any other type); null when the
  // list is empty.
  std::shared_ptr<SpLevelRewardItem> GetOneSpLeveLRewardByType(int type) const;
  float GetBreakRewardByType(ItemType type, bool isGuide) const;
};

}  // namespace bd
