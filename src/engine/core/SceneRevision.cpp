/*
 * Holds the single change counter that all callers share.
 */
#include "engine/core/SceneRevision.h"

namespace bd::engine {

std::atomic<uint64_t> SceneRevision::value_{0};

}  // namespace bd::engine
