/*
 * Routes each voice to the silent back end or the real device and hands out ids of its own, since
 * the two number their voices separately. voices_ maps an outer id to the inner one and its side,
 * and BackendOf picks the target for later calls.
 */
#include "engine/audio/LazyAudioBackend.h"

namespace bd::engine {

LazyAudioBackend::LazyAudioBackend(Opener open) : open_(std::move(open)) {}

LazyAudioBackend::~LazyAudioBackend() { StopAll(); }

std::string_view LazyAudioBackend::Name() const {
  if (device_) return device_->Name();
  return tried_ ? "null (no device)" : "deferred (opened on the first audible sound)";
}

bool LazyAudioBackend::EnsureDevice() {
  if (device_) return true;
  if (tried_) return false;
  // Set before the opener runs, so a failure is remembered and not tried again.
  tried_ = true;
  // The opener logs what it opened, or why it could not.
  if (open_) device_ = open_();
  return device_ != nullptr;
}

VoiceId LazyAudioBackend::Play(const AudioClipPtr& clip, float volume, float pitch, bool loop) {
  if (!clip) return 0;
  Voice v;
  // The volume test comes first, so a silent start never reaches EnsureDevice.
  v.onDevice = volume > 0 && EnsureDevice();
  v.inner = BackendOf(v).Play(clip, volume, pitch, loop);
  if (v.inner == 0) return 0;
  const VoiceId id = next_++;
  voices_[id] = v;
  return id;
}

void LazyAudioBackend::Stop(VoiceId voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  BackendOf(it->second).Stop(it->second.inner);
  voices_.erase(it);
}

bool LazyAudioBackend::IsPlaying(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it != voices_.end() && BackendOf(it->second).IsPlaying(it->second.inner);
}

void LazyAudioBackend::SetVolume(VoiceId voice, float volume) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Voice& v = it->second;
  if (!v.onDevice && volume > 0) {
    const NullAudioBackend::Voice* silent = silent_.Find(v.inner);
    if (silent && silent->loop && EnsureDevice()) {
      // Started on the device before the silent voice is stopped: `silent` points into that voice,
      // and if the device refuses, the silent one carries on. The caller's id stays the same, but
      // the elapsed time is not passed on.
      const VoiceId moved = device_->Play(silent->clip, volume, silent->pitch, true);
      if (moved != 0) {
        silent_.Stop(v.inner);
        v = Voice{true, moved};
        return;
      }
    }
  }
  BackendOf(v).SetVolume(v.inner, volume);
}

void LazyAudioBackend::SetPitch(VoiceId voice, float pitch) {
  auto it = voices_.find(voice);
  if (it != voices_.end()) BackendOf(it->second).SetPitch(it->second.inner, pitch);
}

void LazyAudioBackend::StopAll() {
  silent_.StopAll();
  if (device_) device_->StopAll();
  voices_.clear();
}

void LazyAudioBackend::Update(float realDelta) {
  silent_.Update(realDelta);
  if (device_) device_->Update(realDelta);
  // Runs after both back ends have advanced, to drop voices that have just ended.
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (BackendOf(it->second).IsPlaying(it->second.inner)) ++it;
    else it = voices_.erase(it);
  }
}

}  // namespace bd::engine
