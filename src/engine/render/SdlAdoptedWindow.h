#pragma once
#include <string>

struct SDL_Window;

namespace bd::engine {

// What SDL 2 does for the X11 windows it makes but not for a window it adopts
// (SDL_CreateWindowFrom): it selects no input on it, so its connection would get no mouse, keys,
// focus, exposures or size changes. Kept apart so that Xlib's macros stay out of other files.
class SdlAdoptedWindow {
 public:
  // Selects on SDL's own connection the events SDL selects for its windows; false (with the
  // reason) when the window is not an X11 one.
  static bool SelectInput(SDL_Window* window, std::string* error);
};

}  // namespace bd::engine
