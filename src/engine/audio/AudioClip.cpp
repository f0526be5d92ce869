#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>

namespace bd::engine {

namespace {
std::atomic<uint64_t> g_nextClipId{1};
}

AudioClip::AudioClip(std::string name, std::vector<float> data, int frequency, int channels)
    : name_(std::move(name)),
      data_(std::move(data)),
      frequency_(std::max(1, frequency)),
      channels_(std::max(1, channels)),
      id_(g_nextClipId++) {
  // A partial last frame cannot be played; drop it.
  data_.resize(data_.size() - data_.size() % static_cast<size_t>(channels_));
}

float AudioClip::length() const { return static_cast<float>(samples()) / static_cast<float>(frequency_); }

}  // namespace bd::engine
