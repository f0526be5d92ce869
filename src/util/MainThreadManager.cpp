/*
 * Collects actions under a mutex and runs them in batches from an end-of-frame hook. Init records
 * the calling thread and installs the hook; without an engine, actions stay queued.
 */
#include "util/MainThreadManager.h"

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "util/GameLog.h"

namespace bd {

namespace {
// Drains the queue once per frame, after every scene has run.
class MainThreadPump : public engine::EngineSystem {
 public:
  void EndFrame() override { MainThreadManager::RunPending(); }
};
}  // namespace

MainThreadManager& MainThreadManager::Instance() {
  static MainThreadManager _instance;
  return _instance;
}

void MainThreadManager::Init() {
  auto& ctx = *Instance().m_mainThreadContext;
  {
    std::lock_guard lock(ctx.mutex);
    ctx.mainThread = std::this_thread::get_id();
  }
  if (!engine::Engine::Exists()) {
    GameLog::Error("MainThreadManager.Init without a running engine; queued actions wait");
    return;
  }
  engine::Engine& eng = engine::Engine::Get();
  // The lookup keeps a repeated Init from adding a second pump to the same engine.
  if (!eng.FindSystem<MainThreadPump>()) eng.AddSystem(std::make_shared<MainThreadPump>());
}

void MainThreadManager::RunOnMainThread(std::function<void()> action) {
  if (!action) return;
  auto& ctx = *Instance().m_mainThreadContext;
  std::lock_guard lock(ctx.mutex);
  ctx.queue.push_back(std::move(action));
}

void MainThreadManager::RunPending() {
  auto& ctx = *Instance().m_mainThreadContext;
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(ctx.mutex);
    // The batch runs after the lock is released, so an action may call RunOnMainThread without
    // deadlocking on the mutex.
    batch.swap(ctx.queue);
  }
  // Actions queued by these run in a later frame.
  for (auto& fn : batch) fn();
}

bool MainThreadManager::IsMainThread() {
  auto& ctx = *Instance().m_mainThreadContext;
  std::lock_guard lock(ctx.mutex);
  // Before Init the stored id is the default one, which matches no running thread, so the answer
  // is false.
  return ctx.mainThread == std::this_thread::get_id();
}

}  // namespace bd
