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

  void AddSystem(std::shared_ptr<EngineSystem> s) { systems_.push_back(std::move(s)); }
  template <class T>
  T* FindSystem() const {
    for (auto& s : systems_)
      if (auto p = dynamic_cast<T*>(s.get())) return p;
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

  std::unique_ptr<TaskScheduler> tasks_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<std::shared_ptr<EngineSystem>> systems_;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace bd::engine
