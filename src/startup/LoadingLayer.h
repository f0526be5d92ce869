#pragma once
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace bd {

namespace engine {
class GameObject;
}

// A spinner overlay: a veil with a picture that turns once every 1.2 s while shown.
class LoadingLayer : public engine::Component {
 public:
  static constexpr float kTurnSeconds = 1.2f;

  // The first instance created.
  static inline LoadingLayer* intance = nullptr;
  // Designer-set.
  engine::GameObject* bgImage = nullptr;
  engine::GameObject* image = nullptr;

  void Awake() override;
  void OnDestroy() override;

  void showUI();
  // Hides the veil; the spin keeps running underneath.
  void hideUI();

  const engine::TweenPtr& spin() const { return spin_; }

 private:
  engine::TweenPtr spin_;
};

}  // namespace bd
