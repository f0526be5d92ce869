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
  // Called once the first frame was shown, before the run starts other threads: a window shown
  // early finishes its set-up here. False (with the reason) when no window is left to show on.
  virtual bool FirstFrameShown(std::string* /*error*/) { return true; }
  // True once PumpEvents stopped because the display went away, not because the user closed:
  // the run then ends as failed.
  virtual bool Lost() const { return false; }
};

}  // namespace bd::engine
