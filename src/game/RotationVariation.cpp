/*
 * Clamps the elapsed fraction before shaping it, so 1.2 is evaluated as 1.
 */
#include "game/RotationVariation.h"

#include "engine/core/Math.h"

namespace bd {

float RotationVariation::Progress(float t) const {
  t = engine::Clamp01(t);
  return curve.empty() ? t : curve.Evaluate(t);
}

}  // namespace bd
