// Turning X events into what the window layer hears.
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdint>

// Xlib last: it defines macros.
#include "platform/window/x11/x11_display.h"

namespace plat::detail {
namespace {

// Client coordinates from the root position, with the window's position as
// last known, so that client-to-screen arithmetic gives the pointer back even
// while the window is being moved.
Point ToClient(const X11Window& window, int xRoot, int yRoot) {
  return {xRoot - window.bounds.left, yRoot - window.bounds.top};
}

Key KeyOf(KeySym symbol) {
  switch (symbol) {
    case XK_Return:
    case XK_KP_Enter:
      return Key::kEnter;
    case XK_Escape:
      return Key::kEscape;
    case XK_space:
    case XK_KP_Space:
      return Key::kSpace;
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_KP_Tab:
      return Key::kTab;
    case XK_F1:
      return Key::kF1;
    case XK_Left:
    case XK_KP_Left:
      return Key::kLeft;
    case XK_Right:
    case XK_KP_Right:
      return Key::kRight;
    case XK_Up:
    case XK_KP_Up:
      return Key::kUp;
    case XK_Down:
    case XK_KP_Down:
      return Key::kDown;
    default:
      return Key::kOther;
  }
}

bool ButtonOf(unsigned button, MouseButton* out) {
  switch (button) {
    case Button1:
      *out = MouseButton::kLeft;
      return true;
    case Button2:
      *out = MouseButton::kMiddle;
      return true;
    case Button3:
      *out = MouseButton::kRight;
      return true;
    case 8:
      *out = MouseButton::kBack;
      return true;
    case 9:
      *out = MouseButton::kForward;
      return true;
    default:
      return false;  // the wheel
  }
}

// A key for the screen reader: printable keys with what they type, the
// others by their names ("Tab").
KeyReport ReportOf(XKeyEvent& k, bool pressed) {
  KeyReport report;
  report.pressed = pressed;
  report.keycode = k.keycode;
  report.modifiers = k.state;
  report.timeMs = static_cast<unsigned>(k.time);
  char text[16] = {};
  KeySym keysym = 0;
  const int length = XLookupString(&k, text, sizeof text - 1, &keysym, nullptr);
  report.keysym = keysym;
  if (length > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F) {
    report.text.assign(text, length);
  } else if (const char* name = XKeysymToString(keysym)) {
    report.text = name;
  }
  return report;
}

constexpr unsigned kAnyButton = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

}  // namespace

bool X11Display::DispatchNativeEvents() {
  bool any = false;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    any = true;
    Handle(event);
  }
  if (!any) return false;
  // The screen reader's bridge starts once the first window is on the
  // screen, so the first frame never waits for it.
  if (!atkTried_ && std::any_of(windows_.begin(), windows_.end(),
                                [](const auto& entry) { return entry.second->mapped; })) {
    atkTried_ = true;
    atk_ = AtkBridge::Start();
  }
  // Moves, sizes and state changes come in several events; each window hears
  // of them once per batch.
  std::vector<::Window> ids;
  for (const auto& [id, window] : windows_) ids.push_back(id);
  for (::Window id : ids) {
    X11Window* window = Find(id);
    if (!window || !window->geometryChanged) continue;
    window->geometryChanged = false;
    window->events.NativeGeometryChanged(window->bounds, window->CurrentType());
  }
  return true;
}

void X11Display::Handle(XEvent& event) {
  using Handler = void (X11Display::*)(X11Window&, XEvent&);
  static const std::array<Handler, LASTEvent> handlers = [] {
    std::array<Handler, LASTEvent> table{};
    table[MotionNotify] = &X11Display::OnMotion;
    table[EnterNotify] = &X11Display::OnEnter;
    table[LeaveNotify] = &X11Display::OnLeave;
    table[ButtonPress] = &X11Display::OnButton;
    table[ButtonRelease] = &X11Display::OnButton;
    table[KeyPress] = &X11Display::OnKey;
    table[KeyRelease] = &X11Display::OnKey;
    table[FocusIn] = &X11Display::OnFocus;
    table[FocusOut] = &X11Display::OnFocus;
    table[Expose] = &X11Display::OnExpose;
    table[ConfigureNotify] = &X11Display::OnConfigure;
    table[ReparentNotify] = &X11Display::OnReparent;
    table[MapNotify] = &X11Display::OnMap;
    table[UnmapNotify] = &X11Display::OnUnmap;
    table[PropertyNotify] = &X11Display::OnProperty;
    table[ClientMessage] = &X11Display::OnClientMessage;
    return table;
  }();
  if (event.type == PropertyNotify && event.xproperty.window == root) {
    OnRootProperty(event);
    return;
  }
  if (event.type < 0 || event.type >= LASTEvent || !handlers[event.type]) return;
  if (X11Window* window = Find(event.xany.window)) (this->*handlers[event.type])(*window, event);
}

void X11Display::OnMotion(X11Window& window, XEvent& event) {
  XEvent next;
  while (XCheckTypedWindowEvent(display, window.id, MotionNotify, &next)) event = next;
  leftDown = event.xmotion.state & Button1Mask;
  window.events.NativePointerMoved(ToClient(window, event.xmotion.x_root, event.xmotion.y_root),
                                   leftDown);
}

