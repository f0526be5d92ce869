#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace bd::test {

// A clip of `seconds` at a steady `level`, 1000 samples a second: long enough to time, cheap to make.
inline engine::AudioClipPtr ToneClip(const char* name, float seconds, float level = 0.5f) {
  return std::make_shared<engine::AudioClip>(name, std::vector<float>(static_cast<size_t>(seconds * 1000), level), 1000);
}

}  // namespace bd::test
