#pragma once
#include <atomic>
#include <cstdint>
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
  // The segment the last evaluation fell in: a tween walks its curve forward a step at a
  // time, so the next one is almost always the same or the next. Only a hint (relaxed, since a
  // curve may be read from more than one thread): the segment is checked before it is used,
  // and a miss searches as before, so the value never depends on it.
  struct SegmentHint {
    mutable std::atomic<uint32_t> index{0};
    SegmentHint() = default;
    SegmentHint(const SegmentHint&) {}
    SegmentHint& operator=(const SegmentHint&) { return *this; }
  };
  std::vector<Keyframe> keys_;
  SegmentHint hint_;
};

}  // namespace bd::engine
