#pragma once
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace bd::engine {

// A sound player on a scene object: one clip that plays from its start (optionally looping),
// plus fire-and-forget one-shots. Playback stops when the component is disabled, its object
// deactivated, or it is destroyed. Sound is not positional: the game is 2D.
class AudioSource : public Component {
 public:
  const AudioClipPtr& clip() const { return clip_; }
  // Changing the clip stops what is playing, as a player swapping its tape would.
  void SetClip(AudioClipPtr c);
  bool loop() const { return loop_; }
  void SetLoop(bool on) { loop_ = on; }
  // 0 .. 1.
  float volume() const { return volume_; }
  void SetVolume(float v);
  // Playback speed, 0.05 .. 3 (no reverse play). Taken at the next Play by the SDL back end.
  float pitch() const { return pitch_; }
  void SetPitch(float p);
  // A muted source keeps playing silently, so unmuting does not restart it.
  bool mute() const { return mute_; }
  void SetMute(bool on);
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool on) { playOnAwake_ = on; }

  // The main clip is playing (one-shots do not count).
  bool isPlaying() const;
  // Plays the clip from its start (restarting it when it is already playing).
  void Play();
  void Stop();
  // Plays `c` once over whatever is playing, at volume × volumeScale.
  void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1);
  // Plays `c` once, on no object; the position is accepted for the engine's usual signature.
  static void PlayClipAtPoint(const AudioClipPtr& c, Vec2 position, float volume = 1);

  // The voice of the main clip on the current back end (0 when none).
  VoiceId voice() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct OneShot {
    VoiceId voice;
    float scale;
  };
  float EffectiveVolume(float scale = 1) const { return mute_ ? 0.0f : volume_ * scale; }
  bool BackendChanged() const { return backend_ != &AudioBackend::Current(); }
  void StopEverything();

  AudioClipPtr clip_;
  bool loop_ = false;
  float volume_ = 1;
  float pitch_ = 1;
  bool mute_ = false;
  bool playOnAwake_ = false;
  VoiceId voice_ = 0;
  AudioBackend* backend_ = nullptr;  // where voice_ and the one-shots play
  std::vector<OneShot> oneShots_;
};

}  // namespace bd::engine
