#pragma once
#include <string>

#include "engine/render/DrawList.h"

namespace bd::engine {

// A back end that shows frames: a window, an offscreen surface, or nothing (tests).
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws (and shows) one frame.
  virtual void Draw(const DrawList& frame) = 0;
  // Writes the last drawn frame as a PNG file; false when it cannot (or draws nothing).
  virtual bool SaveScreenshot(const std::string& path) = 0;
  // A new screen came: after the next frame, what that frame did not draw is let go (textures
  // of the last screen; drawn again, they are made again). No effect where nothing is kept.
  virtual void ReleaseUnseenAfterNextFrame() {}
  // Size of the whole output (window or surface) in pixels; the frame's viewport is the
  // portrait 9:16 part of it (Screen::Letterbox).
  virtual int outputWidth() const = 0;
  virtual int outputHeight() const = 0;
};

}  // namespace bd::engine
