#include "scenes/SceneRegistry.h"

namespace bd {

void RegisterScenes(engine::SceneManager& scenes, const AppOptions&) {
  scenes.Register("LoadingScene", [](engine::Scene&) {});
  scenes.Register("HomeScene", [](engine::Scene&) {});
  scenes.Register("GameScene", [](engine::Scene&) {});
}

}  // namespace bd
