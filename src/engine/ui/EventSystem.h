#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEventData.h"

namespace bd::engine {

class GameObject;
class Graphic;

// Turns the pointer, the wheel and the keyboard into UI events once a frame, before the
// components update: the UI ray cast at the pointer (topmost element first, in draw order),
// press, click (press and release on the same element), drag (past a small threshold; a drag
// takes over from the press, so dragging a list never clicks the button under the finger),
// wheel, and typing into the selected text field. Elements that are inactive, disabled, not
// ray-cast targets, outside their clipping, under a canvas group that lets taps through or
// has faded to nothing are not hit.
class EventSystem : public EngineSystem {
 public:
  struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
  };

  EventSystem();
  ~EventSystem() override;
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // The event system of the running engine; null when there is none.
  static EventSystem* current();

  // Every element under a screen point (Input's pixels), topmost first.
  std::vector<RaycastResult> RaycastAll(Vec2 screen) const;
  GameObject* RaycastTop(Vec2 screen) const;
  // Whether the pointer lies over a UI element now (a tap there is the UI's, not the game's).
  bool IsPointerOverGameObject() const;

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  // Moves the selection: the old selection's selectables are told OnDeselect, the new ones OnSelect.
  void SetSelectedGameObject(GameObject* obj);

  // Pixels the pointer must move after a press before a drag begins.
  float dragThreshold() const { return dragThreshold_; }
  void SetDragThreshold(float px) { dragThreshold_ = px; }

  // A tap at a screen point dispatched at once (press and release), as the bot and tests use
  // it; returns the object whose click handler ran, or null.
  GameObject* ClickAt(Vec2 screen);

  // Dispatches this frame's input (the engine calls it through PreUpdate, once a frame).
  void Process();
  void PreUpdate(Scene&) override;

 private:
  void Press(Vec2 pos);
  void Move(Vec2 pos);
  void Release(Vec2 pos);
  void Scroll(Vec2 pos, float steps);
  PointerEventData EventAt(Vec2 pos) const;

  Handle<GameObject> selected_;
  Handle<GameObject> pressObject_, dragObject_;
  bool pressActive_ = false, dragging_ = false, eligibleForClick_ = false;
  Vec2 pressPosition_{}, lastPosition_{};
  GameObject* lastClicked_ = nullptr;
  float dragThreshold_ = 10;
  int64_t processedFrame_ = -1;
  mutable int64_t overFrame_ = -1;
  mutable Vec2 overPosition_{};
  mutable bool over_ = false;
};

}  // namespace bd::engine
