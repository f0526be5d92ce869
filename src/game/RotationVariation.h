#pragma once
#include "engine/tween/AnimationCurve.h"

namespace bd {

// One step of a wheel's rotation program: turn by `z` degrees (sign = direction, relative to
// where the previous step stopped) over `time` seconds, progress shaped by `curve`.
struct RotationVariation {
  float time = 0;
  float z = 0;
  // Maps elapsed fraction 0..1 to progress 0..1; an empty curve counts as linear.
  engine::AnimationCurve curve;

  // Progress of the step at elapsed fraction t (0..1).
  float Progress(float t) const;
};

}  // namespace bd
