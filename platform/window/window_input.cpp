// Mouse input of a window: routing to the captor, a control or the window
// itself, double-click synthesis, capture changes. (Keys: window_focus.cpp.)
#include <cstdlib>

#include "platform/window/control.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace plat {

// The four kinds of mouse delivery; Deliver takes them as a plain int and picks the matching
// handler on either a control or a window.
enum DeliveryKind { kMove, kDown, kUp, kDoubleClick };

// The receiver of one mouse event: a window alone when control is null, or a control of that
// window. Both null means the input goes nowhere.
struct Window::Target {
  Window* window = nullptr;
  Control* control = nullptr;
};

// `at` is in this window's layout coordinates. Controls are scanned from the end of controls_, so
// a later control lying over an earlier one wins. Hidden controls, pointer-transparent controls
// and those whose bounds miss the point are passed over.
Window::Target Window::RouteMouse(Point at) {
  detail::WindowSystem* system = detail::System();
  // While anyone holds capture, every event goes to the captor, wherever the pointer is and
  // whichever window received it natively.
  if (system->captureWindow) return {system->captureWindow, system->captureControl};
  if (!InShape(at)) return {};
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control* control = *it;
    if (!control->visible_ || control->pointerTransparent_ || !control->bounds_.Contains(at))
      continue;
    if (!control->enabled_) return {};  // a disabled control swallows the input
    return {this, control};
  }
  // No control under the point, so the window itself gets the event.
  return {this, nullptr};
}

// `screen` is converted into the target window's client space, so a captor in another window still
// gets its own coordinates. For a control the point is then shifted by the bounds' top-left: a
// control at left 10, top 20 that is hit at client (15, 25) receives (5, 5).
void Window::Deliver(const Target& target, int kind, Point screen, bool leftDown) {
  MouseEvent event{target.window->ScreenToClient(screen), leftDown};
  if (Control* control = target.control) {
    event.at.x -= control->bounds_.left;
    event.at.y -= control->bounds_.top;
    switch (kind) {
      case kMove:
        control->OnMouseMove(event);
        break;
      case kDown:
        control->OnLeftDown(event);
        break;
      case kUp:
        control->OnLeftUp(event);
        break;
      case kDoubleClick:
        control->OnLeftDoubleClick(event);
        break;
    }
    return;
  }
  Window* window = target.window;
  switch (kind) {
    case kMove:
      window->OnMouseMove(event);
      break;
    case kDown:
      window->OnLeftDown(event);
      break;
    case kUp:
      window->OnLeftUp(event);
      break;
    case kDoubleClick:
      window->OnLeftDoubleClick(event);
      break;
  }
}

// Input for a disabled window is dropped; its modal child comes forward.
bool Window::DropInput() {
  if (enabled_) return false;
  if (modalChild_) modalChild_->Raise();
  // True tells the caller to stop handling the event.
  return true;
}

void Window::NativePointerMoved(Point device, bool leftDown) {
  const Point at = scale_.ToLayout(device);
  const Target target = RouteMouse(at);
  // The check runs on the target rather than on this window, because under capture the two can
  // differ.
  if (!target.window || target.window->DropInput()) return;
  // The cursor is reset to the arrow only when nobody holds capture, so a handler that wants
  // another cursor sets it in its move handler. During a drag the captor's cursor is left as it
  // is.
  if (!detail::System()->captureWindow) SetCursor(Cursor::kArrow);
  // The point is made absolute through this window, the one the native event came from; Deliver
  // then maps it into the target's space.
  Deliver(target, kMove, ClientToScreen(at), leftDown);
}

