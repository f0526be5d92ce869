/*
 * Maps linear progress to eased progress and looks easings up by name. Most shapes come from
 * tweeny, run from 0 to 1, while the bounce family is built from one local function by mirroring.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include <tweeny/tweeny.h>

namespace bd::engine {

namespace {
using E = tweeny::easing;

// Four parabolas of the same steepness, each shifted to its own low point. Neighbours meet at 1:
// at t = 2 / 2.75 the third piece has t = -0.25 / 2.75, giving 0.0625 + 0.9375.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

float Evaluate(Ease ease, float t) {
  // The ends are returned exactly, whatever rounding the formulas have. In between, the back and
  // elastic shapes may leave the range 0 to 1, so callers must not count on a bounded result.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return E::quadraticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuad: return E::quadraticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuad: return E::quadraticInOut.run(t, 0.0f, 1.0f);
    case Ease::InCubic: return E::cubicIn.run(t, 0.0f, 1.0f);
    case Ease::OutCubic: return E::cubicOut.run(t, 0.0f, 1.0f);
    case Ease::InOutCubic: return E::cubicInOut.run(t, 0.0f, 1.0f);
    case Ease::InSine: return E::sinusoidalIn.run(t, 0.0f, 1.0f);
    case Ease::OutSine: return E::sinusoidalOut.run(t, 0.0f, 1.0f);
    case Ease::InOutSine: return E::sinusoidalInOut.run(t, 0.0f, 1.0f);
    case Ease::InBack: return E::backIn.run(t, 0.0f, 1.0f);
    case Ease::OutBack: return E::backOut.run(t, 0.0f, 1.0f);
    case Ease::InOutBack: return E::backInOut.run(t, 0.0f, 1.0f);
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    // Each half runs the bounce at double speed and half height, the first one mirrored. At t =
    // 0.25, OutBounce(0.5) is 0.765625 and the result 0.1171875; at 0.75 it is 0.8828125, so the
    // halves are symmetric about 0.5.
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case Ease::OutElastic: return E::elasticOut.run(t, 0.0f, 1.0f);
    case Ease::InExpo: return E::exponentialIn.run(t, 0.0f, 1.0f);
    case Ease::OutExpo: return E::exponentialOut.run(t, 0.0f, 1.0f);
  }
  return t;
}

// The match is exact and case-sensitive: "outquad" gives Linear. An easing added to the enum needs
// an entry here too, or its name silently becomes Linear.
Ease EaseFromName(std::string_view n) {
  static const std::pair<std::string_view, Ease> names[] = {
      {"Linear", Ease::Linear},       {"InQuad", Ease::InQuad},         {"OutQuad", Ease::OutQuad},
      {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},       {"OutCubic", Ease::OutCubic},
      {"InOutCubic", Ease::InOutCubic}, {"InSine", Ease::InSine},       {"OutSine", Ease::OutSine},
      {"InOutSine", Ease::InOutSine}, {"InBack", Ease::InBack},         {"OutBack", Ease::OutBack},
      {"InOutBack", Ease::InOutBack}, {"InBounce", Ease::InBounce},     {"OutBounce", Ease::OutBounce},
      {"InOutBounce", Ease::InOutBounce}, {"OutElastic", Ease::OutElastic}, {"InExpo", Ease::InExpo},
      {"OutExpo", Ease::OutExpo}};
  for (auto& [name, e] : names)
    if (name == n) return e;
  return Ease::Linear;
}

}  // namespace bd::engine
