#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace bd {

// Advertising settings of the scene; the last one created wins. Nothing in the game reads them.
class GameConfig : public engine::Component {
 public:
  struct AdUnit {
    std::string rewardedVideoUnitId;
    std::string interstitialUnitId;
  };

  static inline engine::Handle<GameConfig> instance;

  AdUnit adUnit;
  int adPeriod = 0;
  int rewardedVideoPeriod = 0;
  int rewardedVideoAmount = 0;
  std::string androidPackageID;
  std::string iosAppID;

  void Awake() override { instance = handle<GameConfig>(); }
  void OnDestroy() override {
    if (instance.get() == this) instance.reset();
  }
};

}  // namespace bd
