#include "game/CountdownLabel.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIStyle.h"
#include "game/GamePlayManager.h"
#include "game/GameTools.h"

namespace bd {

using namespace engine;

void CountdownLabel::Update() {
  auto* manager = GamePlayManager::instance.get();
  if (!manager) return;
  int seconds = static_cast<int>(std::ceil(std::max(manager->current_time, 0.0f)));
  // Once a second, not every step: the look-up of the label was most of this (and of a replay's
  // step with no knife in flight).
  if (seconds == shown_) return;
  auto* label = gameObject()->GetComponent<Text>();
  if (!label) return;
  shown_ = seconds;
  label->SetText(GameTools::TimeFormat2Power(seconds));
  label->SetColor(seconds <= 10 ? UIStyle::kHeart : UIStyle::kText);
}

}  // namespace bd
