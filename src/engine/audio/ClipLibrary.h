#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace bd::engine {

// The game's clips by name. A name the synthesiser knows is made on first use and kept; other
// clips can be added by name. Lengths in seconds are given next to each name.
class ClipLibrary {
 public:
  static constexpr const char* kThrow = "throw";               // 0.18, a knife leaves the hand
  static constexpr const char* kWoodHit = "wood_hit";          // 0.12, a knife lands in the wheel
  static constexpr const char* kLastHit = "last_hit";          // 0.5, the landing that clears a wheel
  static constexpr const char* kKnifeClash = "knife_clash";    // 0.25, knife strikes knife
  static constexpr const char* kBomb = "bomb";                 // 0.9
  static constexpr const char* kStar = "star";                 // 0.6
  static constexpr const char* kButtonClick = "button_click";  // 0.06
  static constexpr const char* kBossStart = "boss_start";      // 1.6, sting of the boss banner
  static constexpr const char* kBossEnd = "boss_end";          // 1.6, sting of a beaten boss
  static constexpr const char* kLevelFailed = "level_failed";  // 1.4
  static constexpr const char* kMusicHome = "music_home";      // 9.6 loop, home screen
  static constexpr const char* kMusicGame = "music_game";      // 8.0 loop, knife game

  // The clip, or nullptr (with an error in the log) for an unknown name.
  static AudioClipPtr Get(std::string_view name);
  // Adds or replaces the clip under its own name.
  static void Add(AudioClipPtr clip);
  static bool Has(std::string_view name);
  static std::vector<std::string> Names();
  // Forgets every clip (made ones are made again on the next Get).
  static void Clear();
};

}  // namespace bd::engine
