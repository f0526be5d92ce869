#pragma once
#include <memory>

#include "engine/audio/AudioBackend.h"

namespace bd::engine {

// Sound through SDL_mixer: each voice is a mixer channel playing a clip converted to the
// device's format (cached per clip and pitch). Lives in the SDL library; this header is free
// of SDL so the app can name it.
class SdlAudioBackend : public AudioBackend {
 public:
  // Opens the default audio device; nullptr (with a log line) when there is none.
  static std::unique_ptr<AudioBackend> Open(int channels = 32);
  // Clips longer than this that are not made yet are made on a worker thread; the voice starts
  // (on its channel, kept with silence) at the first Update after they are ready.
  static constexpr float kMakeOnTheSpotSeconds = 2.0f;
  ~SdlAudioBackend() override;

  std::string_view Name() const override { return "sdl_mixer"; }
  VoiceId Play(const AudioClipPtr& clip, float volume, float pitch, bool loop) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetVolume(VoiceId voice, float volume) override;
  void StopAll() override;
  void Update(float realDelta) override;

 private:
  struct Impl;
  explicit SdlAudioBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace bd::engine
