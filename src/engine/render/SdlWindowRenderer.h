#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace bd::engine {

class SdlRenderer;
class SoftwareRenderer;
class XcbWindow;

// A resizable window drawn by our own rasteriser straight into the window's surface (or by a
// GPU renderer of SDL's when asked for), vertical sync off so the app's frame pacing rules; the
// game sits in a 9:16 letter box inside it. A frame equal to the one shown is neither painted
// nor presented (an idle screen costs nothing); on the surface, whose pixels stay between
// frames, only what changed is painted and only those areas are sent to the display.
//
// On an X11 display the software path starts in a window of our own (XcbWindow) with SDL's video
// not started: the first frames are shown without waiting for SDL's set-up. HandOver then starts
// SDL's video and gives it the same window, which SDL draws and reads input from. Without X11, with
// a GPU renderer asked for, or when the own window cannot be made, SDL makes the window at once.
class SdlWindowRenderer : public Renderer {
 public:
  static std::unique_ptr<SdlWindowRenderer> Create(const std::string& title, int width, int height, std::string* error = nullptr);
  ~SdlWindowRenderer() override;

  // Whether the window would be an X11 one that we can make ourselves (DISPLAY set; SDL's video
  // driver not chosen, or x11; SDL's software path); BLADEDUEL_EARLY_WINDOW=0 turns it off.
  static bool EarlyWindowWanted();
  // Starts SDL's video and lets it adopt the early window (no second window); when that fails,
  // SDL makes a window of its own as without the early path, with one log line. True when SDL has
  // a window; at once when there was no early window.
  bool HandOver(std::string* error);
  // The window of our own, before and after the hand-over; null when SDL made the window.
  XcbWindow* earlyWindow() const { return xcb_.get(); }
  // Frames still go to the early window (SDL has not taken it yet).
  bool early() const { return xcb_ && !window_; }

  void Draw(const DrawList& frame) override;
  // The window's pixels were lost or resized: the next frame is painted and shown whole.
  void RepaintAll() { repaintAll_ = true; }
  // Frames painted and presented so far (frames equal to the one shown are not).
  int64_t paintedFrames() const { return painted_; }
  bool software() const { return software_; }
  // What draws: "software canvas" or the name of SDL's renderer.
  std::string backEndName() const;
  // Draws the last frame again offscreen at the window's size and writes that.
  bool SaveScreenshot(const std::string& path) override;
  void ReleaseUnseenAfterNextFrame() override;
  int outputWidth() const override;
  int outputHeight() const override;
  // Output pixels per window coordinate (above 1 on high-density displays).
  float pixelRatioX() const;
  float pixelRatioY() const;
  SDL_Window* window() const { return window_; }

 private:
  SdlWindowRenderer() = default;
  // SDL's video and its own window, as without an early window.
  bool OpenSdlWindow(int width, int height, std::string* error);
  // SDL's video and the early window adopted; false (nothing of SDL's window left) on failure.
  bool AdoptEarlyWindow(std::string* error);
  // Paints the frame whole or only its changes; false when nothing changed.
  bool PaintCanvas(const DrawList& frame);
  // Paints on the early window's image and puts the painted areas on the window.
  bool DrawEarly(const DrawList& frame);
  // The window's surface, made again after a resize; null when SDL cannot give one.
  SDL_Surface* Surface();
  // Paints on the window's surface and sends the painted areas to the display.
  bool DrawOnSurface(const DrawList& frame);
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> drawer_;      // GPU
  std::unique_ptr<SoftwareRenderer> canvas_;  // software: on the window's surface
  SDL_Surface* surface_ = nullptr;            // the surface drawn on last (SDL's)
  int surfaceW_ = 0, surfaceH_ = 0;
  // The surface's pixels when they are not 0xXXRRGGBB: drawn here, then converted.
  std::vector<uint32_t> staging_;
  bool warnedNoSurface_ = false;
  DrawList shown_;
  bool hasShown_ = false;
  bool repaintAll_ = true;
  bool software_ = false;
  int64_t painted_ = 0;
  std::string title_;
  std::unique_ptr<XcbWindow> xcb_;  // the window of our own: outlives SDL's hold on it
  const uint32_t* earlyPixels_ = nullptr;
  std::chrono::steady_clock::time_point earlyShownAt_{};
  bool sdlDrawnLogged_ = false;
  bool acquired_ = false;       // SDL and its fonts, for the early window
  bool videoAcquired_ = false;  // SDL's video
};

}  // namespace bd::engine