void Window::NativeButton(MouseButton button, bool pressed, Point device, bool leftDown,
                          std::uint32_t timeMs) {
  const Point at = scale_.ToLayout(device);
  const Target target = RouteMouse(at);
  if (!target.window || target.window->DropInput()) return;
  const Point screen = ClientToScreen(at);
  if (button == MouseButton::kLeft) {
    // A left release goes straight out as kUp and leaves the click tracking alone. Releases of the
    // other buttons are ignored.
    if (!pressed) {
      Deliver(target, kUp, screen, leftDown);
      return;
    }
    // A press of the pointer hides the focus ring and focuses what it presses.
    ShowFocusRings(false);
    // Only a focusable control takes the focus; a press on the window's own area leaves the focus
    // where it was.
    if (Control* control = target.control; control && control->focusable_)
      target.window->SetFocus(control);
    detail::WindowSystem* system = detail::System();
    // The pressed control identifies the click, or the window when no control was hit. A second
    // press on a different control of the same window is therefore never a double-click.
    const void* id = target.control ? static_cast<const void*>(target.control) : target.window;
    // The time difference is unsigned, so a clock that wrapped past zero still gives the true gap.
    // Example: a first press at (100,100), t=1000, and a second at (103,98), t=1400, differ by 3
    // and 2 pixels and 400 ms, so they make a double-click. Because id is never null and
    // clickTarget starts null, the first press after startup is never a double.
    const bool isDouble = system->clickTarget == id &&
                          std::abs(screen.x - system->clickAt.x) <= kDoubleClickDistance &&
                          std::abs(screen.y - system->clickAt.y) <= kDoubleClickDistance &&
                          timeMs - system->clickTime <= kDoubleClickMs;
    if (isDouble) {
      system->clickTarget = nullptr;  // a third press starts again
    } else {
      system->clickTarget = id;
      system->clickAt = screen;
      system->clickTime = timeMs;
    }
    // The second press of a pair is delivered only as a double-click and not also as kDown.
    Deliver(target, isDouble ? kDoubleClick : kDown, screen, leftDown);
  } else if (pressed && !target.control &&
             (button == MouseButton::kBack || button == MouseButton::kForward)) {
    // Back and Forward presses reach only the window, and only when no control lies under the
    // pointer. Their releases are ignored.
    target.window->OnExtraButtonDown({target.window->ScreenToClient(screen), leftDown}, button);
  }
}

void Window::NativePointerLeft(Point device) {
  const Point at = scale_.ToLayout(device);
  detail::WindowSystem* system = detail::System();
  // Without capture a leave needs no action. With capture, the captor gets one last move with the
  // left button reported up.
  if (!system->captureWindow) return;
  // The captor hears where the pointer went, so a hover can end.
  Deliver({system->captureWindow, system->captureControl}, kMove, ClientToScreen(at), false);
}

void Window::NativeCloseRequested() {
  // A close request to a disabled window raises its modal child instead of calling OnClose.
  if (!DropInput()) OnClose();
}

// The existing back buffer is shown again without a repaint; the area is clipped to the frame, and
// an empty result shows nothing.
void Window::NativeExposed(const Rect& area) {
  const Rect r = area.Intersect({0, 0, frame_.width(), frame_.height()});
  if (native_ && !r.IsEmpty()) native_->Present(frame_, r);
}

void Window::NativeGeometryChanged(const Rect& bounds, SizeType type) {
  ApplyGeometry(scale_.PlacementToLayout(bounds), type);
}

// Records the new captor and moves the native pointer grab only when the window changes; a change
// between controls of one window keeps the grab. The previous holder (its control if it had one,
// else its window) hears OnCaptureLost only when notify is set. The new captor is never told.
void Window::ChangeCapture(Window* window, Control* control, bool notify) {
  detail::WindowSystem* system = detail::System();
  if (!system) return;
  Window* oldWindow = system->captureWindow;
  Control* oldControl = system->captureControl;
  // Nothing changes, so no spurious OnCaptureLost is sent.
  if (oldWindow == window && oldControl == control) return;
  system->captureWindow = window;
  system->captureControl = control;
  if (oldWindow != window) {
    if (oldWindow && oldWindow->native_) oldWindow->native_->SetPointerGrab(false);
    if (window && window->native_) window->native_->SetPointerGrab(true);
  }
  if (!notify) return;
  if (oldControl) {
    oldControl->OnCaptureLost();
  } else if (oldWindow) {
    oldWindow->OnCaptureLost();
  }
}

// Window-level capture replaces any captor, including a control of this or another window. It
// needs a native window.
void Window::SetCapture() {
  if (native_) ChangeCapture(this, nullptr, true);
}

void Window::ReleaseCapture() {
  // This does nothing when one of this window's controls holds capture rather than the window
  // itself.
  if (HasCapture()) ChangeCapture(nullptr, nullptr, true);
}

bool Window::HasCapture() const {
  const detail::WindowSystem* system = detail::System();
  return system && system->captureWindow == this && !system->captureControl;
}

void Window::ReleaseCaptureWithin(bool notify) {
  const detail::WindowSystem* system = detail::System();
  // Unlike ReleaseCapture, this also clears a capture held by any control of this window.
  if (system && system->captureWindow == this) ChangeCapture(nullptr, nullptr, notify);
}

}  // namespace plat
