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
  auto* label = gameObject()->GetComponent<Text>();
  if (!manager || !label) return;
  int seconds = static_cast<int>(std::ceil(std::max(manager->current_time, 0.0f)));
  if (seconds == shown_) return;
  shown_ = seconds;
  label->SetText(GameTools::TimeFormat2Power(seconds));
  label->SetColor(seconds <= 10 ? UIStyle::kHeart : UIStyle::kText);
}

}  // namespace bd
