#include "engine/core/Time.h"

#include <algorithm>

namespace bd::engine {

Time::State Time::s_{};

void Time::BeginFrame(float realDelta) {
  s_.unscaledDelta = std::max(0.0f, realDelta);
  s_.unscaledTime += s_.unscaledDelta;
  s_.delta = std::min(s_.unscaledDelta, kMaxDelta) * s_.timeScale;
  s_.time += s_.delta;
}

void Time::BeginStep(float gameDelta, float realDelta) {
  s_.unscaledDelta = std::max(0.0f, realDelta);
  s_.unscaledTime += s_.unscaledDelta;
  // A scale of exactly 1 leaves the step bit for bit as it is.
  s_.delta = std::max(0.0f, gameDelta) * s_.timeScale;
  s_.time += s_.delta;
}

}  // namespace bd::engine
