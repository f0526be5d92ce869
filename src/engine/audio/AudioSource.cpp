/*
 * Plays one main voice for the clip plus overlapping one-shots through the current audio back end.
 * Voice ids mean something only to the back end that issued them, so backend_ is remembered and
 * calls on stored voices are guarded by BackendChanged(). Disabling or destroying the component
 * stops both kinds of voice.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"

namespace bd::engine {

void AudioSource::SetClip(AudioClipPtr c) {
  // Setting the same clip again leaves its voice playing.
  if (c == clip_) return;
  if (voice_ && !BackendChanged()) backend_->Stop(voice_);
  voice_ = 0;
  clip_ = std::move(c);
}

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  if (BackendChanged()) return;
  if (voice_) backend_->SetVolume(voice_, EffectiveVolume());
  // Each one-shot keeps its own scale, so a volume change preserves their relative loudness.
  for (auto& s : oneShots_) backend_->SetVolume(s.voice, EffectiveVolume(s.scale));
}

void AudioSource::SetPitch(float p) {
  pitch_ = std::clamp(p, 0.05f, 3.0f);
  if (voice_ && !BackendChanged()) backend_->SetPitch(voice_, pitch_);
}

void AudioSource::SetMute(bool on) {
  mute_ = on;
  // Passes the unchanged volume through again so playing voices pick up the new mute state.
  SetVolume(volume_);
}

bool AudioSource::isPlaying() const { return voice_ && !BackendChanged() && backend_->IsPlaying(voice_); }

VoiceId AudioSource::voice() const { return isPlaying() ? voice_ : 0; }

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Write(LogLevel::Warning, "cannot play a disabled sound player" +
                                      (gameObject() ? " on " + gameObject()->name() : std::string()));
    return;
  }
  // Play restarts: the old main voice is cut off, while one-shots go on.
  if (voice_ && !BackendChanged()) backend_->Stop(voice_);
  voice_ = 0;
  if (!clip_) return;
  backend_ = &AudioBackend::Current();
  voice_ = backend_->Play(clip_, EffectiveVolume(), pitch_, loop_);
}

void AudioSource::Stop() {
  if (voice_ && !BackendChanged()) backend_->Stop(voice_);
  voice_ = 0;
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
  if (!c || !isActiveAndEnabled()) return;
  AudioBackend& b = AudioBackend::Current();
  if (&b != backend_) {
    // Voices of a back end that is gone cannot be stopped any more; forget them.
    oneShots_.clear();
    voice_ = 0;
    backend_ = &b;
  }
  // Finished voices are cleared out here, so the list does not grow with each shot.
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [&](const OneShot& s) { return !b.IsPlaying(s.voice); }),
                  oneShots_.end());
  float scale = std::max(0.0f, volumeScale);
  // A scale above 1 can boost a quiet source, but the result is capped at 1. A voice of 0 did not
  // start and is not kept.
  if (VoiceId v = b.Play(c, std::min(1.0f, EffectiveVolume(scale)), pitch_, false)) oneShots_.push_back({v, scale});
}

// The position is ignored and the voice id dropped, so no source can stop this sound or change it
// later.
void AudioSource::PlayClipAtPoint(const AudioClipPtr& c, Vec2, float volume) {
  if (c) AudioBackend::Current().Play(c, std::clamp(volume, 0.0f, 1.0f), 1, false);
}

void AudioSource::StopEverything() {
  if (!BackendChanged()) {
    if (voice_) backend_->Stop(voice_);
    for (auto& s : oneShots_) backend_->Stop(s.voice);
  }
  voice_ = 0;
  oneShots_.clear();
}

void AudioSource::OnEnable() {
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { StopEverything(); }

void AudioSource::OnDestroy() { StopEverything(); }

}  // namespace bd::engine
