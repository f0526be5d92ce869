#pragma once
#include <functional>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/ObjectTemplate.h"

namespace bd {

namespace engine {
class CanvasGroup;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

// The home screen of the home scene: the start button into the lobby, the practice button, the
// guide, the gift and the settings. Not a panel: it is there whenever the home scene is.
class MainMenu : public engine::Component {
 public:
  static constexpr float kGiftFadeSeconds = 0.4f;
  static constexpr float kGiftParticleSeconds = 2.0f;

  // Designer-set; guideCanvas is the scene object "GuideCanvas" when left empty.
  engine::GameObject* guideCanvas = nullptr;
  engine::GameObject* guideHand = nullptr;
  engine::CanvasGroup* giftLableCanvasGroup = nullptr;
  engine::GameObject* giftBlackScreen = nullptr;
  ObjectTemplate giftParticle;
  // The best practice score under the practice button ("txt_practice_best" when left empty).
  engine::Text* txt_practice_best = nullptr;
  // Designer-set and not used.
  engine::Image* selectedKnifeImage = nullptr;
  engine::AudioClipPtr giftSfx;
  engine::Transform* mainParent = nullptr;
  int guidePower = 0;
  engine::Vec2 guide2Pos{};

  // Screens of other parts this one opens; empty until their owner sets them.
  static inline std::function<void()> openInputUserInfo;  // the name and head entry
  static inline std::function<void()> openSettings;       // the settings panel

  void Awake() override;
  void Start() override;

  void OnPlayClick(int reducePower);
  void OnGuideClick();
  // A practice game: no fee, no rating, no server match.
  void OnPracticeClick();
  void RefreshPracticeBest();
  void RateGame();
  void OpenShopUI();
  void OpenSettingUI();
  void updateGiftStatus();
  void OnGiftClick();
  void HideGiftParticle();
  void TriggerGuideHand();
  // Shows the guide canvas when the player data says the new-player guide is due.
  void ShowGuideIfDue();
};

}  // namespace bd
