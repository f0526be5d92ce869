/*
 * Builds curves from sorted key frames and samples them. The constructor puts the keys in time
 * order, and Evaluate relies on that order for its end checks and its search. Evaluate then finds
 * the segment around the time, trying the remembered one first, and blends its two keys.
 */
#include "engine/tween/AnimationCurve.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace bd::engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  // Stable, so keys with equal times keep their given order and form a step: at that time an inner
  // step yields the last of them.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Two keys at the same time would divide by zero, so they get flat tangents.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::FromJson(const nlohmann::json& keys) {
  std::vector<Keyframe> out;
  if (!keys.is_array()) return AnimationCurve{};
  for (auto& k : keys) {
    if (!k.is_object()) continue;
    out.push_back({k.value("time", 0.0f), k.value("value", 0.0f), k.value("inTangent", 0.0f),
                   k.value("outTangent", 0.0f)});
  }
  return AnimationCurve(std::move(out));
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The first key after the time (as an upper bound finds it): keys[i - 1].time <= time < keys[i].time.
  size_t i = hint_.index.load(std::memory_order_relaxed);
  const auto fits = [&](size_t k) { return k > 0 && k < keys_.size() && keys_[k - 1].time <= time && time < keys_[k].time; };
  if (!fits(i)) {
    // A fresh hint of 0 never fits, so this also catches the first segment without a search.
    if (fits(i + 1)) {
      ++i;
    } else {
      i = static_cast<size_t>(
          std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; }) -
          keys_.begin());
      if (i == keys_.size()) return keys_.back().value;  // a time that is not a number
    }
    hint_.index.store(static_cast<uint32_t>(i), std::memory_order_relaxed);
  }
  const Keyframe& b = keys_[i];
  const Keyframe& a = keys_[i - 1];
  float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  float t = (time - a.time) / dt, t2 = t * t, t3 = t2 * t;
  float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
  // Tangents are slopes per unit of time, so dt scales them to the segment. With flat keys (0, 0)
  // and (2, 10), time 0.5 gives t = 0.25, h01 = 0.15625 and the value 1.5625.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace bd::engine
