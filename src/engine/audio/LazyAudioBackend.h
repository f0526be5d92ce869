#pragma once
#include <functional>
#include <map>
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/NullAudioBackend.h"

namespace bd::engine {

// Opens the sound device only when there is something to hear: the first sound played (or a
// looping one turned up) at a volume above 0. Until then voices run silently, keeping time, so
// a muted or silent run never opens the device (nor the sound server's client behind it). A
// device that cannot be opened is tried once; sounds then stay silent.
class LazyAudioBackend : public AudioBackend {
 public:
  using Opener = std::function<std::unique_ptr<AudioBackend>()>;
  explicit LazyAudioBackend(Opener open);
  ~LazyAudioBackend() override;

  std::string_view Name() const override;
  VoiceId Play(const AudioClipPtr& clip, float volume, float pitch, bool loop) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  // A looping voice started silently moves to the device when it becomes audible; a one-shot
  // one plays out silently.
  void SetVolume(VoiceId voice, float volume) override;
  void SetPitch(VoiceId voice, float pitch) override;
  void StopAll() override;
  void Update(float realDelta) override;

  // The device, once opened; null before (and after a failed open).
  AudioBackend* device() const { return device_.get(); }
  bool tried() const { return tried_; }

 private:
  struct Voice {
    bool onDevice = false;
    VoiceId inner = 0;
  };
  // True when the device is open, opening it on the first call.
  bool EnsureDevice();
  AudioBackend& BackendOf(const Voice& v) { return v.onDevice ? *device_ : static_cast<AudioBackend&>(silent_); }
  const AudioBackend& BackendOf(const Voice& v) const {
    return v.onDevice ? static_cast<const AudioBackend&>(*device_) : silent_;
  }

  Opener open_;
  bool tried_ = false;
  std::unique_ptr<AudioBackend> device_;
  NullAudioBackend silent_;
  std::map<VoiceId, Voice> voices_;
  VoiceId next_ = 1;
};

}  // namespace bd::engine
