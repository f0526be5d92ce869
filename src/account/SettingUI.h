#pragma once
#include "engine/core/Component.h"

namespace bd {

namespace engine {
class GameObject;
class Toggle;
}  // namespace engine

// A settings view (not a panel): sound, vibration and music switches that store the player's
// choice and drive the sound manager, plus the terms, privacy and contact links. The home
// screen shows it through `intance`.
class SettingUI : public engine::Component {
 public:
  // The first view created while none is alive; later ones do not replace it.
  static inline SettingUI* intance = nullptr;

  // Designer-set.
  engine::Toggle* soundToggle = nullptr;
  engine::Toggle* vibrationToggle = nullptr;
  engine::Toggle* musicToggle = nullptr;
  engine::GameObject* UIParent = nullptr;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void updateUI();
  void showUI();
  // Hides UIParent again (its close button).
  void hideUI();
  bool IsShown() const;
  void serviceClick();
  void safeClick();
  void contactClick();
};

}  // namespace bd
