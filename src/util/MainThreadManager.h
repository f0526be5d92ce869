#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bd {

// Hand-over of work from another thread to the main thread: RunOnMainThread queues the action,
// and the engine's frame loop runs it on the main thread at the end of a later frame.
class MainThreadManager {
 public:
  // Captures the calling (main) thread and hooks the queue into the running engine's frame loop.
  // Called once at SDK start-up; calling it again with a new engine hooks that one.
  static void Init();
  // Safe from any thread. Actions queued before Init run once Init has hooked the loop.
  static void RunOnMainThread(std::function<void()> action);
  // Runs every queued action on the calling thread, in queue order (the frame loop's hook).
  static void RunPending();
  static bool IsMainThread();

 private:
  // What Init captures: the main thread and the queue the frame loop drains.
  struct Context {
    std::thread::id mainThread;
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
  };
  static MainThreadManager& Instance();
  std::shared_ptr<Context> m_mainThreadContext = std::make_shared<Context>();
};

}  // namespace bd
