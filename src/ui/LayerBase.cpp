/*
 * Moves a panel between its authored position and a hidden one right of the screen, and applies
 * its stacking rule once it has arrived. OpenUI and CloseUI either jump or start a slide, and both
 * ways end in FinishOpen or FinishClose, so a slide changes IsOpen only on completion. Init must
 * come first, since it records the position and sibling index used later. Singleton panels reach
 * each other through one static listener list.
 */
#include "ui/LayerBase.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

namespace bd {

using engine::Vec2;

std::vector<LayerBase::Listener>& LayerBase::Listeners() {
  static std::vector<Listener> listeners;
  return listeners;
}

void LayerBase::AddSingletonOpenListener(engine::Component* owner, SingletonOpenListener fn) {
  if (!owner || !fn) return;
  Listeners().push_back({owner->handle<engine::Component>(), std::move(fn)});
}

void LayerBase::m_singletonOpenCallback(engine::Component* opened) {
  // A listener may register panels while it runs (a scene being built): work on a snapshot.
  auto snapshot = Listeners();
  for (auto& l : snapshot)
    if (l.owner) l.fn(opened);
  auto& all = Listeners();
  // Erases from the live list, not the snapshot, so listeners added during the calls are kept.
  all.erase(std::remove_if(all.begin(), all.end(), [](const Listener& l) { return !l.owner; }), all.end());
}

size_t LayerBase::SingletonOpenListenerCount() {
  auto& all = Listeners();
  return static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const Listener& l) { return bool(l.owner); }));
}

float LayerBase::HiddenX() const {
  // With an authored x of 960 on a screen 1920 wide, the closed position is 960 + 1920 + 100 =
  // 2980.
  return InitPosition.x + static_cast<float>(engine::Screen::width()) + kHiddenMargin;
}

void LayerBase::SetWorldPosition(Vec2 p) { transform()->SetPosition(p); }

engine::TweenPtr LayerBase::SlideX(float toX) {
  engine::Transform* t = transform();
  // The setter rereads y at each step, so the slide changes x alone.
  auto tw = engine::Tweens::Float(
      this, [t] { return t->position().x; }, [t](float x) { t->SetPosition({x, t->position().y}); }, toX,
      kSlideDuration);
  return tw;
}

void LayerBase::Init() {
  if (layerType == LayerType::singleton)
    AddSingletonOpenListener(this, [this](engine::Component* c) { OnSingleTonOpenUI(c); });
  if (auto* rt = gameObject()->GetComponent<engine::RectTransform>()) rt->Sync();
  // Must be read before the panel is moved away below. A second Init would take the hidden place
  // for the open one, and would register a singleton's listener twice.
  Vec2 p = transform()->position();
  InitPosition = {p.x, p.y, InitPosition.z};
  SiblingIndex = transform()->GetSiblingIndex();
  SetWorldPosition({HiddenX(), InitPosition.y});
  IsOpen = false;
  if (layerType == LayerType::mutipleTop) transform()->SetSiblingIndex(SiblingIndex);
}

void LayerBase::FinishOpen() {
  IsOpen = true;
  if (layerType == LayerType::singleton) m_singletonOpenCallback(this);
  else if (layerType == LayerType::mutipleTop) transform()->SetAsLastSibling();
}

void LayerBase::FinishClose() {
  IsOpen = false;
  if (layerType == LayerType::mutipleTop) transform()->SetSiblingIndex(SiblingIndex);
}

bool LayerBase::OnBackKey() {
  CloseUI();
  return true;
}

void LayerBase::OpenUI() {
  switch (closeType) {
    case CloseType::moveToRight: {
      // The panel may be destroyed before the slide ends, so the callback holds a handle and not
      // the bare pointer.
      auto self = handle<LayerBase>();
      openTwer = SlideX(InitPosition.x);
      openTwer->OnComplete([self] {
        if (LayerBase* p = self.get()) p->FinishOpen();
      });
      break;
    }
    case CloseType::normal:
      SetWorldPosition({InitPosition.x, InitPosition.y});
      FinishOpen();
      break;
    case CloseType::alpha:
      break;
  }
}

void LayerBase::CloseUI() {
  switch (closeType) {
    case CloseType::moveToRight: {
      auto self = handle<LayerBase>();
      closeTwer = SlideX(HiddenX());
      closeTwer->OnComplete([self] {
        if (LayerBase* p = self.get()) p->FinishClose();
      });
      break;
    }
    case CloseType::normal:
      SetWorldPosition({HiddenX(), InitPosition.y});
      FinishClose();
      break;
    case CloseType::alpha:
      break;
  }
}

void LayerBase::OnSingleTonOpenUI(engine::Component* notif) {
  // The panel that opened is in the listener list too; without the comparison with this it would
  // close itself right after opening.
  if (notif && notif != this && dynamic_cast<LayerBase*>(notif) && IsOpen) CloseUI();
}

}  // namespace bd
