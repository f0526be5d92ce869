#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/SoftwareCanvas.h"

struct xcb_connection_t;

namespace bd::engine {

// A top-level X window made on a connection of our own, to show the first frames before SDL's
// video set-up (tens of milliseconds: its connections, extensions, atoms and input method) has
// run. It carries what SDL puts on its own windows (title, class, hints, pid, type, protocols),
// shows frames from a shared-memory image (a plain image put where the display has no MIT-SHM)
// and is then handed to SDL (SDL_CreateWindowFrom), which draws and reads input from then on.
//
// The window belongs to this connection: it stays open for the window's life and the window is
// destroyed through it. A window manager sends WM_DELETE_WINDOW to the window's creator, so
// Poll keeps reporting close requests after the hand-over too.
class XcbWindow {
 public:
  struct Settings {
    std::string title;
    std::string wmClass;  // both parts of WM_CLASS, as SDL sets them
    int width = 1, height = 1;
    int minWidth = 1, minHeight = 1;
    bool bypassCompositor = true;  // _NET_WM_BYPASS_COMPOSITOR 1, as SDL sets on normal windows
    bool sharedMemory = true;      // MIT-SHM where the display has it; false: plain image requests
  };
  struct Events {
    bool closeRequested = false;  // WM_DELETE_WINDOW from the window manager
    bool exposed = false;         // the window's pixels were lost
    bool resized = false;         // width() and height() changed
    bool lost = false;            // the connection to the display broke
  };

  // Connects to DISPLAY, makes the window centred on the default screen, maps it and waits
  // (bounded) until it is mapped. Null with the reason when the display cannot be reached or its
  // default visual is not 32-bit 0xXXRRGGBB.
  static std::unique_ptr<XcbWindow> Open(const Settings& settings, std::string* error);
  ~XcbWindow();
  XcbWindow(const XcbWindow&) = delete;
  XcbWindow& operator=(const XcbWindow&) = delete;

  uint32_t id() const { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Whether frames go through a shared-memory image (false: plain image requests).
  bool sharedMemory() const { return shmSeg_ != 0; }

  // The frame's pixels at the window's size (0xXXRRGGBB, pitch() bytes a row), made or made
  // again on demand; null when no memory could be had.
  uint32_t* Pixels();
  size_t pitch() const { return static_cast<size_t>(imageW_) * 4; }
  // Puts the areas of the image on the window and returns once the server has taken them.
  bool Show(const std::vector<PixelRect>& areas);
  // Reads what came on the connection without waiting. Exposes re-put the last image here.
  Events Poll();
  // For the hand-over: lets go of the image and stops selecting events; close requests still
  // come (a client message to the creator needs no selection).
  void Release();

 private:
  XcbWindow() = default;
  bool MakeImage(int w, int h);
  void FreeImage();
  bool PutAll();
  bool WaitMapped(int timeoutMs);

  xcb_connection_t* c_ = nullptr;
  uint32_t window_ = 0, gc_ = 0, root_ = 0;
  uint32_t wmProtocols_ = 0, wmDelete_ = 0;
  uint8_t depth_ = 24;
  int width_ = 0, height_ = 0;
  bool shmAvailable_ = false;
  uint32_t shmSeg_ = 0;
  int shmId_ = -1;
  uint32_t* pixels_ = nullptr;   // the shared segment, or plain_'s data
  std::vector<uint32_t> plain_;  // without MIT-SHM
  int imageW_ = 0, imageH_ = 0;
  bool shown_ = false;
  bool released_ = false;
  uint32_t maxRequestBytes_ = 0;
};

}  // namespace bd::engine