void X11Display::OnEnter(X11Window& window, XEvent& event) {
  leftDown = event.xcrossing.state & Button1Mask;
  window.events.NativePointerMoved(ToClient(window, event.xcrossing.x_root, event.xcrossing.y_root),
                                   leftDown);
}

void X11Display::OnLeave(X11Window& window, XEvent& event) {
  // While a button is held the moves keep coming; only a free pointer leaves.
  if (event.xcrossing.state & kAnyButton) return;
  window.events.NativePointerLeft(ToClient(window, event.xcrossing.x_root, event.xcrossing.y_root));
}

void X11Display::OnButton(X11Window& window, XEvent& event) {
  const XButtonEvent& b = event.xbutton;
  MouseButton button;
  if (!ButtonOf(b.button, &button)) return;
  const bool pressed = event.type == ButtonPress;
  leftDown = b.button == Button1 ? pressed : (b.state & Button1Mask) != 0;
  const unsigned ownMask = b.button <= Button5 ? (Button1Mask << (b.button - Button1)) : 0;
  const bool allUp = !pressed && (b.state & kAnyButton & ~ownMask) == 0;
  const ::Window id = window.id;
  window.events.NativeButton(button, pressed, ToClient(window, b.x_root, b.y_root), leftDown,
                             static_cast<std::uint32_t>(b.time));
  // The handler may have destroyed the window.
  if (X11Window* still = Find(id); still && allUp) still->ButtonsReleased();
}

void X11Display::OnKey(X11Window& window, XEvent& event) {
  XKeyEvent& k = event.xkey;
  const bool pressed = event.type == KeyPress;
  if (!pressed && XEventsQueued(display, QueuedAfterReading) > 0) {
    // Without detectable auto-repeat a held key comes as release and press
    // at the same moment: the release is no release.
    XEvent next;
    XPeekEvent(display, &next);
    if (next.type == KeyPress && next.xkey.window == k.window && next.xkey.keycode == k.keycode &&
        next.xkey.time == k.time)
      return;
  }
  const KeySym symbol = XLookupKeysym(&k, 0);
  KeyEvent key{KeyOf(symbol), pressed};
  key.shift = (k.state & ShiftMask) != 0 || symbol == XK_ISO_Left_Tab;
  key.control = (k.state & ControlMask) != 0;
  key.alt = (k.state & Mod1Mask) != 0;
  if (pressed) {
    key.repeat = !keysDown_.insert(k.keycode).second;
  } else {
    keysDown_.erase(k.keycode);
  }
  if (atk_ && atk_->OfferKey(ReportOf(k, pressed))) return;  // the screen reader took it
  window.events.NativeKey(key);
}

void X11Display::OnFocus(X11Window& window, XEvent& event) {
  const XFocusChangeEvent& f = event.xfocus;
  // The pointer's own focus and moves within the window change nothing; a
  // grab (a window manager's key binding) leaves the window active.
  if (f.detail == NotifyPointer || f.detail == NotifyInferior || f.mode == NotifyGrab) return;
  if (event.type == FocusOut) keysDown_.clear();
  window.events.NativeActivated(event.type == FocusIn);
}

void X11Display::OnExpose(X11Window& window, XEvent& event) {
  const XExposeEvent& e = event.xexpose;
  window.exposed = window.exposed.Union(Rect::FromSize(e.x, e.y, e.width, e.height));
  if (e.count != 0) return;  // more of the same exposure follows
  const Rect area = window.exposed;
  window.exposed = {};
  window.events.NativeExposed(area);
}

void X11Display::OnConfigure(X11Window& window, XEvent& event) {
  XEvent next;
  while (XCheckTypedWindowEvent(display, window.id, ConfigureNotify, &next)) event = next;
  const XConfigureEvent& c = event.xconfigure;
  int x = c.x;
  int y = c.y;
  if (!c.send_event && window.reparented) {
    ::Window child = 0;
    XTranslateCoordinates(display, window.id, root, 0, 0, &x, &y, &child);
  }
  const Rect bounds = Rect::FromSize(x, y, c.width, c.height);
  if (bounds == window.bounds) return;
  window.bounds = bounds;
  window.geometryChanged = true;
}

void X11Display::OnReparent(X11Window& window, XEvent& event) {
  window.reparented = event.xreparent.parent != root;
}

void X11Display::OnMap(X11Window& window, XEvent&) {
  window.Mapped(true);
}

void X11Display::OnUnmap(X11Window& window, XEvent&) {
  window.Mapped(false);
}

void X11Display::OnProperty(X11Window& window, XEvent& event) {
  if (event.xproperty.atom == atoms.netWmState || event.xproperty.atom == atoms.wmState)
    window.geometryChanged = true;
}

void X11Display::OnClientMessage(X11Window& window, XEvent& event) {
  XClientMessageEvent& m = event.xclient;
  if (m.message_type != atoms.wmProtocols) return;
  const auto protocol = static_cast<Atom>(m.data.l[0]);
  if (protocol == atoms.wmDeleteWindow) {
    window.events.NativeCloseRequested();
  } else if (protocol == atoms.netWmPing) {
    m.window = root;  // answered to say the program is alive
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }
}

}  // namespace plat::detail
