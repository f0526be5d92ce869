/*
 * Simulates playback by keeping a voice in a map for as long as its sound would last. Update
 * advances the voices and removes finished ones, so being in the map is what IsPlaying reports.
 * Play also logs the start, dropping the oldest record beyond kHistory.
 */
#include "engine/audio/NullAudioBackend.h"

#include <cmath>

namespace bd::engine {

VoiceId NullAudioBackend::Play(const AudioClipPtr& clip, float volume, float pitch, bool loop) {
  if (!clip) return 0;
  VoiceId id = next_++;
  voices_[id] = Voice{clip, volume, pitch, loop, 0};
  ++playCount_;
  recent_.push_back({clip->name(), volume, loop});
  if (recent_.size() > kHistory) recent_.pop_front();
  return id;
}

void NullAudioBackend::Stop(VoiceId voice) { voices_.erase(voice); }

bool NullAudioBackend::IsPlaying(VoiceId voice) const { return voices_.count(voice) > 0; }

void NullAudioBackend::SetVolume(VoiceId voice, float volume) {
  auto it = voices_.find(voice);
  if (it != voices_.end()) it->second.volume = volume;
}

void NullAudioBackend::SetPitch(VoiceId voice, float pitch) {
  auto it = voices_.find(voice);
  if (it != voices_.end()) it->second.pitch = pitch;
}

void NullAudioBackend::StopAll() { voices_.clear(); }

void NullAudioBackend::Update(float realDelta) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    float length = v.clip->length();
    v.elapsed += realDelta * v.pitch;
    if (v.elapsed < length) {
      // Still inside the clip.
      ++it;
    } else if (v.loop && length > 0) {
      // Keeps the overshoot, so loops do not drift: 8.02 s into an 8 s clip becomes 0.02. A
      // zero-length clip ends instead, even when looping, as fmod by 0 gives no number.
      v.elapsed = std::fmod(v.elapsed, length);
      ++it;
    } else {
      it = voices_.erase(it);
    }
  }
}

// The pointer holds until that voice is stopped or ends; adding other voices does not move it.
const NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : &it->second;
}

void NullAudioBackend::ClearHistory() {
  recent_.clear();
  playCount_ = 0;
}

}  // namespace bd::engine
