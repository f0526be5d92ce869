/*
 * Keeps one icon object per knife and shows progress by colour alone: setUpCounter rebuilds the
 * row for a new count, and setHitedKnife then recolours it. Icons are held by handle, so one that
 * is gone is skipped.
 */
#include "game/KnifeCounter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Image.h"

namespace bd {

using namespace engine;

namespace {

void Tint(GameObject* icon, Color c) {
  if (!icon) return;
  if (auto* img = icon->GetComponentInChildren<Image>(true)) img->SetColor(c);
}

}  // namespace

void KnifeCounter::Awake() {
  if (intance && intance.get() != this) {
    Destroy(gameObject());
    return;
  }
  intance = handle<KnifeCounter>();
  iconList.clear();
}

void KnifeCounter::OnDestroy() {
  // A duplicate destroyed by Awake must not clear the live counter's handle.
  if (intance.get() == this) intance.reset();
}

void KnifeCounter::setUpCounter(int totalKnife) {
  for (auto& icon : iconList)
    if (GameObject* o = icon.get()) {
      // Out of the layout at once; gone at the end of the frame.
      o->SetActive(false);
      Destroy(o);
    }
  iconList.clear();
  for (int i = 0; i < totalKnife; ++i) {
    GameObject* icon = knifeIcon.Instantiate(transform());
    if (!icon) break;
    Tint(icon, activeColor);
    iconList.push_back(icon->handle());
  }
}

void KnifeCounter::setHitedKnife(int val) {
  // With 7 icons and `val` 3, icons 0 to 2 turn used and 3 to 6 turn active again.
  for (size_t i = 0; i < iconList.size(); ++i) Tint(iconList[i].get(), static_cast<int>(i) < val ? deactiveColor : activeColor);
}

}  // namespace bd
