#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "ui/CloseType.h"
#include "ui/LayerType.h"

namespace bd {

// Base of every panel. A panel lives in the scene from the start as a direct child of the panel
// manager's object; closed, it waits one screen width (plus 100 px) to the right of where it was
// authored, and opening brings it back, at once or with a 0.6 s slide.
//
// Panels override Init/OpenUI/CloseUI, call the base and add their own work.
class LayerBase : public engine::Component {
 public:
  using SingletonOpenListener = std::function<void(engine::Component*)>;

  static constexpr float kSlideDuration = 0.6f;
  // Extra distance beyond the screen width of the closed position.
  static constexpr float kHiddenMargin = 100.0f;

  LayerType layerType = LayerType::mutipleTop;  // designer-set
  CloseType closeType = CloseType::moveToRight;  // designer-set
  bool IsOpen = false;
  // World position (screen pixels) as authored: where the panel shows when open.
  engine::Vec3 InitPosition{};
  int SiblingIndex = 0;
  engine::TweenPtr openTwer, closeTwer;

  // Every `singleton` panel listens here (from its Init); a panel that finishes opening calls it
  // with itself. Listeners of destroyed panels are skipped and dropped.
  static void AddSingletonOpenListener(engine::Component* owner, SingletonOpenListener fn);
  static void m_singletonOpenCallback(engine::Component* opened);
  static size_t SingletonOpenListenerCount();

  // Called once by the panel manager when it registers the panel.
  virtual void Init();
  virtual void CloseUI();
  virtual void OpenUI();
  // The device's back key (Escape on a desktop) reached this panel as the frontmost open one.
  // True when the panel took it; false passes it to the panel below. Closes the panel unless a
  // panel says otherwise.
  virtual bool OnBackKey();

  // A `singleton` panel closes itself when another one has opened.
  void OnSingleTonOpenUI(engine::Component* notif);

  // The panel's horizontal position in the closed state.
  float HiddenX() const;

 private:
  void FinishOpen();
  void FinishClose();
  void SetWorldPosition(engine::Vec2 p);
  engine::TweenPtr SlideX(float toX);

  struct Listener {
    engine::Handle<engine::Component> owner;
    SingletonOpenListener fn;
  };
  static std::vector<Listener>& Listeners();
};

}  // namespace bd
