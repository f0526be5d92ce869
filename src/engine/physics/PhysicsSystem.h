#pragma once
#include "engine/core/EngineSystem.h"

namespace bd::engine {

class Engine;

// Steps the physics world of every live scene that has one, before the components' Update.
class PhysicsSystem : public EngineSystem {
 public:
  void PreUpdate(Scene& scene) override;
};

// Hooks physics into the engine's frame loop (once; later calls do nothing).
void InstallPhysics(Engine& engine);

}  // namespace bd::engine
