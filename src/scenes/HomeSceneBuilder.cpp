/*
 * Installs the start-up wiring first, then fills a new UI root from back to front.
 */
#include "scenes/HomeSceneBuilder.h"

#include "engine/core/Scene.h"
#include "scenes/CommonPanelBuilder.h"
#include "startup/StartupWiring.h"

namespace bd {

void HomeSceneBuilder::Build(engine::Scene& scene, const std::vector<PanelRecipe>& recipes) {
  StartupWiring::Install();
  CommonPanelBuilder::UIRoot ui = CommonPanelBuilder::NewUIRoot(scene);
  // Calling an empty std::function would throw, so such recipes are skipped.
  for (const PanelRecipe& recipe : recipes)
    if (recipe) recipe(ui.panels);
  CommonPanelBuilder::GenericPanels(ui.panels);
  CommonPanelBuilder::ToastBubble(ui.canvasTransform);
}

}  // namespace bd
