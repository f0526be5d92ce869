/*
 * Turns drag deltas into movement of contant and keeps the selection and the item scales in step
 * with it. Awake finds the two end items and the first selection; DragBy then clamps the delta
 * against those ends, moves the holder, and selects and scales from the new positions. The ends
 * come from SetRightLeft and not from each drag, so a change to objs needs another call to it.
 */
#include "ui/UIDragComp.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"

namespace bd {

using namespace engine;

int UIDragComp::selcetIndex() const {
  if (!_select) return -1;
  auto it = std::find(objs.begin(), objs.end(), _select);
  return it == objs.end() ? -1 : static_cast<int>(it - objs.begin());
}

void UIDragComp::Awake() {
  SetRightLeft();
  FindSelectObj();
}

void UIDragComp::SetRightLeft() {
  // The bounds start inverted so that the first accepted item sets both; a single item is
  // therefore both ends.
  float minX = kPositionLimit, maxX = -kPositionLimit;
  leftTrans = rightTrans = nullptr;
  for (GameObject* o : objs) {
    if (!o) continue;
    float x = o->transform()->position().x;
    if (x <= -kPositionLimit || x >= kPositionLimit) continue;  // parked far off: not an end
    if (x < minX) {
      minX = x;
      leftTrans = o;
    }
    if (x > maxX) {
      maxX = x;
      rightTrans = o;
    }
  }
}

void UIDragComp::FindSelectObj() {
  _select = nullptr;
  if (!center) return;
  const Vec2 c = center->transform()->position();
  float best = kSelectRange;
  for (GameObject* o : objs) {
    if (!o) continue;
    float d = (o->transform()->position() - c).Length();
    // Strictly nearer, so of two items at equal distance the earlier in objs wins; with none
    // within 999 the selection stays null.
    if (d < best) {
      best = d;
      _select = o;
    }
  }
}

void UIDragComp::ScaleItems() {
  if (!center) return;
  const Vec2 c = center->transform()->position();
  const float half = static_cast<float>(Screen::width() / 2);
  for (GameObject* o : objs) {
    if (!o) continue;
    float t = half > 0 ? Clamp01((o->transform()->position() - c).Length() / half) : 1.0f;
    // At a screen width of 1080 an item 270 from the centre gets t = 0.5 and scale 0.825; from 540
    // on it stays at 0.65.
    float s = 1 + (kFarScale - 1) * t;
    o->transform()->SetLocalScale({s, s});
  }
}

void UIDragComp::OnDrag(const PointerEventData& e) { DragBy(e.delta.x); }

void UIDragComp::OnEndDrag(const PointerEventData&) {}

void UIDragComp::DragBy(float a) {
  if (!contant || !center) return;
  const float quarter = static_cast<float>(Screen::width() / 4);
  const float cx = center->transform()->position().x;
  // With width 1080, the centre at 540 and the left item at 700, a drag of 200 would pass 810, so
  // a becomes 110.
  if (leftTrans && leftTrans->transform()->position().x + a >= cx + quarter)
    a = cx + quarter - leftTrans->transform()->position().x;
  if (rightTrans && rightTrans->transform()->position().x + a <= cx - quarter)
    a = cx - quarter - rightTrans->transform()->position().x;
  Transform* holder = contant->transform();
  holder->SetPosition(holder->position() + Vec2{a, 0});
  FindSelectObj();
  ScaleItems();
  if (moveToCenter) {
    moveToCenter->Kill();
    moveToCenter.reset();
  }
}

}  // namespace bd
