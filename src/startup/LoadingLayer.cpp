#include "startup/LoadingLayer.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"

namespace bd {

using namespace engine;

void LoadingLayer::Awake() {
  if (!intance || !intance->IsAlive()) intance = this;
}

void LoadingLayer::OnDestroy() {
  if (intance == this) intance = nullptr;
}

void LoadingLayer::showUI() {
  if (bgImage) bgImage->SetActive(true);
  if (!image) return;
  Transform* t = image->transform();
  if (spin_) spin_->Kill();  // one spin at a time, or two would fight over the rotation
  spin_ = Tweens::RotateZ(t, t->localRotation() - 360.0f, kTurnSeconds);
  spin_->SetEase(Ease::Linear).SetLoops(-1, LoopType::Restart);
}

void LoadingLayer::hideUI() {
  if (bgImage) bgImage->SetActive(false);
}

}  // namespace bd
