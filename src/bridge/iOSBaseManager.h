#pragma once
#include "bridge/NativeMessageReceiver.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Scene.h"

namespace bd {

// Base of the bridge components: they all live on one process-wide scene object, "iOSUtil",
// which native code addresses its messages to. Per component type T: the object, the instance,
// and a quit flag set when the instance goes (the app is quitting), after which Instance()
// answers none so that nothing is created during shutdown.
template <class T>
class iOSBaseManager : public engine::Component, public NativeMessageReceiver {
 public:
  static constexpr const char* kObjectName = "iOSUtil";

  static inline bool isQuit = false;
  static inline engine::Handle<engine::GameObject> go;
  static inline engine::Handle<T> mInstance;

  // The instance, created on the "iOSUtil" object (made to survive scene loads) when there is
  // none; null once quitting or when no engine runs.
  static T* Instance() {
    if (isQuit || !engine::Engine::Exists()) return nullptr;
    auto& scenes = engine::Engine::Get().Scenes();
    if (!go) {
      engine::GameObject* found = nullptr;
      for (engine::Scene* s : scenes.Scenes())
        if (s && (found = s->Find(kObjectName))) break;
      if (!found) {
        found = scenes.ActiveScene()->CreateObject(kObjectName);
        scenes.DontDestroyOnLoad(found);
      }
      go = found->handle();
    }
    if (!mInstance) {
      T* existing = nullptr;
      for (engine::Scene* s : scenes.Scenes())
        if (s && (existing = s->FindObjectOfType<T>())) break;
      if (!existing) existing = go->template AddComponent<T>();
      mInstance = existing->template handle<T>();
    }
    return mInstance.get();
  }

  // Forgets the object, the instance and the quit flag: for a fresh engine in the same process.
  static void ResetStatics() {
    isQuit = false;
    go.reset();
    mInstance.reset();
  }

  virtual void Setup() = 0;

  void OnDestroy() override {
    // Only the instance's own end means quitting; a stray duplicate going away does not.
    if (mInstance.weak().lock().get() == static_cast<T*>(this)) isQuit = true;
  }
};

}  // namespace bd
