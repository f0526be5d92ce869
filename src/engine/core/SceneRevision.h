#pragma once
#include <atomic>
#include <cstdint>
#include <utility>

namespace bd::engine {

// A count of the changes that can move or resize UI: objects created, destroyed, re-parented,
// re-ordered or (de)activated, components added, removed, enabled or disabled, a UI value set to
// something new, and the pose of a transform that asked to be watched. Work derived from the
// hierarchy (the canvas layout) keeps the count it was done at and is skipped while it holds.
class SceneRevision {
 public:
  static uint64_t value() { return value_.load(std::memory_order_relaxed); }
  // Plain load and store: the engine runs on one thread, and this keeps the hot setters cheap.
  static void Bump() { value_.store(value_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
  // Stores a value into a field, counting a change only when it differs; returns whether it did.
  template <class T, class V>
  static bool Assign(T& field, V&& value) {
    if (field == value) return false;
    field = std::forward<V>(value);
    Bump();
    return true;
  }

 private:
  static std::atomic<uint64_t> value_;
};

}  // namespace bd::engine
