#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace bd::engine {

// What a suspended task waits for; checked once per frame by the scheduler.
struct TaskWait {
  enum class Kind { NextFrame, ScaledSeconds, RealSeconds, Condition } kind = Kind::NextFrame;
  double until = 0;                // time point for the two second kinds
  std::function<bool()> condition;  // for Condition
};

// A frame-resumed coroutine. Create one by writing a function returning Task that uses
// co_await NextFrame(), WaitForSeconds(s), WaitForSecondsRealtime(s), WaitUntil(pred)
// or another Task; run it with Component::StartCoroutine.
class Task {
 public:
  struct promise_type {
    TaskWait wait;
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      *done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Task() { Reset(); }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  bool valid() const { return static_cast<bool>(h_); }
  Handle Release() { return std::exchange(h_, {}); }

  // Awaiting a task runs it as a child with the same owner; the parent resumes once it is done.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

struct WaitAwaiter {
  TaskWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};

WaitAwaiter NextFrame();
WaitAwaiter WaitForSeconds(float seconds);          // follows the time scale
WaitAwaiter WaitForSecondsRealtime(float seconds);  // ignores the time scale
// GCC 12 destroys the temporaries of a co_await expression twice: when the condition captures
// an owning value (a shared_ptr, a string), name the awaiter first:
//   auto wait = WaitUntil([p] { return p->done; });
//   co_await wait;
WaitAwaiter WaitUntil(std::function<bool()> condition);

}  // namespace bd::engine
