#pragma once
#include <deque>
#include <map>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace bd::engine {

// Plays nothing but keeps time: a voice runs for its clip's length (divided by its pitch) of
// real time, loops forever when asked, and every start is recorded for tests.
class NullAudioBackend : public AudioBackend {
 public:
  struct Voice {
    AudioClipPtr clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    float elapsed = 0;  // seconds of the clip played (pitch included), wrapping when looping
  };
  struct PlayRecord {
    std::string clip;
    float volume;
    bool loop;
  };

  std::string_view Name() const override { return "null"; }
  VoiceId Play(const AudioClipPtr& clip, float volume, float pitch, bool loop) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetVolume(VoiceId voice, float volume) override;
  void SetPitch(VoiceId voice, float pitch) override;
  void StopAll() override;
  void Update(float realDelta) override;

  // For tests and diagnostics.
  const Voice* Find(VoiceId voice) const;
  int activeVoiceCount() const { return static_cast<int>(voices_.size()); }
  int64_t playCount() const { return playCount_; }
  // The latest starts, oldest first (a bounded window: a long muted run keeps no history).
  const std::deque<PlayRecord>& recentPlays() const { return recent_; }
  void ClearHistory();
  static constexpr size_t kHistory = 256;

 private:
  std::map<VoiceId, Voice> voices_;
  std::deque<PlayRecord> recent_;
  int64_t playCount_ = 0;
  VoiceId next_ = 1;
};

}  // namespace bd::engine
