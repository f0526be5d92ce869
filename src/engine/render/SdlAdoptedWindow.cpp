#include "engine/render/SdlAdoptedWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace bd::engine {

namespace {
// As SDL's X11 driver selects them when it makes a window (its input method's filter asks for
// key events only, which are in here).
constexpr long kSdlWindowEvents = FocusChangeMask | EnterWindowMask | LeaveWindowMask | ExposureMask | ButtonPressMask |
                                  ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask |
                                  PropertyChangeMask | StructureNotifyMask | KeymapStateMask;
}  // namespace

bool SdlAdoptedWindow::SelectInput(SDL_Window* window, std::string* error) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) {
    if (error) *error = SDL_GetError();
    return false;
  }
  if (info.subsystem != SDL_SYSWM_X11) {
    if (error) *error = "SDL's window is not an X11 one";
    return false;
  }
  XSelectInput(info.info.x11.display, info.info.x11.window, kSdlWindowEvents);
  XFlush(info.info.x11.display);
  return true;
}

}  // namespace bd::engine
