/*
 * Opens a window over its own xcb connection, hands out a 32-bit pixel buffer to paint in and
 * copies painted areas from it to the screen. Open checks the display's pixel format, then creates
 * and maps the window. A frame takes Pixels, paints, and calls Show; Poll reads the events and
 * puts the kept image again after an exposure. The buffer is shared memory where the server can
 * attach it, else plain memory copied into requests. After Release there is no buffer, and Pixels
 * and Show refuse.
 */
#include "engine/render/XcbWindow.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace bd::engine {

namespace {

// Bits of WM_HINTS and WM_NORMAL_HINTS (ICCCM 4.1.2.3 and 4.1.2.4).
constexpr uint32_t kInputHint = 1, kStateHint = 2, kNormalState = 1;
constexpr uint32_t kUSPosition = 1, kPMinSize = 16;
// What the first frames need before SDL takes the window: its pixels lost, its size, its end.
constexpr uint32_t kEarlyEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// As long as SDL waits for its own windows to be mapped.
constexpr int kMapTimeoutMs = 1000;

// These values index kAtomNames and the cookie and atom arrays in Open, so the names must stay in
// the same order and kAtomCount must stay last.
enum Atom {
  kWmProtocols, kWmDeleteWindow, kUtf8String, kNetWmName, kNetWmPid, kNetWmWindowType,
  kNetWmWindowTypeNormal, kNetWmBypassCompositor, kWmLocaleName, kAtomCount
};
constexpr const char* kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "UTF8_STRING", "_NET_WM_NAME", "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_BYPASS_COMPOSITOR", "WM_LOCALE_NAME"};

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// ASCII.
bool Ascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

void SetProperty(xcb_connection_t* c, uint32_t window, uint32_t property, uint32_t type, uint8_t format, size_t count,
                 const void* data) {
  // `count` is in units of `format` bits, not bytes: nine 32-bit hints are 9, while text in format
  // 8 counts its bytes.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format, static_cast<uint32_t>(count), data);
}

void SetText(xcb_connection_t* c, uint32_t window, uint32_t property, uint32_t type, const std::string& text) {
  SetProperty(c, window, property, type, 8, text.size(), text.data());
}

// The server lists visuals under the depth they belong to, so both levels are walked to find the
// root window's visual.
const xcb_visualtype_t* FindVisual(const xcb_screen_t* screen) {
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual) return v.data;
  return nullptr;
}

// Our canvas writes 32-bit 0xXXRRGGBB words in this machine's order; the display must read them
// as such.
bool PixelsMatch(const xcb_setup_t* setup, const xcb_screen_t* screen, std::string* why) {
  const xcb_visualtype_t* v = FindVisual(screen);
  if (!v || v->_class != XCB_VISUAL_CLASS_TRUE_COLOR || v->red_mask != 0xff0000 || v->green_mask != 0xff00 ||
      v->blue_mask != 0xff) {
    *why = "the default visual is not 24-bit true colour";
    return false;
  }
  // A depth of 24 says how many bits carry colour, not how pixels are stored; only the format list
  // tells whether each takes 32 bits.
  bool bpp32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == screen->root_depth) bpp32 = f.data->bits_per_pixel == 32;
  // True when both sides are little-endian or both are not; a most-significant-first display on a
  // little-endian machine fails.
  const bool order = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == (std::endian::native == std::endian::little);
  if (!bpp32 || !order) {
    *why = "the display's pixels are not 32-bit words in this machine's order";
    return false;
  }
  return true;
}

}  // namespace

