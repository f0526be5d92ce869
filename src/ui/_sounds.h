#pragma once
#include <string>

#include "engine/audio/AudioClip.h"

namespace bd {

namespace engine {
class AudioSource;
}

// The music description the designer sets on the sound manager.
struct _sounds {
  std::string audioName;            // a name for the designer
  engine::AudioClipPtr audioClip;   // home-screen music
  engine::AudioClipPtr audioInGame; // knife-game music
  bool loop = true;
  float volume = 1;                 // initial music volume, 0 .. 1
  float pitch = 1;
  engine::AudioSource* audioSource = nullptr;  // created at start-up; plays the music
};

}  // namespace bd
