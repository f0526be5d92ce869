#pragma once
#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "util/GameLog.h"

namespace bd {

// Base of the process-wide managers: the first instance wins, a later duplicate destroys its own
// scene object, and `_IsPersistent` (designer-set) makes the instance survive scene loads.
template <class T>
class Singleton : public engine::Component {
 public:
  // The live instance; null before the first one and after it is gone.
  static inline T* Instance = nullptr;
  bool _IsPersistent = false;

  // Creation step.
  void Awake() override {
    if (Instance && Instance != static_cast<T*>(this) && Instance->IsAlive()) {
      engine::Destroy(gameObject());
      return;
    }
    Instance = static_cast<T*>(this);
    if (_IsPersistent && engine::Engine::Exists()) {
      engine::Transform* root = transform();
      while (root->parent()) root = root->parent();
      engine::Engine::Get().Scenes().DontDestroyOnLoad(root->gameObject());
    }
    GameLog::Log(ClassName() + " Awake Completed!");
  }

  // Destruction step. Only the live instance clears the slot, so a duplicate destroying itself
  // never unhooks the winner, and a persistent one going at shutdown leaves no dangling pointer.
  void OnDestroy() override {
    if (Instance == static_cast<T*>(this)) Instance = nullptr;
  }

  virtual void Setup() {}

 private:
  static std::string ClassName() {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(T).name();
    std::free(demangled);
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
  }
};

}  // namespace bd
