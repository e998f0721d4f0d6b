/*
 * Opens the X connection and keeps the state the rest of the X11 backend shares: interned atoms,
 * extension and pixel-format checks, cursors, what the window manager supports, the desktop scale
 * and a map from X window ids to X11Window objects. Xlib errors are stored per thread by
 * CountError, and calls that may touch vanished windows are wrapped in ClearError and TakeError. A
 * RESOURCE_MANAGER change on the root window re-reads the scale and tells every registered window.
 * The X11Window objects register themselves and are looked up by id for each event.
 */
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "platform/window/display.h"
#include "platform/window/display_scale.h"
#include "platform/window/screen_backend.h"
#include "platform/window/x11/x11_scale.h"
// Xlib last: it defines macros.
#include <X11/XKBlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>
#include "platform/window/x11/x11_display.h"

namespace plat::detail {
namespace {

// Last Xlib error code seen on this thread; 0 means none since the last ClearError or TakeError.
thread_local int tLastError = 0;

// Installed as the process-wide Xlib error handler, so a failed request only records its code and
// does not end the process.
int CountError(::Display*, XErrorEvent* event) {
  tLastError = event->error_code;
  return 0;
}

// 32-bit pixels the server reads exactly as a Bitmap stores them.
bool IsRgb32(::Display* display, Visual* visual, int depth) {
  // Red must sit in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
  if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    return false;
  }
  // The host and the server must both be little-endian, so the bytes of each 32-bit word reach the
  // server in the same order.
  if (std::endian::native != std::endian::little || ImageByteOrder(display) != LSBFirst)
    return false;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool ok = false;
  for (int i = 0; i < count; ++i) {
    // The last listed format of this depth decides; a depth with no listed format leaves the
    // answer false.
    if (formats[i].depth == depth) ok = formats[i].bits_per_pixel == 32;
  }
  if (formats) XFree(formats);
  return ok;
}

}  // namespace

void X11Display::ClearError() {
  tLastError = 0;
}

// Returns the code and resets it, so each ClearError and TakeError pair sees only the errors
// raised between the two calls.
int X11Display::TakeError() {
  const int error = tLastError;
  tLastError = 0;
  return error;
}

std::unique_ptr<X11Display> X11Display::Open(std::string* error) {
  // DISPLAY is checked here only to give a clearer message; XOpenDisplay(nullptr) reads the same
  // variable.
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    if (error) *error = "no X display: DISPLAY is not set";
    return nullptr;
  }
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) {
    if (error) *error = std::string("cannot open the X display \"") + name + "\"";
    return nullptr;
  }
  // Set only after a successful open; the handler applies to every connection in the process.
  XSetErrorHandler(CountError);
  return std::unique_ptr<X11Display>(new X11Display(display));
}

X11Display::X11Display(::Display* d)
    : display(d),
      screen(DefaultScreen(d)),
      root(RootWindow(d, DefaultScreen(d))),
      visual(DefaultVisual(d, DefaultScreen(d))),
      depth(DefaultDepth(d, DefaultScreen(d))) {
  // Interned with only_if_exists False, so each atom gets an id even before any client has used
  // it.
  X11Atoms& a = atoms;
  const auto intern = [this](const char* n) { return XInternAtom(display, n, False); };
  a.wmProtocols = intern("WM_PROTOCOLS");
  a.wmDeleteWindow = intern("WM_DELETE_WINDOW");
  a.wmState = intern("WM_STATE");
  a.wmChangeState = intern("WM_CHANGE_STATE");
  a.utf8String = intern("UTF8_STRING");
  a.netSupported = intern("_NET_SUPPORTED");
  a.netSupportingWmCheck = intern("_NET_SUPPORTING_WM_CHECK");
  a.netWorkarea = intern("_NET_WORKAREA");
  a.netCurrentDesktop = intern("_NET_CURRENT_DESKTOP");
  a.netActiveWindow = intern("_NET_ACTIVE_WINDOW");
  a.netWmName = intern("_NET_WM_NAME");
  a.netWmIconName = intern("_NET_WM_ICON_NAME");
  a.netWmIcon = intern("_NET_WM_ICON");
  a.netWmPid = intern("_NET_WM_PID");
  a.netWmPing = intern("_NET_WM_PING");
  a.netWmWindowType = intern("_NET_WM_WINDOW_TYPE");
  a.netWmWindowTypeNormal = intern("_NET_WM_WINDOW_TYPE_NORMAL");
  a.netWmWindowTypeDialog = intern("_NET_WM_WINDOW_TYPE_DIALOG");
  a.netWmState = intern("_NET_WM_STATE");
  a.netWmStateMaxVert = intern("_NET_WM_STATE_MAXIMIZED_VERT");
  a.netWmStateMaxHorz = intern("_NET_WM_STATE_MAXIMIZED_HORZ");
  a.netWmStateHidden = intern("_NET_WM_STATE_HIDDEN");
  a.motifWmHints = intern("_MOTIF_WM_HINTS");

  int eventBase = 0;
  int errorBase = 0;
  canShape = XShapeQueryExtension(display, &eventBase, &errorBase);
  canShareMemory = XShmQueryExtension(display);
  rgb32 = IsRgb32(display, visual, depth);
  cursors[static_cast<int>(Cursor::kArrow)] = XCreateFontCursor(display, XC_left_ptr);
  cursors[static_cast<int>(Cursor::kResizeNwSe)] =
      XCreateFontCursor(display, XC_bottom_right_corner);
  // A held key then repeats its press alone, without releases between.
  Bool detectable = False;
  // The result in detectable is not checked; OnKey also drops release-and-press pairs with the
  // same time, which covers a server that refuses.
  XkbSetDetectableAutoRepeat(display, True, &detectable);
  // Needs the atoms interned above.
  DetectWindowManager();
  // The resources are read afresh on every change: Xlib's copy is only the
  // one taken when the connection was opened.
  XWindowAttributes rootAttributes{};
  // Xlib gives one event mask per client, and XSelectInput replaces it, so the mask already
  // selected on root is kept and PropertyChangeMask is added to it.
  XGetWindowAttributes(display, root, &rootAttributes);
  XSelectInput(display, root, rootAttributes.your_event_mask | PropertyChangeMask);
  // Runs last because ReadScale needs root and the atoms.
  scale_ = ReadScale();
}

