#pragma once
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/SceneManager.h"
#include "engine/task/TaskScheduler.h"
#include "engine/tween/TweenManager.h"

namespace bd::engine {

// The running engine: scene manager, tasks, tweens and the systems of the frame loop. Exactly
// one exists while the app (or a test) runs; components reach it through Engine::Get().
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Get();
  static bool Exists();

  SceneManager& Scenes() { return *scenes_; }
  TaskScheduler& Tasks() { return *tasks_; }
  TweenManager& Tweens() { return *tweens_; }

  // A system added during a frame first runs in the next of the frame's hooks to begin (one added
  // in a PreUpdate gets this frame's PostUpdate and EndFrame). A removed one still gets the rest
  // of the hook it was removed in (the others of that hook run as they would have), then no
  // more; it is released when that hook ends.
  void AddSystem(std::shared_ptr<EngineSystem> s);
  void RemoveSystem(const EngineSystem* s);
  template <class T>
  T* FindSystem() const {
    for (auto& e : systems_)
      if (!e.removed)
        if (auto p = dynamic_cast<T*>(e.system.get())) return p;
    return nullptr;
  }

  // One frame of `realDelta` seconds: starts, systems, updates, tasks, tweens, late updates,
  // deferred destruction, then any requested scene load.
  void Step(float realDelta);
  // One fixed game step: exactly `gameDelta` of game time, standing for `realDelta` of real
  // time (the app's frame loop; see StepClock).
  void StepFixed(float gameDelta, float realDelta);

  // Quit request from the app or a component.
  void Quit(int code = 0) { quit_ = true; exitCode_ = code; }
  bool QuitRequested() const { return quit_; }
  int ExitCode() const { return exitCode_; }

 private:
  void RunFrame();
  // Calls `hook` on each system present when the walk begins, by index: the list may grow or
  // lose systems inside a hook without a copy of it per walk.
  template <class Hook>
  void WalkSystems(Hook&& hook);

  struct SystemEntry {
    std::shared_ptr<EngineSystem> system;
    bool removed = false;  // taken out during a walk; erased when the walk ends
  };

  std::unique_ptr<TaskScheduler> tasks_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<SystemEntry> systems_;
  int walking_ = 0;  // system walks in progress
  bool removedInWalk_ = false;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace bd::engine
