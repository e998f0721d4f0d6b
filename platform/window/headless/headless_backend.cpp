/*
 * Keeps a simulated window stack for tests. Each HeadlessWindow adds itself to its backend's
 * zOrder_ list, which runs bottom first. Windows report geometry, activation and pointer input
 * back through their NativeEvents. The backend owns the shared state: pointer position, left
 * button, grab, the window the pointer is inside, and the active window. Changes to stacking or
 * visibility end in UpdateActive, so the topmost on-screen window becomes the active one. Pointer
 * and button input goes to the grabbing window if there is one, otherwise to the topmost window
 * whose shape covers the point.
 */
#include "platform/window/headless/headless_backend.h"

#include <algorithm>

namespace plat::detail {

// New windows go on top of the stack but start hidden. They are not on screen and do not change
// the active window until shown.
HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, NativeEvents& events, const Rect& bounds,
                               HeadlessWindow* owner)
    : events(events), owner(owner), backend_(backend), bounds_(bounds), restoreBounds_(bounds) {
  backend_.zOrder_.push_back(this);
}

// Every backend reference to the window is dropped before a new active window is chosen, so no
// later event reaches it. UpdateActive then activates whatever on-screen window is now topmost.
HeadlessWindow::~HeadlessWindow() {
  std::erase(backend_.zOrder_, this);
  if (backend_.grab_ == this) {
    backend_.grab_ = nullptr;
    backend_.explicitGrab_ = false;
  }
  if (backend_.inside_ == this) backend_.inside_ = nullptr;
  if (backend_.active_ == this) backend_.active_ = nullptr;
  backend_.UpdateActive();
}

// Showing a window raises it, with its owned windows, and may make it active. Hiding it ends any
// grab it holds, so later pointer input goes to whatever is under the pointer.
void HeadlessWindow::SetVisible(bool visible) {
  visible_ = visible;
  if (visible) {
    backend_.ToTop(this);
  } else if (backend_.grab_ == this) {
    backend_.grab_ = nullptr;
    backend_.explicitGrab_ = false;
  }
  backend_.UpdateActive();
}

void HeadlessWindow::Report() {
  events.NativeGeometryChanged(bounds_, type_);
}

// Records whether the window was maximised so Restore can return it to that state. The bounds are
// left as they are while minimised.
void HeadlessWindow::Minimise() {
  if (type_ == SizeType::kMinimised) return;
  maximisedBeforeMinimise_ = type_ == SizeType::kMaximised;
  type_ = SizeType::kMinimised;
  if (backend_.grab_ == this) backend_.grab_ = nullptr;
  Report();
  backend_.UpdateActive();
}

// Only a restored window's bounds are saved, so maximising a minimised window keeps the older
// restore bounds. A restored window that is maximised takes the work area, and Restore later gives
// back its earlier bounds.
void HeadlessWindow::Maximise() {
  if (type_ == SizeType::kMaximised) return;
  if (type_ == SizeType::kRestored) restoreBounds_ = bounds_;
  bounds_ = backend_.workArea_;
  type_ = SizeType::kMaximised;
  Report();
}

// A minimised window returns to the state it had before, maximised or restored, and is raised. A
// maximised one returns to restoreBounds_. A restored window is left alone and reports nothing.
void HeadlessWindow::Restore() {
  if (type_ == SizeType::kMinimised) {
    type_ = maximisedBeforeMinimise_ ? SizeType::kMaximised : SizeType::kRestored;
    backend_.ToTop(this);
  } else if (type_ == SizeType::kMaximised) {
    bounds_ = restoreBounds_;
    type_ = SizeType::kRestored;
  } else {
    return;
  }
  Report();
}

void HeadlessWindow::Raise() {
  backend_.ToTop(this);
}

// A refused shape leaves the current shape in place. Null removes the shape, so the whole bounds
// rectangle takes the pointer again.
bool HeadlessWindow::SetShape(const std::vector<Rect>* rects) {
  if (backend_.shapesRefused()) return false;
  if (rects) {
    shape_ = *rects;
  } else {
    shape_.reset();
  }
  return true;
}

// An explicit grab is taken only while the left button is down. Only an explicit grab held by this
// window is released here; a press's implicit grab ends with the button's release.
void HeadlessWindow::SetPointerGrab(bool grab) {
  if (grab && backend_.leftDown_) {
    backend_.grab_ = this;
    backend_.explicitGrab_ = true;
  } else if (!grab && backend_.explicitGrab_ && backend_.grab_ == this) {
    backend_.grab_ = nullptr;
    backend_.explicitGrab_ = false;
  }
}

// Shape rectangles are in client coordinates, so the screen point is translated first. For
// example, with bounds left 100 and top 50, the screen point (110, 60) is tested as client (10,
// 10).
bool HeadlessWindow::Covers(Point screen) const {
  if (!IsOnScreen() || !bounds_.Contains(screen)) return false;
  if (!shape_) return true;
  const Point p = ToClient(screen);
  return std::any_of(shape_->begin(), shape_->end(), [p](const Rect& r) { return r.Contains(p); });
}

