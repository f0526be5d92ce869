#pragma once
#include <functional>
#include <vector>

namespace bd {

namespace engine {
class Scene;
class Transform;
}  // namespace engine

// "HomeScene": the canvas with its background and the panel manager. Every screen of the home
// scene is a panel recipe run under the manager's object, in the given order (later panels draw
// over earlier ones); the generic panels and the toast come last, over everything.
class HomeSceneBuilder {
 public:
  // Builds the panels of one screen under `panels` (the panel manager's object).
  using PanelRecipe = std::function<void(engine::Transform* panels)>;

  static void Build(engine::Scene& scene, const std::vector<PanelRecipe>& recipes = {});
};

}  // namespace bd
