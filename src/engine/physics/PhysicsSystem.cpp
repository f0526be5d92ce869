/*
 * Passes the frame's scaled time to the scene's physics world, skipping a scene without one, and
 * adds the system to an engine at most once.
 */
#include "engine/physics/PhysicsSystem.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"

namespace bd::engine {

void PhysicsSystem::PreUpdate(Scene& scene) {
  if (PhysicsWorld* w = scene.FindService<PhysicsWorld>()) w->Update(Time::deltaTime());
}

void InstallPhysics(Engine& engine) {
  if (!engine.FindSystem<PhysicsSystem>()) engine.AddSystem(std::make_shared<PhysicsSystem>());
}

}  // namespace bd::engine
