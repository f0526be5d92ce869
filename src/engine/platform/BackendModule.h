#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/platform/FrontEnd.h"

namespace bd::engine {

// What the SDL back ends offer the app: a window, offscreen drawing, a sound device.
struct SdlBackends {
  // Null (with the reason) when no window can be opened, e.g. without a display.
  std::unique_ptr<FrontEnd> (*createWindow)(const std::string& title, int width, int height, std::string* error);
  std::unique_ptr<FrontEnd> (*createOffscreen)(int width, int height, std::string* error);
  // Null (with a log line) when there is no sound device.
  std::unique_ptr<AudioBackend> (*openAudio)(int channels);
};

// The SDL back ends live in a module of their own beside the program ("bladeduel-sdl.so"),
// opened only when a run needs a window, offscreen pictures or sound. SDL brings some fifty
// libraries (X11, Wayland, PulseAudio and its codecs, FreeType, HarfBuzz, GLib) that a headless
// run never uses. The module resolves the engine's symbols in the program, so there is one
// engine in the process; it is never unloaded.
class BackendModule {
 public:
  static constexpr const char* kFileName = "bladeduel-sdl.so";
  // The back ends, loading the module on first use; null with the reason in `error`.
  static const SdlBackends* Sdl(std::string* error = nullptr);
  // True once the module is in the process (nothing is loaded by asking).
  static bool SdlLoaded();
};

}  // namespace bd::engine