// Every failure returns null and lets the half-built window's destructor clean up, so each
// resource is stored in its member as soon as it exists. `error` may be null.
std::unique_ptr<XcbWindow> XcbWindow::Open(const Settings& s, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  int screenNumber = 0;
  std::unique_ptr<XcbWindow> w(new XcbWindow());
  // xcb_connect gives a connection object even when it fails, so the error has to be asked for,
  // and the object still needs xcb_disconnect.
  w->c_ = xcb_connect(nullptr, &screenNumber);
  xcb_connection_t* c = w->c_;
  if (xcb_connection_has_error(c)) return fail("cannot connect to the display");
  // Prefetching sends these questions now without waiting, so the later lookups need not each cost
  // a round trip.
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_maximum_request_length(c);
  const xcb_setup_t* setup = xcb_get_setup(c);
  auto it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return fail("the display has no screen " + std::to_string(screenNumber));
  const xcb_screen_t* screen = it.data;
  std::string why;
  if (!PixelsMatch(setup, screen, &why)) return fail(why);
  w->root_ = screen->root;
  w->depth_ = screen->root_depth;

  xcb_intern_atom_cookie_t cookies[kAtomCount];
  // All the atom requests go out before the first reply is read, so they share one round trip
  // instead of taking one each.
  for (int i = 0; i < kAtomCount; ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
  xcb_shm_query_version_cookie_t shmCookie{};
  const xcb_query_extension_reply_t* shmExt = xcb_get_extension_data(c, &xcb_shm_id);
  // The cookie stays zero when shared memory is unwanted or absent, and a zero sequence below
  // means that nothing was asked.
  if (s.sharedMemory && shmExt && shmExt->present) shmCookie = xcb_shm_query_version(c);

  // X sizes are 16-bit.
  w->width_ = std::clamp(s.width, 1, 32767);
  w->height_ = std::clamp(s.height, 1, 32767);
  // Where SDL_WINDOWPOS_CENTERED puts a window on this screen.
  const int x = (screen->width_in_pixels - w->width_) / 2, y = (screen->height_in_pixels - w->height_) / 2;
  w->window_ = xcb_generate_id(c);
  // Value order follows the mask bits: back pixmap, border pixel, backing store, event mask.
  const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_BACKING_STORE_NOT_USEFUL, kEarlyEvents};
  // With no back pixmap the server does not fill uncovered areas with a background before our
  // pixels arrive.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w->window_, w->root_, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(w->width_), static_cast<uint16_t>(w->height_), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BACKING_STORE | XCB_CW_EVENT_MASK, values);
  const uint32_t noExposures = 0;
  w->gc_ = xcb_generate_id(c);
  // Copies made with this context then send no graphics exposure events, which Poll has no use
  // for.
  xcb_create_gc(c, w->gc_, w->window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);

  uint32_t atoms[kAtomCount] = {};
  for (int i = 0; i < kAtomCount; ++i) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i], nullptr);
    if (!r) return fail(std::string("cannot intern ") + kAtomNames[i]);
    atoms[i] = r->atom;
    std::free(r);
  }
  w->wmProtocols_ = atoms[kWmProtocols];
  w->wmDelete_ = atoms[kWmDeleteWindow];
  const uint32_t win = w->window_;
  // The title as SDL sets it: WM_NAME (plain ASCII as STRING) and the UTF-8 _NET_WM_NAME.
  SetText(c, win, XCB_ATOM_WM_NAME, Ascii(s.title) ? uint32_t{XCB_ATOM_STRING} : atoms[kUtf8String], s.title);
  SetText(c, win, atoms[kNetWmName], atoms[kUtf8String], s.title);
  // WM_CLASS holds two null-terminated strings, instance and class: "game" becomes "game\0game\0",
  // 10 bytes, and size() counts both nulls.
  const std::string wmClass = s.wmClass + '\0' + s.wmClass + '\0';
  SetText(c, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
  char host[HOST_NAME_MAX + 1] = {};
  // The last byte of the buffer is never offered to gethostname, so the name stays terminated even
  // if it is cut short.
  if (::gethostname(host, sizeof host - 1) == 0 && host[0]) SetText(c, win, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
  if (const char* locale = std::setlocale(LC_CTYPE, nullptr)) SetText(c, win, atoms[kWmLocaleName], XCB_ATOM_STRING, locale);
  // The flags say which fields count: the window wants keyboard input and starts in the normal
  // state. The six zeros are ignored.
  const uint32_t hints[9] = {kInputHint | kStateHint, 1, kNormalState, 0, 0, 0, 0, 0, 0};
  SetProperty(c, win, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
  // Only the position (1, 2) and minimum size (5, 6) are flagged as set. The position may be
  // negative: a 2000-wide window on a 1920-wide screen has x = -40, and the cast keeps its bits.
  uint32_t size[18] = {};
  size[0] = kUSPosition | kPMinSize;
  size[1] = static_cast<uint32_t>(x), size[2] = static_cast<uint32_t>(y);
  size[5] = static_cast<uint32_t>(std::max(1, s.minWidth)), size[6] = static_cast<uint32_t>(std::max(1, s.minHeight));
  SetProperty(c, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, size);
  const uint32_t pid = static_cast<uint32_t>(::getpid());
  SetProperty(c, win, atoms[kNetWmPid], XCB_ATOM_CARDINAL, 32, 1, &pid);
  SetProperty(c, win, atoms[kNetWmWindowType], XCB_ATOM_ATOM, 32, 1, &atoms[kNetWmWindowTypeNormal]);
  if (s.bypassCompositor) {
    const uint32_t bypass = 1;
    SetProperty(c, win, atoms[kNetWmBypassCompositor], XCB_ATOM_CARDINAL, 32, 1, &bypass);
  }
  // Asks the window manager to send a message when the user closes the window, rather than cut the
  // connection; Poll reports it as closeRequested.
  SetProperty(c, win, w->wmProtocols_, XCB_ATOM_ATOM, 32, 1, &w->wmDelete_);
  // Mapped only after the properties are set, because the window manager reads them when it takes
  // over the window.
  xcb_map_window(c, win);
  xcb_flush(c);

  if (shmCookie.sequence) {
    xcb_shm_query_version_reply_t* r = xcb_shm_query_version_reply(c, shmCookie, nullptr);
    // A null reply means the version query failed; frames then travel as plain images.
    w->shmAvailable_ = r != nullptr;
    std::free(r);
  }
  // In bytes; libxcb reports 4-byte units, big requests included.
  w->maxRequestBytes_ = xcb_get_maximum_request_length(c) * 4;
  if (!w->WaitMapped(kMapTimeoutMs)) {
    // Not mapped in time (a slow window manager): the frames are put anyway and put again when
    // the window is exposed.
  }
  if (xcb_connection_has_error(c)) return fail("the display connection failed");
  return w;
}

XcbWindow::~XcbWindow() {
  if (!c_) return;
  // On a broken connection requests can no longer reach the server, so only our own mapping is let
  // go. The disconnect is still needed to free the connection object.
  if (!xcb_connection_has_error(c_)) {
    FreeImage();
    if (gc_) xcb_free_gc(c_, gc_);
    if (window_) xcb_destroy_window(c_, window_);
    xcb_flush(c_);
  } else if (pixels_ && shmSeg_) {
    ::shmdt(pixels_);
  }
  xcb_disconnect(c_);
}

// Returns true once our window is mapped, false on timeout or a lost connection. Other events read
// meanwhile are dropped, except that size changes are recorded.
bool XcbWindow::WaitMapped(int timeoutMs) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd pfd{xcb_get_file_descriptor(c_), POLLIN, 0};
  for (;;) {
    // Drains the queue before sleeping: events xcb has already read from the socket would not wake
    // poll.
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
      // The top bit marks events sent by another client, such as a window manager; without the
      // mask those would not match.
      const uint8_t type = ev->response_type & 0x7f;
      bool mapped = false;
      if (type == XCB_MAP_NOTIFY) mapped = reinterpret_cast<xcb_map_notify_event_t*>(ev)->window == window_;
      if (type == XCB_CONFIGURE_NOTIFY) {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
        // The window manager may choose another size while mapping, so the first image is made at
        // the real one.
        if (e->window == window_) width_ = e->width, height_ = e->height;
      }
      std::free(ev);
      if (mapped) return true;
    }
    // A dead socket counts as ready, so without this check the loop would spin until the timeout.
    if (xcb_connection_has_error(c_)) return false;
    // Measured against a fixed end, so a stream of unrelated events cannot prolong the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
    if (left <= 0) return false;
    ::poll(&pfd, 1, static_cast<int>(left));
  }
}

