#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace bd::engine {
class GameObject;
class Scene;
class Transform;
}  // namespace bd::engine

namespace bd {

// A designer-made template: a recipe that builds an object tree and sets its designer values.
// Cloning runs the recipe under a parent. A template may carry a prototype component whose
// designer values can be read without cloning (the boss difficulty rows read a wheel's settings
// this way).
class ObjectTemplate {
 public:
  using Recipe = std::function<engine::GameObject*(engine::Scene&, engine::Transform* parent)>;

  ObjectTemplate() = default;
  ObjectTemplate(std::string name, Recipe recipe, std::shared_ptr<engine::Component> prototype = nullptr);

  bool IsSet() const { return static_cast<bool>(recipe_); }
  explicit operator bool() const { return IsSet(); }
  const std::string& name() const { return name_; }

  // Builds a clone as a child of `parent` (a root of the active scene when null), keeping the
  // recipe's local pose. Awake of the clone's components runs once the recipe is done.
  // Null when the template is empty or no scene is active.
  engine::GameObject* Instantiate(engine::Transform* parent) const;
  // Builds a clone at a world position and world rotation, as a child of `parent`.
  engine::GameObject* Instantiate(engine::Vec2 worldPosition, float worldRotation, engine::Transform* parent) const;

  template <class T>
  const T* Prototype() const {
    return dynamic_cast<const T*>(prototype_.get());
  }

 private:
  std::string name_;
  Recipe recipe_;
  std::shared_ptr<engine::Component> prototype_;
};

}  // namespace bd