std::unique_ptr<NativeWindow> HeadlessBackend::CreateNativeWindow(NativeEvents& events,
                                                                  const Rect& bounds,
                                                                  NativeWindow* owner) {
  return std::make_unique<HeadlessWindow>(*this, events, bounds,
                                          static_cast<HeadlessWindow*>(owner));
}

void HeadlessBackend::SetScreen(Size size, const Rect& workArea) {
  screen_ = size;
  workArea_ = workArea;
}

bool HeadlessBackend::Exists(const HeadlessWindow* window) const {
  return std::find(zOrder_.begin(), zOrder_.end(), window) != zOrder_.end();
}

// Raises a window and, above it, the windows it owns.
void HeadlessBackend::ToTop(HeadlessWindow* window) {
  std::erase(zOrder_, window);
  zOrder_.push_back(window);
  // The stack is copied because the recursive calls reorder zOrder_ while it is being walked.
  // Owned windows end up above their owner in their earlier relative order.
  const std::vector<HeadlessWindow*> all = zOrder_;
  for (HeadlessWindow* other : all) {
    if (other->owner == window) ToTop(other);
  }
  // This runs after every raise, including inside each recursive call for an owned window.
  UpdateActive();
}

// The topmost window on the screen is the active one, as a window manager
// that activates what it raises would have it.
void HeadlessBackend::UpdateActive() {
  HeadlessWindow* top = nullptr;
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend() && !top; ++it) {
    if ((*it)->IsOnScreen()) top = *it;
  }
  // Nothing is sent when the topmost on-screen window is already the active one.
  if (top == active_) return;
  HeadlessWindow* old = active_;
  active_ = top;
  // The old window is told first. The new one is told only if the old window's handler did not
  // change active_ meanwhile and the window is still in the stack.
  if (old && Exists(old)) old->events.NativeActivated(false);
  if (top && active_ == top && Exists(top)) top->events.NativeActivated(true);
}

// Scans top down and returns null when no on-screen window covers the point.
HeadlessWindow* HeadlessBackend::TopmostAt(Point screen) const {
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    if ((*it)->Covers(screen)) return *it;
  }
  return nullptr;
}

// Finds the topmost window with the property, even a hidden or minimised one, restores it and
// raises it. It returns true once such a window is found, even if Restore's geometry report led to
// the window being destroyed.
bool HeadlessBackend::RaiseWindowWithProperty(const std::string& name) {
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    HeadlessWindow* window = *it;
    if (!window->HasProperty(name)) continue;
    window->Restore();
    if (Exists(window)) ToTop(window);
    return true;
  }
  return false;
}

// While a grab is held, inside_ stays fixed and no leave is sent. Moves go to the grabbing window
// even outside it, so client coordinates can be negative: bounds left 100 and screen x 50 give x
// -50.
void HeadlessBackend::PointerTo(Point screen) {
  pointer_ = screen;
  HeadlessWindow* under = TopmostAt(screen);
  if (!grab_ && inside_ && inside_ != under) {
    // inside_ is updated before the leave handler runs, so a handler that moves the pointer again
    // sees the new state.
    HeadlessWindow* left = inside_;
    inside_ = under;
    left->events.NativePointerLeft(left->ToClient(screen));
  }
  if (!grab_) inside_ = under;
  HeadlessWindow* target = grab_ ? grab_ : under;
  if (target && Exists(target))
    target->events.NativePointerMoved(target->ToClient(screen), leftDown_);
}

// A left press with no grab makes the window under the point grab the pointer until the left
// release. Other buttons neither grab nor change leftDown_.
void HeadlessBackend::Button(MouseButton button, bool pressed, Point screen, std::uint32_t timeMs) {
  // The pointer is moved first, so the leave and the move are delivered before the button.
  if (screen != pointer_) PointerTo(screen);
  HeadlessWindow* target = grab_ ? grab_ : TopmostAt(screen);
  const bool left = button == MouseButton::kLeft;
  if (left) leftDown_ = pressed;
  if (left && pressed && !grab_) grab_ = target;  // the implicit grab of a press
  HeadlessWindow* grabbed = nullptr;
  if (left && !pressed) {
    grabbed = grab_;
    grab_ = nullptr;
    explicitGrab_ = false;
  }
  // leftDown_ already holds the new state, so a left release is reported with the button up.
  if (target)
    target->events.NativeButton(button, pressed, target->ToClient(screen), leftDown_, timeMs);
  // The leave held back during the grab is sent now if the pointer is no longer over the window
  // that had the grab.
  if (grabbed && Exists(grabbed)) {
    HeadlessWindow* under = TopmostAt(pointer_);
    inside_ = under;
    if (under != grabbed) grabbed->events.NativePointerLeft(grabbed->ToClient(pointer_));
  }
}

std::unique_ptr<Backend> CreateHeadlessBackend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace plat::detail
