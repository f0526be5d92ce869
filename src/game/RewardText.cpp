/*
 * Shows an amount with a plus sign on its label, if one is set, and can destroy its own game
 * object.
 */
#include "game/RewardText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"

namespace bd {

void RewardText::SetTextValue(const std::string& vl) {
  if (auto* l = label.get()) l->SetText("+" + vl);
}

void RewardText::DestoryMe() { engine::Destroy(gameObject()); }

}  // namespace bd
