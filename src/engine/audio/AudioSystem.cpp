/*
 * Owns one audio back end, publishes it as the current one and passes it unscaled time at the end
 * of a frame. The constructor and later swaps both go through SetBackend, which turns null into
 * the silent back end, so backend_ is set from then on.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"

namespace bd::engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) { SetBackend(std::move(backend)); }

AudioSystem::~AudioSystem() {
  backend_->StopAll();
  // Cleared only while Current still points at this back end; one that something else has
  // published stays in place.
  if (&AudioBackend::Current() == backend_.get()) AudioBackend::SetCurrent(nullptr);
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) backend = std::make_unique<NullAudioBackend>();
  if (backend_) {
    backend_->StopAll();
    if (&AudioBackend::Current() == backend_.get()) AudioBackend::SetCurrent(nullptr);
  }
  backend_ = std::move(backend);
  AudioBackend::SetCurrent(backend_.get());
  Log::Write(LogLevel::Info, "audio: " + std::string(backend_->Name()));
}

void AudioSystem::EndFrame() { backend_->Update(Time::unscaledDeltaTime()); }

AudioBackend& InstallAudio(Engine& engine, std::unique_ptr<AudioBackend> backend) {
  if (AudioSystem* s = engine.FindSystem<AudioSystem>()) {
    s->SetBackend(std::move(backend));
    return s->backend();
  }
  auto s = std::make_shared<AudioSystem>(std::move(backend));
  engine.AddSystem(s);
  return s->backend();
}

}  // namespace bd::engine
