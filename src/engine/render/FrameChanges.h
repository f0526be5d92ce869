#pragma once
#include <functional>
#include <vector>

#include "engine/render/DrawList.h"

namespace bd::engine {

// Where on screen a frame differs from the one shown before it, so that a back end which keeps
// its pixels between frames paints only those parts. Commands are compared in order (when the
// counts differ, past the equal beginning and end); a pixel outside every changed command's
// bounds, old or new, is covered by the same commands in the same order in both frames.
struct FrameChanges {
  // The size in text pixels of a text command's line; nullopt-like {0, 0} when unknown.
  using TextSize = std::function<Vec2(const DrawCommand&)>;

  bool all = false;          // paint everything (size changed, or most of the screen did)
  std::vector<Rect> areas;   // otherwise these, in the frames' pixels; none: nothing changed

  bool none() const { return !all && areas.empty(); }

  // At most `maxAreas` areas (nearby ones merged); `all` once they cover over `allShare` of it.
  static FrameChanges Between(const DrawList& before, const DrawList& now, const TextSize& textSize, size_t maxAreas = 4,
                              float allShare = 0.6f);
  // The pixels a command may touch (clipped, widened for smoothing); the whole frame when unknown.
  static Rect Bounds(const DrawList& list, const DrawCommand& c, const TextSize& textSize);
  // Whether two commands draw the same pixels.
  static bool Same(const DrawList& a, const DrawCommand& ca, const DrawList& b, const DrawCommand& cb);
};

}  // namespace bd::engine
