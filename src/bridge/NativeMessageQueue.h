#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"

namespace bd {

// Hands work from native code over to the main thread: named messages to one scene object and
// plain callbacks, each due after a delay. Delivered once per frame, after the frame's updates,
// in the order they fell due (ties in the order sent). The queue belongs to the running engine,
// so nothing queued survives it. Main thread only.
class NativeMessageQueue : public engine::EngineSystem {
 public:
  // The queue of the running engine, installed on first use.
  static NativeMessageQueue& Current();

  // `method`(`text`) for the scene object named `objectName`, after `delay` seconds of game
  // time (or of real time when `realTime`).
  void Send(const std::string& objectName, const std::string& method, const std::string& text, float delay = 0,
            bool realTime = false);
  void Post(std::function<void()> fn, float delay = 0, bool realTime = false);

  // Delivers a message at once: every receiver on the first active object of that name, in the
  // live scenes, is offered it. False (and a warning) when the object is missing or no component
  // on it handles the message.
  static bool Deliver(const std::string& objectName, const std::string& method, const std::string& text);

  size_t Pending() const { return entries_.size(); }
  void EndFrame() override;

 private:
  struct Entry {
    double due;
    bool realTime;
    uint64_t order;
    std::function<void()> fn;
  };
  std::vector<Entry> entries_;
  uint64_t nextOrder_ = 0;
};

}  // namespace bd
