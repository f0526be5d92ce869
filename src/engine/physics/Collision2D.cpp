/*
 * Looks up the other object's transform; null when no object is set.
 */
#include "engine/physics/Collision2D.h"

#include "engine/core/GameObject.h"

namespace bd::engine {

Transform* Collision2D::transform() const { return gameObject ? gameObject->transform() : nullptr; }

}  // namespace bd::engine
