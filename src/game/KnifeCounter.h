#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/ObjectTemplate.h"

namespace bd::engine {
class GameObject;
}

namespace bd {

// The row of knife icons: one per knife the wheel needs, turned "used" as knives are thrown.
class KnifeCounter : public engine::Component {
 public:
  // The live counter of the game scene.
  static inline engine::Handle<KnifeCounter> intance;

  // Designer values.
  ObjectTemplate knifeIcon;  // carries an image
  engine::Color activeColor{1, 1, 1, 1};
  engine::Color deactiveColor{0.3f, 0.3f, 0.3f, 1};

  void Awake() override;
  void OnDestroy() override;

  void setUpCounter(int totalKnife);
  // Icons below `val` show as used.
  void setHitedKnife(int val);

  const std::vector<engine::Handle<engine::GameObject>>& icons() const { return iconList; }

 private:
  std::vector<engine::Handle<engine::GameObject>> iconList;
};

}  // namespace bd
