#pragma once
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace bd::engine {

// The game's sounds, made by code (the game ships no sound files): short effects and two
// seamless music loops, mono at 44.1 kHz. The same name always gives the same samples.
class ClipSynth {
 public:
  static constexpr int kRate = 44100;
  // nullptr for a name it does not know.
  static AudioClipPtr Make(std::string_view name);
  static const std::vector<std::string_view>& Names();
};

}  // namespace bd::engine
