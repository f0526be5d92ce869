/*
 * Clones a template by running its recipe in the parent's scene, or in the active scene when there
 * is no parent. The recipe runs inside an awake scope, so components wake only after their
 * designer values are set. An unset recipe or a lack of scene gives null.
 */
#include "game/ObjectTemplate.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

ObjectTemplate::ObjectTemplate(std::string name, Recipe recipe, std::shared_ptr<Component> prototype)
    : name_(std::move(name)), recipe_(std::move(recipe)), prototype_(std::move(prototype)) {}

GameObject* ObjectTemplate::Instantiate(Transform* parent) const {
  if (!recipe_) {
    GameLog::Error(">>>>> template not set: " + name_);
    return nullptr;
  }
  // Engine::Exists() is asked first, so the engine is not fetched when there is none.
  Scene* scene = parent ? parent->gameObject()->scene()
                        : (Engine::Exists() ? Engine::Get().Scenes().ActiveScene() : nullptr);
  if (!scene) {
    GameLog::Error(">>>>> no scene to clone into: " + name_);
    return nullptr;
  }
  GameObject* obj = nullptr;
  {
    Scene::AwakeScope scope(*scene);
    obj = recipe_(*scene, parent);
  }
  return obj;
}

GameObject* ObjectTemplate::Instantiate(Vec2 worldPosition, float worldRotation, Transform* parent) const {
  if (!recipe_) {
    GameLog::Error(">>>>> template not set: " + name_);
    return nullptr;
  }
  Scene* scene = parent ? parent->gameObject()->scene()
                        : (Engine::Exists() ? Engine::Get().Scenes().ActiveScene() : nullptr);
  if (!scene) return nullptr;
  GameObject* obj = nullptr;
  {
    Scene::AwakeScope scope(*scene);
    obj = recipe_(*scene, parent);
    if (obj) {
      // Replaces the recipe's own pose while the scope is still open, so Awake already sees the
      // requested position and rotation.
      obj->transform()->SetPosition(worldPosition);
      obj->transform()->SetRotation(worldRotation);
    }
  }
  return obj;
}

}  // namespace bd
