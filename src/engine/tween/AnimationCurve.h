#pragma once
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace bd::engine {

struct Keyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

// A designer curve: key frames joined by cubic Hermite segments with the keys' tangents.
// Outside the keys the end values hold.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  // [{"time":0,"value":0,"inTangent":0,"outTangent":2}, ...]
  static AnimationCurve FromJson(const nlohmann::json& keys);

  float Evaluate(float time) const;
  const std::vector<Keyframe>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }
  float Duration() const { return keys_.empty() ? 0 : keys_.back().time - keys_.front().time; }

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace bd::engine
