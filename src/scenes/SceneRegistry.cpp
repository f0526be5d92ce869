#include "scenes/SceneRegistry.h"

#include "scenes/CompetitionPanelBuilder.h"
#include "scenes/GameScene.h"
#include "scenes/HomeSceneBuilder.h"
#include "scenes/LoadingSceneBuilder.h"
#include "scenes/RenderTestScene.h"

namespace bd {

void RegisterScenes(engine::SceneManager& scenes, const AppOptions& options) {
  scenes.Register("LoadingScene", [](engine::Scene& scene) { LoadingSceneBuilder::Build(scene); });
  // Screens of the home scene add their panel recipes to this list.
  scenes.Register("HomeScene", [](engine::Scene& scene) {
    HomeSceneBuilder::Build(scene, CompetitionPanelBuilder::HomeRecipes());
  });
  // Practice runs start in the game scene and have no server match to show panels for.
  const bool practice = options.scene == GameScene::kName;
  scenes.Register(GameScene::kName, [practice](engine::Scene& scene) {
    GameScene::Build(scene);
    if (!practice) CompetitionPanelBuilder::GameScenePanels(scene);
  });
  scenes.Register(RenderTestScene::kName, [](engine::Scene& scene) { RenderTestScene::Build(scene); });
}

}  // namespace bd
