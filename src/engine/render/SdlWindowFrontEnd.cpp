/*
 * Feeds the window's mouse, wheel, keyboard and text events into Input and keeps the screen size
 * in step with the window. The window may start out as an early one, polled through XcbWindow,
 * until FirstFrameShown hands it to SDL. PumpEvents polls the early window first and, once SDL has
 * taken over, also drains SDL's queue; it returns false when the window was asked to close or the
 * display connection was lost.
 */
#include "engine/render/SdlWindowFrontEnd.h"

#include <SDL2/SDL.h>

#include <optional>

#include "engine/core/Input.h"
#include "engine/platform/Log.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindowRenderer.h"
#include "engine/render/XcbWindow.h"

namespace bd::engine {

namespace {
// Keys not listed give nullopt, and PumpEvents then feeds no event for them; both Enter keys
// become Return.
std::optional<Key> MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_AC_BACK: return Key::Back;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_F1: return Key::F1;
    default: return std::nullopt;
  }
}
}  // namespace

std::unique_ptr<SdlWindowFrontEnd> SdlWindowFrontEnd::Create(const std::string& title, int width, int height, std::string* error) {
  auto r = SdlWindowRenderer::Create(title, width, height, error);
  if (!r) return nullptr;
  return std::unique_ptr<SdlWindowFrontEnd>(new SdlWindowFrontEnd(std::move(r)));
}

// The base class holds the renderer, and window_ is a typed pointer to the same object. It is read
// from renderer_ because r has already been moved from by then.
SdlWindowFrontEnd::SdlWindowFrontEnd(std::unique_ptr<SdlWindowRenderer> r)
    : RenderFrontEnd(std::move(r)), window_(static_cast<SdlWindowRenderer*>(renderer_.get())) {}

// Scales window coordinates to output pixels, then subtracts the letterbox offset. With a ratio of
// 2 and v.x = 100, a click at wx = 300 lands at 300 * 2 - 100 = 500; points in the left or top bar
// come out negative.
Vec2 SdlWindowFrontEnd::ToScreen(int wx, int wy) const {
  Screen::Viewport v = Screen::Letterbox(window_->outputWidth(), window_->outputHeight());
  return {wx * window_->pixelRatioX() - v.x, wy * window_->pixelRatioY() - v.y};
}

bool SdlWindowFrontEnd::FirstFrameShown(std::string* error) {
  if (!window_->HandOver(error)) return false;
  UpdateScreen();
  return true;
}

bool SdlWindowFrontEnd::PumpEarlyWindow() {
  XcbWindow* own = window_->earlyWindow();
  if (!own) return true;
  // A window manager sends its close request to the window's creator, also once SDL draws.
  const XcbWindow::Events e = own->Poll();
  if (e.lost) {
    Log::Write(LogLevel::Error, "the connection to the display was lost");
    lost_ = true;
    return false;
  }
  if (e.closeRequested) return false;
  // Once SDL has the window, resizes are taken from its events instead, so here they count only
  // while the window is early.
  if (window_->early() && e.resized) {
    UpdateScreen();
    window_->RepaintAll();
  }
  return true;
}

bool SdlWindowFrontEnd::PumpEvents() {
  if (!PumpEarlyWindow()) return false;
  // Until SDL has the window, nothing else comes (SDL's video is not started).
  if (window_->early()) return true;
  // A quit does not end the loop: the queue is still drained, and input queued behind it is fed,
  // before false is returned.
  bool open = true;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESIZED) UpdateScreen();
        // The window's pixels may be gone (resized, uncovered, shown again): the next frame is
        // painted and shown whole even if nothing in it changed.
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: window_->RepaintAll(); break;
          default: break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.button == SDL_BUTTON_LEFT) Input::Feed({InputEvent::Type::PointerDown, ToScreen(ev.button.x, ev.button.y)});
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT) Input::Feed({InputEvent::Type::PointerUp, ToScreen(ev.button.x, ev.button.y)});
        break;
      case SDL_MOUSEMOTION: Input::Feed({InputEvent::Type::PointerMove, ToScreen(ev.motion.x, ev.motion.y)}); break;
      case SDL_MOUSEWHEEL: {
        InputEvent e{InputEvent::Type::Wheel};
        float y = ev.wheel.preciseY;
        // SDL marks the direction as flipped under natural scrolling; negating the value gives the
        // wheel the same sign in both modes.
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        e.wheel = y;
        Input::Feed(e);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (auto k = MapKey(ev.key.keysym.sym)) {
          InputEvent e{ev.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp};
          e.key = *k;
          Input::Feed(e);
        }
        break;
      case SDL_TEXTINPUT: {
        InputEvent e{InputEvent::Type::Text};
        e.text = ev.text.text;
        Input::Feed(e);
        break;
      }
      default: break;
    }
  }
  return open;
}

}  // namespace bd::engine
