/*
 * Shows one message at a time by switching the children on and fading a CanvasGroup in, then
 * undoes both with two chained timers. The showing_ flag is held from the call until the second
 * timer ends, so it covers the fade-out as well as the display time.
 */
#include "ui/Toast.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "util/Timer.h"

namespace bd {

using namespace engine;

void Toast::Awake() {
  if (!background)
    if (Transform* t = transform()->Find("bg")) background = t->gameObject()->GetComponent<RectTransform>();
  if (!text)
    if (Transform* t = transform()->Find("bg/txt")) text = t->gameObject()->GetComponent<Text>();
  group_ = gameObject()->GetComponent<CanvasGroup>();
  if (!group_) group_ = gameObject()->AddComponent<CanvasGroup>();
  group_->SetAlpha(0);
  group_->SetBlocksRaycasts(false);  // a hint never swallows taps
  SetChildrenActive(false);
}

void Toast::SetChildrenActive(bool on) {
  for (Transform* c : transform()->children()) c->gameObject()->SetActive(on);
}

void Toast::SetShowFlag(bool on) {
  show_ = on;
  if (auto* animator = gameObject()->GetComponent<Animator>()) animator->SetBool("show", on);
  // Ends a fade still running on the group, so that two tweens don't write its alpha at once.
  Tweens::Kill(group_);
  CanvasGroup* g = group_;
  Tweens::Fade(group_, [g] { return g->alpha(); }, [g](float a) { g->SetAlpha(a); }, on ? 1.0f : 0.0f, kFadeSeconds);
}

Task Toast::FitBackgroundNextFrame() {
  co_await NextFrame();
  if (background && text) {
    // A text 200 wide gives a bubble 230 wide.
    float width = text->preferredWidth() + kBackgroundPadding;
    background->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
  }
}

void Toast::ShowMessage(const std::string& msg, float time) {
  if (showing_) return;
  showing_ = true;
  if (text) text->SetText(msg);
  SetChildrenActive(true);
  SetShowFlag(true);
  StartCoroutine(FitBackgroundNextFrame());
  // With time = 2 the fade-out starts at 2 s and the children go off at 3 s, after the 0.25 s
  // fade; a call at 2.5 s is still ignored.
  Timer::Schedule(this, time, [this] {
    SetShowFlag(false);
    Timer::Schedule(this, kHideSeconds, [this] {
      SetChildrenActive(false);
      showing_ = false;
    });
  });
}

}  // namespace bd
