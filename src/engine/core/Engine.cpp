/*
 * Runs the frame loop and owns what it drives: scenes, tasks, tweens and the added systems. Step
 * and StepFixed differ only in how they set Time before the shared RunFrame. The constructor
 * publishes the one instance that Get returns and resets the static Time and Input, so state from
 * an earlier engine does not carry over.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Input.h"
#include "engine/core/Time.h"

namespace bd::engine {

namespace {
Engine* g_engine = nullptr;
}

Engine::Engine()
    : tasks_(std::make_unique<TaskScheduler>()),
      tweens_(std::make_unique<TweenManager>()),
      scenes_(std::make_unique<SceneManager>()) {
  assert(!g_engine && "one engine at a time");
  g_engine = this;
  Time::Reset();
  Input::Reset();
}

// Scenes unload first, while tasks, tweens and systems still exist, and g_engine is cleared after
// the scene manager is gone, so code run by the unloading can still use Get.
Engine::~Engine() {
  scenes_->UnloadAll();
  tweens_->Clear();
  tasks_->Clear();
  systems_.clear();
  scenes_.reset();
  g_engine = nullptr;
}

Engine& Engine::Get() {
  assert(g_engine && "no engine running");
  return *g_engine;
}

bool Engine::Exists() { return g_engine != nullptr; }

void Engine::AddSystem(std::shared_ptr<EngineSystem> s) {
  if (s) systems_.push_back({std::move(s)});
}

void Engine::RemoveSystem(const EngineSystem* s) {
  auto it = std::find_if(systems_.begin(), systems_.end(),
                         [s](const SystemEntry& e) { return !e.removed && e.system.get() == s; });
  if (it == systems_.end()) return;
  // Erasing during a walk would shift later entries under its index and skip one, so the entry is
  // only marked.
  if (walking_ > 0) {
    it->removed = true;
    removedInWalk_ = true;
  } else {
    systems_.erase(it);
  }
}

template <class Hook>
void Engine::WalkSystems(Hook&& hook) {
  struct Walk {
    Engine& engine;
    explicit Walk(Engine& e) : engine(e) { ++engine.walking_; }
    ~Walk() {
      // Walks can nest, so only the outermost erases. With walking_ at 2, the inner walk's end
      // leaves 1 and the marked entries stay.
      if (--engine.walking_ == 0 && engine.removedInWalk_) {
        engine.removedInWalk_ = false;
        std::erase_if(engine.systems_, [](const SystemEntry& e) { return e.removed; });
      }
    }
  } walk(*this);
  // Entries only ever join at the end while a walk runs, so the first `n` stay where they are;
  // the raw pointer stays good while its entry holds it, even if the vector moves.
  for (size_t i = 0, n = systems_.size(); i < n; ++i) hook(*systems_[i].system);
}

void Engine::Step(float realDelta) {
  Time::BeginFrame(realDelta);
  RunFrame();
}

void Engine::StepFixed(float gameDelta, float realDelta) {
  Time::BeginStep(gameDelta, realDelta);
  RunFrame();
}

void Engine::RunFrame() {
  scenes_->BeginFrame();
  // The list is taken once, so every phase of this frame goes over the same scenes.
  const auto scenes = scenes_->Scenes();
  for (Scene* s : scenes) s->RunStarts();
  WalkSystems([&](EngineSystem& sys) {
    for (Scene* s : scenes) sys.PreUpdate(*s);
  });
  for (Scene* s : scenes) s->RunUpdates();
  tasks_->Tick();
  tweens_->Tick();
  for (Scene* s : scenes) s->RunLateUpdates();
  WalkSystems([&](EngineSystem& sys) {
    for (Scene* s : scenes) sys.PostUpdate(*s);
  });
  for (Scene* s : scenes) s->FlushDestroyed();
  WalkSystems([](EngineSystem& sys) { sys.EndFrame(); });
  // Clears the one-frame flags after every phase has read them; input for the next frame must be
  // fed after this point.
  Input::EndFrame();
  Time::EndFrame();
  scenes_->EndFrame();
}

}  // namespace bd::engine
