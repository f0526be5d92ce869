/*
 * Keeps a pointer, not a copy: the list must outlive lastFrame() readers.
 */
#include "engine/render/NullRenderer.h"

namespace bd::engine {

void NullRenderer::Draw(const DrawList& frame) {
  last_ = &frame;
  ++frames_;
}

}  // namespace bd::engine