// Replaces the image with one of w by h pixels, trying shared memory first and falling back to
// plain memory when any step of that fails.
bool XcbWindow::MakeImage(int w, int h) {
  FreeImage();
  // Widened before multiplying, as the largest window, 32767 each way, would overflow an int. 1920
  // by 1080 takes 8,294,400 bytes.
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (shmAvailable_) {
    shmId_ = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    // shmat reports failure as address -1, not null, so that value also stands for a failed
    // shmget.
    void* at = shmId_ >= 0 ? ::shmat(shmId_, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (at != reinterpret_cast<void*>(-1)) {
      const uint32_t seg = xcb_generate_id(c_);
      // The checked attach waits for the server's answer, which must come before the segment is
      // marked for removal. The 1 gives the server read-only access.
      xcb_generic_error_t* err = xcb_request_check(c_, xcb_shm_attach_checked(c_, seg, static_cast<uint32_t>(shmId_), 1));
      // Gone once both sides have let go; nothing is left behind by a crash.
      ::shmctl(shmId_, IPC_RMID, nullptr);
      if (!err) {
        shmSeg_ = seg;
        pixels_ = static_cast<uint32_t*>(at);
      } else {
        // A display on another machine cannot attach our memory: plain images from now on.
        std::free(err);
        ::shmdt(at);
        shmAvailable_ = false;
      }
    } else if (shmId_ >= 0) {
      ::shmctl(shmId_, IPC_RMID, nullptr);
    }
    // From here the segment is known by its server id and our address; the system id is no longer
    // needed.
    shmId_ = -1;
  }
  if (!pixels_) {
    plain_.assign(bytes / 4, 0);
    pixels_ = plain_.data();
  }
  imageW_ = w, imageH_ = h;
  return pixels_ != nullptr;
}

// Also works when there is no image. Clearing shown_ keeps Poll from putting a new buffer that has
// not been shown yet.
void XcbWindow::FreeImage() {
  if (shmSeg_) {
    xcb_shm_detach(c_, shmSeg_);
    // The detach must reach the server before our mapping goes; the server's own stays until then.
    xcb_flush(c_);
    ::shmdt(pixels_);
    shmSeg_ = 0;
  }
  plain_.clear();
  // Clearing alone would keep the old image's memory reserved.
  plain_.shrink_to_fit();
  pixels_ = nullptr;
  imageW_ = imageH_ = 0;
  shown_ = false;
}

// A changed window size gives a new, zeroed buffer here, so callers must ask again for each frame
// and repaint everything after a resize.
uint32_t* XcbWindow::Pixels() {
  if (released_) return nullptr;
  if (!pixels_ || imageW_ != width_ || imageH_ != height_) MakeImage(width_, height_);
  return pixels_;
}

bool XcbWindow::Show(const std::vector<PixelRect>& areas) {
  if (!pixels_ || released_) return false;
  // Poll may have changed the window size since the image was made, so areas are cut to what both
  // cover.
  const PixelRect image{0, 0, std::min(imageW_, width_), std::min(imageH_, height_)};
  std::vector<uint32_t> rows;
  for (const PixelRect& area : areas) {
    const PixelRect a = PixelRect::Intersect(area, image);
    if (a.Empty()) continue;
    if (shmSeg_) {
      // Source and target positions are the same, so each area lands where it was painted; the
      // image size tells the server the row length.
      xcb_shm_put_image(c_, window_, gc_, static_cast<uint16_t>(imageW_), static_cast<uint16_t>(imageH_),
                        static_cast<uint16_t>(a.x0), static_cast<uint16_t>(a.y0), static_cast<uint16_t>(a.width()),
                        static_cast<uint16_t>(a.height()), static_cast<int16_t>(a.x0), static_cast<int16_t>(a.y0), depth_,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shmSeg_, 0);
      continue;
    }
    // Plain requests carry the pixels: as many whole rows as one request may hold.
    const size_t rowBytes = static_cast<size_t>(a.width()) * 4;
    // Leaves 64 bytes for the request header. With a limit of 262,140 bytes and rows of 4,000, 65
    // rows fit, so 100 rows go as 65 and 35. At least one row is taken, which keeps the loop
    // moving.
    const size_t room = maxRequestBytes_ > 64 ? maxRequestBytes_ - 64 : 0;
    const int perRequest = static_cast<int>(std::max<size_t>(1, room / rowBytes));
    for (int y = a.y0; y < a.y1; y += perRequest) {
      const int n = std::min(perRequest, a.y1 - y);
      // The request expects rows without gaps, while rows in the image are imageW_ pixels apart,
      // so the area is packed first.
      rows.resize(static_cast<size_t>(n) * a.width());
      for (int r = 0; r < n; ++r)
        std::memcpy(rows.data() + static_cast<size_t>(r) * a.width(), pixels_ + static_cast<size_t>(y + r) * imageW_ + a.x0, rowBytes);
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(a.width()), static_cast<uint16_t>(n),
                    static_cast<int16_t>(a.x0), static_cast<int16_t>(y), 0, depth_,
                    static_cast<uint32_t>(rows.size() * 4), reinterpret_cast<const uint8_t*>(rows.data()));
    }
  }
  // One round trip: the server has read the shared pixels before the next frame changes them.
  xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
  std::free(r);
  // No reply means the connection is gone. Success marks the buffer as a shown frame that Poll may
  // put again.
  shown_ = r != nullptr;
  return shown_;
}

