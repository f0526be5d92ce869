#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace bd::engine {
class SkeletonAnimation;
}

namespace bd {

// A one-shot skeletal effect that removes its object when its animation completes.
class DragonEffectBase : public engine::Component {
 public:
  engine::Handle<engine::SkeletonAnimation> dragonObj;

  void Start() override;

 private:
  int listener_ = 0;
};

}  // namespace bd
