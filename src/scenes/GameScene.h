#pragma once

namespace bd::engine {
class Scene;
}

namespace bd {

class GameDesign;
class GamePlayManager;

// Builds "GameScene": the camera, the wheel and knife anchors, the game controller with its
// templates and tables, the knife counter and the HUD, from the designer data.
class GameScene {
 public:
  static constexpr const char* kName = "GameScene";

  // From assets/design; problems in the data are logged and the rest is built.
  static GamePlayManager* Build(engine::Scene& scene);
  static GamePlayManager* Build(engine::Scene& scene, const GameDesign& design);
};

}  // namespace bd
