#include "engine/core/Engine.h"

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
  auto scenes = scenes_->Scenes();
  for (Scene* s : scenes) s->RunStarts();
  for (auto& sys : std::vector(systems_))
    for (Scene* s : scenes) sys->PreUpdate(*s);
  for (Scene* s : scenes) s->RunUpdates();
  tasks_->Tick();
  tweens_->Tick();
  for (Scene* s : scenes) s->RunLateUpdates();
  for (auto& sys : std::vector(systems_))
    for (Scene* s : scenes) sys->PostUpdate(*s);
  for (Scene* s : scenes) s->FlushDestroyed();
  for (auto& sys : std::vector(systems_)) sys->EndFrame();
  Input::EndFrame();
  Time::EndFrame();
  scenes_->EndFrame();
}

}  // namespace bd::engine
