#pragma once
#include <string>

namespace bd::engine {

// What shows frames and gathers input: a window, an offscreen surface, or nothing.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Feeds pending input events to Input; false once the user asked to close.
  virtual bool PumpEvents() { return true; }
  // Draws the live scenes.
  virtual void Present() {}
  // Writes the last presented frame as PNG; false when this front end draws nothing.
  virtual bool WriteScreenshot(const std::string&) { return false; }
  // Frames are paced to the target frame rate (a window) or stepped as fast as possible.
  virtual bool Interactive() const { return false; }
};

}  // namespace bd::engine
