/*
 * Backs a panel of buttons that change player values held by PlayerInfo and GameData. The level
 * handlers also rewrite the label, while the other handlers only change their value. Each update
 * picks which buttons show from the name of the active scene.
 */
#include "game/DebugController.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"
#include "game/GameData.h"
#include "persistence/PlayerInfo.h"

namespace bd {

using namespace engine;

void DebugController::Start() {
  updateLevel();
  transform()->SetAsLastSibling();
}

void DebugController::Update() {
  // With no engine or no active scene this counts as outside a game, so the level buttons show and
  // the life button hides.
  Scene* active = Engine::Exists() ? Engine::Get().Scenes().ActiveScene() : nullptr;
  bool inGame = active && active->name() == "GameScene";
  if (auto* b = addLevelBtn.get()) b->SetActive(!inGame);
  if (auto* b = reduceLevelBtn.get()) b->SetActive(!inGame);
  if (auto* b = addLifeBtn.get()) b->SetActive(inGame);
}

void DebugController::updateLevel() {
  if (auto* l = levelLabel.get()) l->SetText("当前关卡:" + std::to_string(PlayerInfo::PlayerLevel()));
}

void DebugController::onClickAdd() {
  int level = PlayerInfo::PlayerLevel();
  // A level of 49 can still step to 50, after which clicks do nothing.
  if (level >= 50) return;
  PlayerInfo::SetPlayerLevel(level + 1);
  updateLevel();
}

void DebugController::onClickReduce() {
  int level = PlayerInfo::PlayerLevel();
  if (level <= 1) return;
  PlayerInfo::SetPlayerLevel(level - 1);
  updateLevel();
}

void DebugController::onClickAddHeart() {
  // Lives are topped up one at a time and stop at 3.
  if (GameData::CurrentLife() < 3) GameData::SetCurrentLife(GameData::CurrentLife() + 1);
}

void DebugController::onClickAddGold() { GameData::SetGold(GameData::Gold() + 10000); }

void DebugController::onClickAddMoney() { GameData::SetMoney(GameData::Money() + 1); }

void DebugController::OnClickAddStar() { GameData::SetPlayerSpLevelPro(GameData::PlayerSpLevelPro() + 10); }

void DebugController::OnClickVideTimes() { PlayerInfo::AddCurrentDayVideoTimes(); }

}  // namespace bd
