#pragma once
#include <string>

namespace bd::engine {

class SdlFontCache;

// Starts and stops SDL, SDL_ttf and SDL_image for the SDL back ends. Counted: every successful
// Acquire needs one Release; the last Release shuts everything down (fonts, SDL_ttf, SDL_image,
// SDL), so sanitizer runs see no leftovers of ours.
class SdlRuntime {
 public:
  // video: also the window and event subsystems. False (with a message) when SDL cannot start.
  static bool Acquire(bool video, std::string* error);
  static void Release(bool video);
  // The fonts of the running runtime; null before Acquire or when no font file could be opened.
  static SdlFontCache* Fonts();
};

}  // namespace bd::engine
