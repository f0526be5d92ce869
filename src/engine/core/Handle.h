#pragma once
#include <memory>

namespace bd::engine {

// A weak reference to an engine object: reads as absent once the object is destroyed,
// so a reference that outlived its target behaves like "none".
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(const std::shared_ptr<T>& p) : ptr_(p) {}
  template <class U>
  Handle(const Handle<U>& o) : ptr_(o.weak()) {}

  T* get() const {
    auto p = ptr_.lock();
    return p && p->IsAlive() ? p.get() : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* other) const { return get() == other; }
  void reset() { ptr_.reset(); }
  const std::weak_ptr<T>& weak() const { return ptr_; }

 private:
  std::weak_ptr<T> ptr_;
};

}  // namespace bd::engine