bool XcbWindow::PutAll() { return Show({PixelRect{0, 0, imageW_, imageH_}}); }

// Handles the events waiting now without blocking, and folds them into one set of flags.
XcbWindow::Events XcbWindow::Poll() {
  Events out;
  while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
    switch (ev->response_type & 0x7f) {
      case XCB_EXPOSE:
        // The count tells how many exposures of the same series follow; acting on the last one
        // avoids repeated full puts.
        if (reinterpret_cast<xcb_expose_event_t*>(ev)->count == 0) out.exposed = true;
        break;
      case XCB_CONFIGURE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
        // Moves send this event too, so only a real change of size counts. The image itself is
        // remade by the next Pixels call.
        if (e->window == window_ && (e->width != width_ || e->height != height_)) {
          width_ = e->width, height_ = e->height;
          out.resized = true;
        }
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(ev);
        // Only 32-bit data may be read as words, and the first word names the protocol, here the
        // request to close.
        if (e->window == window_ && e->type == wmProtocols_ && e->format == 32 && e->data.data32[0] == wmDelete_)
          out.closeRequested = true;
        break;
      }
      default: break;
    }
    std::free(ev);
  }
  // Checked after the loop, because a dead connection also just stops giving events. After a
  // resize the old image no longer fits, so the caller has to draw a new frame instead.
  if (xcb_connection_has_error(c_)) out.lost = true;
  else if (out.exposed && shown_ && !out.resized && !released_) PutAll();
  return out;
}

// Gives up the buffer but keeps the window and connection open until the destructor. A second call
// does nothing.
void XcbWindow::Release() {
  if (released_ || xcb_connection_has_error(c_)) return;
  FreeImage();
  const uint32_t none = 0;
  // With an empty mask the server stops sending this connection the window's exposures and size
  // changes.
  xcb_change_window_attributes(c_, window_, XCB_CW_EVENT_MASK, &none);
  xcb_flush(c_);
  released_ = true;
}

}  // namespace bd::engine
