#pragma once
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/core/EngineSystem.h"

namespace bd::engine {

class Engine;

// Owns the audio back end for the engine's life and gives it real time once a frame.
class AudioSystem : public EngineSystem {
 public:
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;

  AudioBackend& backend() { return *backend_; }
  // Swaps the back end (the old one falls silent).
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  void EndFrame() override;

 private:
  std::unique_ptr<AudioBackend> backend_;
};

// Hooks audio into the engine with `backend`, or the silent back end when it is null (no
// device, --mute, tests). A second call swaps the back end. Returns the back end in use.
AudioBackend& InstallAudio(Engine& engine, std::unique_ptr<AudioBackend> backend = nullptr);

}  // namespace bd::engine
