#pragma once
#include "app/AppOptions.h"
#include "engine/core/SceneManager.h"

namespace bd {

// Registers the builders of "LoadingScene", "HomeScene" and "GameScene".
void RegisterScenes(engine::SceneManager& scenes, const AppOptions& options);

}  // namespace bd
