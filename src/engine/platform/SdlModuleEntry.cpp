// The one symbol the SDL module offers the program (see BackendModule).
#include "engine/audio/SdlAudioBackend.h"
#include "engine/platform/BackendModule.h"
#include "engine/render/SdlOffscreenFrontEnd.h"
#include "engine/render/SdlWindowFrontEnd.h"

namespace {

std::unique_ptr<bd::engine::FrontEnd> CreateWindow(const std::string& title, int width, int height, std::string* error) {
  return bd::engine::SdlWindowFrontEnd::Create(title, width, height, error);
}

std::unique_ptr<bd::engine::FrontEnd> CreateOffscreen(int width, int height, std::string* error) {
  return bd::engine::SdlOffscreenFrontEnd::Create(width, height, error);
}

std::unique_ptr<bd::engine::AudioBackend> OpenAudio(int channels) { return bd::engine::SdlAudioBackend::Open(channels); }

}  // namespace

// C linkage keeps the name unmangled and default visibility keeps it exported even under a
// hidden-symbols build, so it can be looked up by its plain name.
extern "C" __attribute__((visibility("default"))) const bd::engine::SdlBackends* bd_sdl_backends() {
  // Static storage keeps the returned pointer valid for as long as the module stays loaded; the
  // caller does not own it.
  static const bd::engine::SdlBackends backends{&CreateWindow, &CreateOffscreen, &OpenAudio};
  return &backends;
}
