#pragma once
#include <vector>

#include "scenes/HomeSceneBuilder.h"

namespace bd {

namespace engine {
class Scene;
class Transform;
}  // namespace engine

class ArenaRoomItemUI;
class BalanceNotEnoughUI;
class GameCompleteUI;
class GameGuideUI;
class GameLobbyUI;
class LoginBonusUI;
class MainMenu;
class MatchingUI;
class PracticeResultUI;
class ObjectTemplate;
class SettlementUI;
class TopPanelUI;

// The screens of the competition: the home screen with its top bar, the lobby with its room
// and record templates, matching, result, settlement and the three small dialogs, in the one
// look of the app. The home scene gets them through its panel recipes; the game scene gets the
// same panels on a canvas of their own over the game.
class CompetitionPanelBuilder {
 public:
  // The home scene's recipes: the home screen and top bar, then the competition panels.
  static std::vector<HomeSceneBuilder::PanelRecipe> HomeRecipes();
  // The competition panels, the generic panels and the toast over the game of the game scene.
  static void GameScenePanels(engine::Scene& scene);

  // Under the panel manager's object, in drawing order.
  static void CompetitionPanels(engine::Transform* panels);
  // The home screen sits on the canvas, under every panel.
  static MainMenu* HomeScreen(engine::Transform* panels);

  static TopPanelUI* TopPanel(engine::Transform* panels);
  static GameLobbyUI* Lobby(engine::Transform* panels);
  static MatchingUI* Matching(engine::Transform* panels);
  static GameCompleteUI* GameComplete(engine::Transform* panels);
  static SettlementUI* Settlement(engine::Transform* panels);
  static PracticeResultUI* PracticeResult(engine::Transform* panels);
  static BalanceNotEnoughUI* BalanceNotEnough(engine::Transform* panels);
  static LoginBonusUI* LoginBonus(engine::Transform* panels);
  static GameGuideUI* GameGuide(engine::Transform* panels);

  static ObjectTemplate RoomItemTemplate();
  static ObjectTemplate RecordItemTemplate();

  // The process's sound manager, made once when no scene brought one.
  static void EnsureSoundManager(engine::Scene& scene);
};

}  // namespace bd
