#pragma once
#include <string_view>

namespace bd::engine {

enum class Ease {
  Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine,
  InBack, OutBack, InOutBack, InBounce, OutBounce, InOutBounce, OutElastic, InExpo, OutExpo
};

// Eased progress for t in [0, 1].
float Evaluate(Ease ease, float t);
// By name as designers write it ("OutQuad", "InOutSine", ...); Linear for unknown names.
Ease EaseFromName(std::string_view name);

}  // namespace bd::engine