Scale X11Display::ReadScale() {
  if (const auto forced = ScaleOverride()) return *forced;
  if (const char* gdk = std::getenv("GDK_SCALE"); gdk && *gdk) {
    if (const auto scale = Scale::Parse(gdk)) return *scale;
  }
  std::string resources;
  {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Length is in 32-bit units, so at most 1 << 16 of them (256 KiB) are read; a longer resource
    // string is cut off.
    if (XGetWindowProperty(display, root, XA_RESOURCE_MANAGER, 0, 1 << 16, False, XA_STRING, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 8) {
      resources.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
  }
  // For example, Xft.dpi 144 gives 144 / 96 = 1.5, which goes to Scale::Nearest.
  if (const auto dpi = XftDpiFromResources(resources)) return Scale::Nearest(*dpi / 96.0);
  if (const auto dpi = ReadXSettingsDpi()) return Scale::Nearest(*dpi / 96.0);
  return Scale();
}

std::optional<double> X11Display::ReadXSettingsDpi() {
  const std::string selection = "_XSETTINGS_S" + std::to_string(screen);
  // only_if_exists True: if the selection atom was never interned, no XSETTINGS manager can own
  // it.
  const Atom selectionAtom = XInternAtom(display, selection.c_str(), True);
  if (selectionAtom == 0) return std::nullopt;
  const ::Window owner = XGetSelectionOwner(display, selectionAtom);
  if (owner == 0) return std::nullopt;
  const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", True);
  if (settings == 0) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::optional<double> dpi;
  // The owner may have gone between the lookups; TakeError below discards a BadWindow from it.
  ClearError();  // the owner may be gone by now
  // The property type must be the _XSETTINGS_SETTINGS atom itself.
  if (XGetWindowProperty(display, owner, settings, 0, 1 << 16, False, settings, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 8) {
    dpi = XftDpiFromXSettings(data, count);
  }
  TakeError();
  if (data) XFree(data);
  return dpi;
}

void X11Display::OnRootProperty(XEvent& event) {
  // Only the resource string affects the scale; other root properties are ignored.
  if (event.xproperty.atom != XA_RESOURCE_MANAGER) return;
  const Scale scale = ReadScale();
  if (scale == scale_) return;
  scale_ = scale;
  // The ids are copied first because a NativeScaleChanged handler can destroy windows and change
  // windows_.
  std::vector<::Window> ids;
  for (const auto& entry : windows_) ids.push_back(entry.first);
  for (::Window id : ids) {
    // A handler may destroy windows.
    if (X11Window* window = Find(id)) window->events.NativeScaleChanged(scale, nullptr);
  }
}

X11Display::~X11Display() {
  // The bridge is dropped first, and the cursors are freed before XCloseDisplay because freeing
  // them needs the connection.
  atk_.reset();
  for (::Cursor cursor : cursors) XFreeCursor(display, cursor);
  XCloseDisplay(display);
}

std::vector<unsigned long> X11Display::ReadLongs(::Window window, Atom property) const {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // At most 1024 items are read; a property stored in another format gives an empty vector.
  if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);  // format 32 comes as longs
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

void X11Display::DetectWindowManager() {
  // The root names a check window that must name itself in the same property; a stale value left
  // by a window manager that has exited fails this test.
  const auto check = ReadLongs(root, atoms.netSupportingWmCheck);
  if (check.empty()) return;
  // The named window may no longer exist; its error is discarded.
  ClearError();
  const auto self = ReadLongs(static_cast<::Window>(check[0]), atoms.netSupportingWmCheck);
  TakeError();
  wmRunning = !self.empty() && self[0] == check[0];
  if (!wmRunning) return;
  bool state = false;
  bool vert = false;
  bool horz = false;
  for (unsigned long atom : ReadLongs(root, atoms.netSupported)) {
    state = state || atom == atoms.netWmState;
    vert = vert || atom == atoms.netWmStateMaxVert;
    horz = horz || atom == atoms.netWmStateMaxHorz;
    wmActivates = wmActivates || atom == atoms.netActiveWindow;
  }
  // Maximising is left to the window manager only when it lists _NET_WM_STATE and both maximised
  // states.
  wmMaximises = state && vert && horz;
}

std::unique_ptr<NativeWindow> X11Display::CreateNativeWindow(NativeEvents& events,
                                                             const Rect& bounds,
                                                             NativeWindow* owner) {
  return std::make_unique<X11Window>(*this, events, bounds, static_cast<X11Window*>(owner));
}

Rect X11Display::WorkArea() {
  const Rect whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  const auto desktop = ReadLongs(root, atoms.netCurrentDesktop);
  // Current desktop number, or 0 when the property is missing.
  const std::size_t index = desktop.empty() ? 0 : desktop[0];
  const auto areas = ReadLongs(root, atoms.netWorkarea);
  // _NET_WORKAREA holds x, y, width and height for each desktop; for example, desktop 1 needs at
  // least 8 values and uses values 4 to 7.
  if (areas.size() < 4 * (index + 1)) return whole;
  const auto* a = &areas[4 * index];
  const Rect area = Rect::FromSize(static_cast<int>(a[0]), static_cast<int>(a[1]),
                                   static_cast<int>(a[2]), static_cast<int>(a[3]))
                        .Intersect(whole);
  // A work area lying wholly off the screen falls back to the whole screen.
  return area.IsEmpty() ? whole : area;
}

::Window X11Display::FindWithProperty(::Window parent, Atom property, int level) const {
  ::Window rootReturn = 0;
  ::Window parentReturn = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  // A failed query, such as for a window that has gone, counts as not found.
  if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count)) return 0;
  ::Window found = 0;
  // Children come bottom first; the search goes front to back. A window
  // manager's frame holds the program's window one or two levels down.
  for (unsigned i = count; i-- > 0 && !found;) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Length 0 asks for the type only; type 0 (None) means the window lacks the property.
    if (XGetWindowProperty(display, children[i], property, 0, 0, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        type != 0) {
      found = children[i];
    }
    if (data) XFree(data);
    // Recursion stops at level 2, so three generations below the starting window are searched.
    if (!found && level < 2) found = FindWithProperty(children[i], property, level + 1);
  }
  if (children) XFree(children);
  return found;
}

bool X11Display::RaiseWindowWithProperty(const std::string& name) {
  // With True, a name no window was ever given ends the search without creating an atom.
  const Atom property = XInternAtom(display, name.c_str(), True);
  if (property == 0) return false;  // no window anywhere was ever given it
  // Windows can vanish during the tree walk; their errors are cleared here.
  ClearError();
  const ::Window found = FindWithProperty(root, property, 0);
  if (!found) {
    TakeError();
    return false;
  }
  XMapRaised(display, found);  // restores a minimised window
  if (wmActivates) SendToWm(found, atoms.netActiveWindow, 2, CurrentTime);
  // XSync makes errors from the requests above arrive before TakeError reads them.
  XSync(display, False);
  return TakeError() == 0;
}

void X11Display::SendToWm(::Window window, Atom type, long a, long b, long c, long d) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = a;
  event.xclient.data.l[1] = b;
  event.xclient.data.l[2] = c;
  event.xclient.data.l[3] = d;
  // Window manager requests go to the root with the substructure masks, where the window manager
  // listens.
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void X11Display::Register(X11Window* window) {
  // A second registration with the same id replaces the first.
  windows_[window->id] = window;
}

void X11Display::Unregister(X11Window* window) {
  windows_.erase(window->id);
}

// Null for ids not registered, such as windows of other clients.
X11Window* X11Display::Find(::Window id) const {
  const auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second;
}

int X11Display::PrepareToWait() {
  XFlush(display);
  // -2 means events are already buffered in Xlib, so waiting on the socket could stall; otherwise
  // the connection's descriptor is returned for the caller to wait on. XFlush runs first, so
  // pending requests reach the server before the wait.
  if (XEventsQueued(display, QueuedAlready) > 0) return -2;
  return ConnectionNumber(display);
}

std::unique_ptr<Backend> CreateScreenBackend(std::string* error) {
  return X11Display::Open(error);
}

}  // namespace plat::detail

namespace plat {

// Opens and closes a short-lived connection just to test it; no error handler is installed.
bool CanOpenX11Display() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace plat
