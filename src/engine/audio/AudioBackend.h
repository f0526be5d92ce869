#pragma once
#include <cstdint>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace bd::engine {

// One playing sound of a back end; 0 means none.
using VoiceId = uint64_t;

// What actually makes sound: the SDL_mixer device, or the silent stand-in used without a device,
// with --mute and in tests. Everything runs on the main thread.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string_view Name() const = 0;

  // Starts `clip` at `volume` (0 .. 1; 0 while muted) and `pitch` (playback speed, > 0);
  // 0 when it cannot play.
  virtual VoiceId Play(const AudioClipPtr& clip, float volume, float pitch, bool loop) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  // A change of pitch reaches a playing voice where the back end can do that (not SDL_mixer,
  // which takes it at the next Play).
  virtual void SetPitch(VoiceId, float) {}
  virtual void StopAll() = 0;
  // Once a frame with real (unscaled) seconds: sound plays on while the game is paused.
  virtual void Update(float) {}

  // The back end sounds go to; a silent one until an app or test installs another.
  static AudioBackend& Current();
  static void SetCurrent(AudioBackend* backend);
};

}  // namespace bd::engine
