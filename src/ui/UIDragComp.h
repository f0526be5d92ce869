#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/IDragHandler.h"
#include "engine/ui/IEndDragHandler.h"

namespace bd {

namespace engine {
class GameObject;
}

// A horizontal drag selector: dragging moves the holder of the items sideways (the first item
// stops a quarter screen right of the centre mark, the last a quarter screen left of it); the
// item nearest the centre mark is the selection, and items shrink with their distance from it.
class UIDragComp : public engine::Component, public engine::IDragHandler, public engine::IEndDragHandler {
 public:
  static constexpr float kPositionLimit = 9999.0f;
  static constexpr float kSelectRange = 999.0f;
  static constexpr float kFarScale = 0.65f;

  // Designer-set.
  engine::GameObject* contant = nullptr;
  engine::GameObject* center = nullptr;
  std::vector<engine::GameObject*> objs;

  engine::GameObject* _select = nullptr;
  engine::GameObject* leftTrans = nullptr;
  engine::GameObject* rightTrans = nullptr;
  engine::TweenPtr moveToCenter;

  engine::GameObject* select() const { return _select; }
  int objCount() const { return static_cast<int>(objs.size()); }
  int selcetIndex() const;

  void Awake() override;
  void OnDrag(const engine::PointerEventData& e) override;
  void OnEndDrag(const engine::PointerEventData& e) override;

  // Moves the holder by a horizontal delta in screen pixels, clamped, then selects and scales.
  void DragBy(float dx);
  void SetRightLeft();
  void FindSelectObj();
  void ScaleItems();
};

}  // namespace bd
