#pragma once
#include <memory>

namespace bd::engine {

// A weak reference to an engine object: reads as absent once the object is destroyed,
// so a reference that outlived its target behaves like "none".
// Engine objects live and die on the main thread only, so a reference that has not expired
// points at a living object: reading it takes no lock of the shared count.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(const std::shared_ptr<T>& p) : ptr_(p), raw_(p.get()) {}
  template <class U>
  Handle(const Handle<U>& o) : ptr_(o.weak()), raw_(o.raw_) {}

  T* get() const { return raw_ && !ptr_.expired() && raw_->IsAlive() ? raw_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* other) const { return get() == other; }
  void reset() {
    ptr_.reset();
    raw_ = nullptr;
  }
  const std::weak_ptr<T>& weak() const { return ptr_; }

 private:
  template <class>
  friend class Handle;
  std::weak_ptr<T> ptr_;
  T* raw_ = nullptr;
};

}  // namespace bd::engine
