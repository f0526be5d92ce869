#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace bd {

// Fills a widget reference the designer left empty from the child at a fixed path below a
// panel or item. A filled reference is kept; a missing child (or a child without that
// component) leaves it empty, and the screen then does without that widget.
class WidgetLookup {
 public:
  template <class T>
  static void Component(T*& slot, engine::Transform* root, const std::string& path) {
    if (slot || !root) return;
    engine::Transform* t = path.empty() ? root : root->Find(path);
    if (t) slot = t->gameObject()->GetComponent<T>();
  }

  static void Object(engine::GameObject*& slot, engine::Transform* root, const std::string& path) {
    if (slot || !root) return;
    if (engine::Transform* t = path.empty() ? root : root->Find(path)) slot = t->gameObject();
  }

  static void SetActive(engine::GameObject* obj, bool on) {
    if (obj) obj->SetActive(on);
  }
};

}  // namespace bd
