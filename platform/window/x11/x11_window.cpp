// One frameless top-level X window.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

// Xlib last: it defines macros.
#include <X11/extensions/shape.h>
#include "platform/window/x11/x11_display.h"

namespace plat::detail {
namespace {

// Every event kind the window listens for is selected once, at creation, through the attributes in
// Make; structure and property changes are how map, unmap and property updates such as
// _NET_WM_STATE arrive.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                            StructureNotifyMask | PropertyChangeMask | FocusChangeMask;

// Clamps a side into the range X takes for a window: zero or negative becomes 1, because a zero
// size is refused, and anything above 32767 is cut, e.g. a width of 40000 is sent as 32767.
unsigned Side(int length) {
  return static_cast<unsigned>(std::clamp(length, 1, 32767));
}

::Window Make(X11Display& x, const Rect& bounds) {
  // Creates the window on the root at the requested place, with the display's depth, visual and
  // default colormap, and with the event mask already set when it is created.
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = 0;  // no background: the back buffer paints every pixel
  attributes.border_pixel = 0;
  // NorthWest bit gravity keeps the existing pixels at the top-left on a resize instead of
  // discarding them, so a grown window shows its old content until the next Present.
  attributes.bit_gravity = NorthWestGravity;
  attributes.colormap = DefaultColormap(x.display, x.screen);
  attributes.event_mask = kEventMask;
  return XCreateWindow(x.display, x.root, bounds.left, bounds.top, Side(bounds.Width()),
                       Side(bounds.Height()), 0, x.depth, InputOutput, x.visual,
                       CWBackPixmap | CWBorderPixel | CWBitGravity | CWColormap | CWEventMask,
                       &attributes);
}

}  // namespace

// Make runs in the initialiser list, so id is valid by the time the body runs; ownerId_ stays 0
// without an owner, which Mapped reads as having no window to hand the focus back to.
X11Window::X11Window(X11Display& x, NativeEvents& events, const Rect& bounds, X11Window* owner)
    : events(events),
      id(Make(x, bounds)),
      bounds(bounds),
      x_(x),
      image_(x, id),
      restoreBounds_(bounds),
      ownerId_(owner ? owner->id : 0) {
  x_.Register(this);
  SetHints();
  Display* d = x_.display;
  // An owned window is typed as a dialog and marked transient for its owner; every other window is
  // typed as a normal one.
  const Atom type = owner ? x_.atoms.netWmWindowTypeDialog : x_.atoms.netWmWindowTypeNormal;
  XChangeProperty(d, id, x_.atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  if (owner) XSetTransientForHint(d, id, owner->id);
  // Starts with the arrow cursor; SetCursor replaces it later.
  XDefineCursor(d, id, x_.cursors[static_cast<int>(Cursor::kArrow)]);
}

// Tear-down order: unregister from the display, drop a pointer grab this window still holds,
// destroy the window, and flush so the destroy is sent even if no further request follows.
X11Window::~X11Window() {
  x_.Unregister(this);
  if (explicitGrab) XUngrabPointer(x_.display, CurrentTime);
  XDestroyWindow(x_.display, id);
  XFlush(x_.display);
}

// Sets the properties the manager reads, once, from the constructor, then sends the first size
// hints and geometry through MoveResize.
void X11Window::SetHints() {
  Display* d = x_.display;
  // A frameless window that the task bar still lists.
  Atom protocols[] = {x_.atoms.wmDeleteWindow, x_.atoms.netWmPing};
  // WM_DELETE_WINDOW makes a close request arrive as a message instead of ending the connection;
  // _NET_WM_PING lets the manager check that the client still answers.
  XSetWMProtocols(d, id, protocols, 2);
  const long motif[5] = {2 /* decorations field set */, 0, 0 /* none */, 0, 0};
  XChangeProperty(d, id, x_.atoms.motifWmHints, x_.atoms.motifWmHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);
  XClassHint classHint{const_cast<char*>(program_invocation_short_name),
                       const_cast<char*>("Swaymo")};
  XSetClassHint(d, id, &classHint);
  XWMHints wmHints{};
  // Input True asks for keyboard focus to be given to the window; NormalState makes it map shown
  // rather than iconic.
  wmHints.flags = InputHint | StateHint;
  wmHints.input = True;
  wmHints.initial_state = NormalState;
  XSetWMHints(d, id, &wmHints);
  // The process id together with WM_CLIENT_MACHINE lets the manager tie the window to this
  // process.
  const long pid = getpid();
  XChangeProperty(d, id, x_.atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  char host[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the buffer keeps its last zero, so strlen stops inside it even if a
  // long name is cut; when gethostname fails the machine property is not set.
  if (gethostname(host, sizeof host - 1) == 0) {
    XChangeProperty(d, id, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(host), static_cast<int>(strlen(host)));
  }
  MoveResize(bounds);
}

// Rebuilds the whole normal-hints set from bounds and minimumSize each time, so bounds must
// already hold the new rectangle; width and height are clamped like the window itself.
void X11Window::SendSizeHints() {
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PPosition | PSize;  // placed by the program, not the manager
  hints.x = bounds.left;
  hints.y = bounds.top;
  hints.width = static_cast<int>(Side(bounds.Width()));
  hints.height = static_cast<int>(Side(bounds.Height()));
  // A minimum is sent only when both sides are positive: a size of {300, 0} leaves the window with
  // no minimum at all.
  if (minimumSize.width > 0 && minimumSize.height > 0) {
    hints.flags |= PMinSize;
    hints.min_width = minimumSize.width;
    hints.min_height = minimumSize.height;
  }
  XSetWMNormalHints(x_.display, id, &hints);
}

// Stores the minimum and sends it at once; the window's current size is left as it is.
void X11Window::SetMinimumSize(Size size) {
  minimumSize = size;
  SendSizeHints();
}

// bounds is stored first because SendSizeHints reads it; nothing is flushed here, so callers that
// need the change sent at once flush afterwards, as Maximise and Restore do.
void X11Window::MoveResize(const Rect& to) {
  bounds = to;
  SendSizeHints();
  XMoveResizeWindow(x_.display, id, to.left, to.top, Side(to.Width()), Side(to.Height()));
}

void X11Window::SetBounds(const Rect& to) {
  // Equal bounds send nothing, so repeating the same rectangle costs no requests.
  if (to != bounds) MoveResize(to);
}

void X11Window::Focus() {
  // Focusing an unmapped window is an X error, so nothing happens until Mapped has marked the
  // window shown.
  if (!mapped) return;
  if (x_.wmActivates) {
    // Where the manager handles activation it is asked through _NET_ACTIVE_WINDOW, source 1
    // meaning a normal application.
    x_.SendToWm(id, x_.atoms.netActiveWindow, 1, CurrentTime);
  } else {
    // Otherwise the focus is set directly; the sync makes an error from the request arrive before
    // TakeError collects it.
    X11Display::ClearError();
    XSetInputFocus(x_.display, id, RevertToParent, CurrentTime);
    XSync(x_.display, False);
    X11Display::TakeError();
  }
  XFlush(x_.display);
}

void X11Window::SetVisible(bool visible) {
  // wantVisible_ is what Maximise checks to choose between a request to the manager and writing
  // the state property.
  wantVisible_ = visible;
  if (visible) {
    XMapRaised(x_.display, id);
  } else {
    // Withdrawing, rather than only unmapping, also tells the manager to forget the window.
    XWithdrawWindow(x_.display, id, x_.screen);
  }
  XFlush(x_.display);
}

bool X11Window::HasState(Atom state) {
  // A missing property reads as an empty list, so every state then counts as absent.
  const auto states = x_.ReadLongs(id, x_.atoms.netWmState);
  return std::find(states.begin(), states.end(), state) != states.end();
}

// Minimised comes from WM_STATE or _NET_WM_STATE_HIDDEN when a manager runs and from ownType_
// otherwise; maximised comes from the two max-state atoms when the manager maximises and from
// ownType_ otherwise.
SizeType X11Window::CurrentType() {
  if (x_.wmRunning) {
    const auto wmState = x_.ReadLongs(id, x_.atoms.wmState);
    if ((!wmState.empty() && wmState[0] == IconicState) || HasState(x_.atoms.netWmStateHidden)) {
      return SizeType::kMinimised;
    }
  } else if (ownType_ == SizeType::kMinimised) {
    return SizeType::kMinimised;
  }
  if (x_.wmMaximises) {
    // Both directions must be set: a window maximised only vertically counts as restored.
    return HasState(x_.atoms.netWmStateMaxVert) && HasState(x_.atoms.netWmStateMaxHorz)
               ? SizeType::kMaximised
               : SizeType::kRestored;
  }
  return ownType_ == SizeType::kMaximised ? SizeType::kMaximised : SizeType::kRestored;
}

void X11Window::Mapped(bool isMapped) {
  // Focus refuses to act while this is false.
  mapped = isMapped;
  // Without a window manager the keyboard follows the windows that show:
  // the one mapped takes it, and its owner takes it back.
  if (!x_.wmRunning) {
    X11Display::ClearError();
    if (isMapped) {
      XSetInputFocus(x_.display, id, RevertToParent, CurrentTime);
    } else if (ownerId_ != 0) {
      XSetInputFocus(x_.display, ownerId_, RevertToParent, CurrentTime);
    }
    XSync(x_.display, False);
    X11Display::TakeError();  // a window gone or hidden meanwhile
  }
  // Without a window manager, being mapped by someone else (a second
  // instance bringing this one forward) ends a minimise.
  if (!x_.wmRunning && isMapped && ownType_ == SizeType::kMinimised) {
    // The type from before the minimise comes back, e.g. a window minimised while maximised is
    // maximised again.
    ownType_ = maximisedBeforeMinimise_ ? SizeType::kMaximised : SizeType::kRestored;
  }
  geometryChanged = true;
}

// With a manager only the request is sent: ownType_ is left alone and CurrentType learns the
// result from WM_STATE.
void X11Window::Minimise() {
  if (x_.wmRunning) {
    XIconifyWindow(x_.display, id, x_.screen);
    XFlush(x_.display);
    return;
  }
  // A second minimise returns here, so maximisedBeforeMinimise_ keeps the state from before the
  // first one.
  if (ownType_ == SizeType::kMinimised) return;
  maximisedBeforeMinimise_ = ownType_ == SizeType::kMaximised;
  ownType_ = SizeType::kMinimised;
  XUnmapWindow(x_.display, id);
  XFlush(x_.display);
  events.NativeGeometryChanged(bounds, SizeType::kMinimised);
}

void X11Window::Maximise() {
  if (x_.wmMaximises) {
    // A window that was asked to show is the manager's: it takes a request.
    // Before that the property itself is read when the window is mapped.
    if (wantVisible_) {
      // Action 1 adds both maximise atoms; the last argument names a normal application as the
      // source.
      x_.SendToWm(id, x_.atoms.netWmState, 1 /* add */,
                  static_cast<long>(x_.atoms.netWmStateMaxVert),
                  static_cast<long>(x_.atoms.netWmStateMaxHorz), 1);
    } else {
      // Replace mode writes exactly these two atoms, so any other state atoms already in the
      // property are dropped.
      const Atom states[] = {x_.atoms.netWmStateMaxVert, x_.atoms.netWmStateMaxHorz};
      XChangeProperty(x_.display, id, x_.atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(states), 2);
    }
    XFlush(x_.display);
    return;
  }
  const SizeType type = CurrentType();
  if (type == SizeType::kMaximised) return;
  // The restore rectangle is saved only from the restored state, so maximising a minimised window
  // keeps whatever rectangle was saved earlier.
  if (type == SizeType::kRestored) restoreBounds_ = bounds;
  ownType_ = SizeType::kMaximised;
  MoveResize(x_.WorkArea());
  XFlush(x_.display);
  // The type is read back rather than assumed, so a manager that still reports the window
  // minimised is what the listener hears.
  events.NativeGeometryChanged(bounds, CurrentType());
}

void X11Window::Restore() {
  const SizeType type = CurrentType();
  if (type == SizeType::kMinimised) {
    if (!x_.wmRunning) {
      // Restoring a window that was minimised while maximised leaves it maximised, not restored.
      ownType_ = maximisedBeforeMinimise_ ? SizeType::kMaximised : SizeType::kRestored;
    }
    XMapRaised(x_.display, id);
    if (x_.wmActivates) x_.SendToWm(id, x_.atoms.netActiveWindow, 1, CurrentTime);
    XFlush(x_.display);
    // Only the path without a manager reports from here.
    if (!x_.wmRunning) events.NativeGeometryChanged(bounds, CurrentType());
    return;
  }
  // A restored window has nothing to undo.
  if (type != SizeType::kMaximised) return;
  if (x_.wmMaximises) {
    x_.SendToWm(id, x_.atoms.netWmState, 0 /* remove */,
                static_cast<long>(x_.atoms.netWmStateMaxVert),
                static_cast<long>(x_.atoms.netWmStateMaxHorz), 1);
    XFlush(x_.display);
    return;
  }
  ownType_ = SizeType::kRestored;
  // Returns to the rectangle Maximise saved, or to the construction bounds if none was saved.
  MoveResize(restoreBounds_);
  XFlush(x_.display);
  events.NativeGeometryChanged(bounds, SizeType::kRestored);
}

void X11Window::Raise() {
  XRaiseWindow(x_.display, id);
  XFlush(x_.display);
}

// False when the display cannot shape windows, otherwise whether the server accepted the new
// shape.
bool X11Window::SetShape(const std::vector<Rect>* rects) {
  if (!x_.canShape) return false;
  if (!rects) {
    // A null list resets the bounding shape with pixmap None, making the window a plain rectangle
    // again.
    XShapeCombineMask(x_.display, id, ShapeBounding, 0, 0, 0, ShapeSet);
    return true;
  }
  std::vector<XRectangle> xrects;
  xrects.reserve(rects->size());
  for (const Rect& r : *rects) {
    // XRectangle holds 16-bit coordinates and sizes, so each rectangle is cut to the signed short
    // range first, e.g. one spanning 30000 to 40000 across becomes 30000 to 32767, 2767 wide; one
    // wholly outside becomes empty and is skipped.
    const Rect c = r.Intersect({SHRT_MIN, SHRT_MIN, SHRT_MAX, SHRT_MAX});
    if (c.IsEmpty()) continue;
    xrects.push_back({static_cast<short>(c.left), static_cast<short>(c.top),
                      static_cast<unsigned short>(c.Width()),
                      static_cast<unsigned short>(c.Height())});
  }
  // If every rectangle was skipped the list is empty and the window gets an empty shape; the sync
  // lets an error from the request decide the result.
  X11Display::ClearError();
  XShapeCombineRectangles(x_.display, id, ShapeBounding, 0, 0, xrects.data(),
                          static_cast<int>(xrects.size()), ShapeSet, Unsorted);
  XSync(x_.display, False);
  return X11Display::TakeError() == 0;
}

void X11Window::SetTitle(const std::string& utf8) {
  // The same UTF-8 bytes go into the ICCCM and the EWMH names, all typed UTF8_STRING; the string's
  // size is used, so no terminating zero is written.
  const auto* text = reinterpret_cast<const unsigned char*>(utf8.data());
  const int length = static_cast<int>(utf8.size());
  for (Atom property : {static_cast<Atom>(XA_WM_NAME), static_cast<Atom>(XA_WM_ICON_NAME),
                        x_.atoms.netWmName, x_.atoms.netWmIconName}) {
    XChangeProperty(x_.display, id, property, x_.atoms.utf8String, 8, PropModeReplace, text,
                    length);
  }
}

void X11Window::SetIcon(const Bitmap& icon) {
  // An empty bitmap leaves any icon already set in place.
  if (icon.empty()) return;
  std::vector<long> data;  // width, height, then ARGB pixels, each in a long
  // Two header longs plus one per pixel: Xlib takes format 32 property data as longs.
  data.reserve(2 + static_cast<std::size_t>(icon.width()) * icon.height());
  data.push_back(icon.width());
  data.push_back(icon.height());
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      // The top byte is masked off, so any alpha in the bitmap is ignored: 0x0000FF becomes 0,
      // fully transparent, and 0x112233 becomes 0xFF112233, opaque.
      const Pixel p = icon.At(x, y) & 0xFFFFFF;
      data.push_back(p == 0x0000FF ? 0
                                   : static_cast<long>(0xFF000000u | p));  // blue is transparent
    }
  }
  XChangeProperty(x_.display, id, x_.atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

void X11Window::SetNamedProperty(const std::string& name) {
  const long one = 1;
  // The name is interned through the display and the property set to the CARDINAL 1.
  XChangeProperty(x_.display, id, x_.Intern(name), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&one), 1);
  XFlush(x_.display);
}

void X11Window::SetCursor(Cursor cursor) {
  // The cursor enum indexes the display's cursor table directly.
  XDefineCursor(x_.display, id, x_.cursors[static_cast<int>(cursor)]);
  XFlush(x_.display);
}

void X11Window::SetPointerGrab(bool grab) {
  if (grab) {
    // Only while a button is held: a grab without one would keep every other
    // program from the pointer.
    if (explicitGrab || !x_.leftDown) return;
    const unsigned mask =
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    // owner_events False sends every pointer event to this window during the grab; explicitGrab is
    // true only on success, so a failed grab is never released later.
    explicitGrab = XGrabPointer(x_.display, id, False, mask, GrabModeAsync, GrabModeAsync, 0, 0,
                                CurrentTime) == GrabSuccess;
  } else if (explicitGrab) {
    XUngrabPointer(x_.display, CurrentTime);
    explicitGrab = false;
  }
}

// Ending the pointer grab is the whole reaction to all buttons being released.
void X11Window::ButtonsReleased() {
  SetPointerGrab(false);
}

// Drawing goes through image_, which was bound to this window's id at construction.
void X11Window::Present(const Bitmap& frame, const Rect& area) {
  image_.Put(frame, area);
}

}  // namespace plat::detail
