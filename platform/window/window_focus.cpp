// Keyboard focus: the focused control, the Tab order, the arrow groups,
// Space, the focus ring and the observers that hear of them.
#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/window/control.h"
#include "platform/window/window.h"
#include "platform/window/window_observer.h"
#include "platform/window/window_system.h"

namespace plat {
namespace {

// Focusable, visible and enabled must all hold; failing any one keeps a control out of FocusOrder
// and makes SetFocus refuse it.
bool CanTakeFocus(const Control& control) {
  return control.IsFocusable() && control.IsVisible() && control.IsEnabled();
}

// Reading order: top to bottom, then left to right.
bool ReadsBefore(const Control* a, const Control* b) {
  // Controls with equal top and left compare as neither before the other, so the stable_sort in
  // FocusOrder keeps them in creation order.
  const Rect ra = a->Bounds();
  const Rect rb = b->Bounds();
  if (ra.top != rb.top) return ra.top < rb.top;
  return ra.left < rb.left;
}

// The control `forward` or back from `from` in `order`, wrapping round; the
// first (or last) when `from` is not in it.
Control* Step(const std::vector<Control*>& order, const Control* from, bool forward) {
  if (order.empty()) return nullptr;
  const auto it = std::find(order.begin(), order.end(), from);
  if (it == order.end()) return forward ? order.front() : order.back();
  // Stepping back adds n - 1 instead of subtracting 1, so the unsigned index never goes below
  // zero; e.g. n = 3, at = 0 backward gives (0 + 2) % 3 = 2, the last control.
  const std::size_t n = order.size();
  const std::size_t at = static_cast<std::size_t>(it - order.begin());
  return order[(at + (forward ? 1 : n - 1)) % n];
}

// The keys that move the focus or act on it; pressing one shows the ring.
bool IsKeyboardUse(Key key) {
  // Any press of Tab, an arrow or Space counts, so it turns the rings on.
  return key != Key::kOther && key != Key::kF1;
}

}  // namespace

void Window::ShowFocusRings(bool visible) {
  detail::WindowSystem* system = detail::System();
  // The flag is shared by all windows; a change repaints the ring area around each window's
  // focused control.
  if (!system || system->focusVisible == visible) return;
  system->focusVisible = visible;
  for (Window* window : system->windows) window->InvalidateFocusRing();
}

void AddWindowObserver(WindowObserver& observer) {
  detail::WindowSystem* system = detail::System();
  if (!system) return;
  if (std::find(system->observers.begin(), system->observers.end(), &observer) ==
      system->observers.end())
    system->observers.push_back(&observer);
}

void RemoveWindowObserver(WindowObserver& observer) {
  if (detail::WindowSystem* system = detail::System()) std::erase(system->observers, &observer);
}

Rect Window::FocusRingArea(const Rect& bounds) {
  // The ring reaches d = 3 pixels past each edge, e.g. bounds (10, 10, 50, 30) give (7, 7, 53,
  // 33).
  constexpr int d = kFocusRingGap + kFocusRingWidth;
  return {bounds.left - d, bounds.top - d, bounds.right + d, bounds.bottom + d};
}

std::vector<Control*> Window::FocusOrder() const {
  std::vector<Control*> order;
  for (Control* control : controls_) {
    if (CanTakeFocus(*control)) order.push_back(control);
  }
  std::stable_sort(order.begin(), order.end(), ReadsBefore);
  return order;
}

bool Window::SetFocus(Control* control) {
  if (control && (control->parent_ != this || !CanTakeFocus(*control))) return false;
  ChangeFocus(control);
  return true;
}

bool Window::MoveFocus(bool forward) {
  Control* next = Step(FocusOrder(), focus_, forward);
  if (!next) return false;
  ChangeFocus(next);
  return true;
}

bool Window::IsFocusVisible() const {
  const detail::WindowSystem* system = detail::System();
  return system && system->focusVisible;
}

void Window::ChangeFocus(Control* control) {
  // Any explicit focus change, even to the control already focused, cancels a pending RepairFocus.
  focusLost_ = false;
  if (focus_ == control) return;
  // A Space press on the old control is cancelled, so its release cannot click a control that lost
  // the focus.
  if (Control* pressed = spacePressed_) {
    spacePressed_ = nullptr;
    pressed->OnKeyPressCancelled();
  }
  // Invalidating before and after the switch repaints both the old and the new ring.
  InvalidateFocusRing();
  focus_ = control;
  InvalidateFocusRing();
  AccessibleChanged();
  const auto box = box_;
  OnFocusChanged(control);
  if (!box || !box->alive || focus_ != control) return;
  // Observers are copied so one may add or remove observers during the loop; notification stops
  // once the window is gone or a handler moved the focus.
  const std::vector<WindowObserver*> observers = detail::System()->observers;
  for (WindowObserver* observer : observers) {
    observer->OnFocusChanged(*this, control);
    if (!box->alive || focus_ != control) return;
  }
}

void Window::ControlUnavailable(Control& control) {
  if (spacePressed_ == &control) {
    spacePressed_ = nullptr;
    control.OnKeyPressCancelled();
  }
  // The focus is dropped here without calling OnFocusChanged or the observers.
  if (focus_ != &control) return;
  InvalidateFocusRing();
  focus_ = nullptr;
  focusLost_ = true;  // the next round of the loop gives it to another
}

void Window::ControlGoing(Control& control) {
  if (spacePressed_ == &control) spacePressed_ = nullptr;
  // Observers must not keep a control that is going.
  if (focus_ == &control) ChangeFocus(nullptr);
  // This is also set when no control was focused before, so RepairFocus then focuses the first
  // control in reading order.
  focusLost_ = focusLost_ || focus_ == nullptr;
}

void Window::RepairFocus() {
  if (!focusLost_) return;
  const std::vector<Control*> order = FocusOrder();
  ChangeFocus(order.empty() ? nullptr : order.front());
}

void Window::InvalidateFocusRing() {
  if (focus_ && focus_->visible_) InvalidateRect(FocusRingArea(focus_->bounds_), true);
}

void Window::PaintFocusRing(const Rect& area) {
  if (!focus_ || !focus_->visible_ || !IsFocusVisible()) return;
  const Rect ring = FocusRingArea(focus_->bounds_);
  if (ring.Intersect(area).IsEmpty()) return;
  OnPaintFocusRing(frame_, focus_->bounds_);
}

void Window::OnPaintFocusRing(Bitmap& frame, const Rect& bounds) {
  constexpr ColorRef kDialogText = 0x00000000;
  DrawFocusRing(frame, bounds, kDialogText);
}

void Window::DrawFocusRing(Bitmap& frame, const Rect& bounds, ColorRef colour) {
  Canvas canvas(frame);
  const Rect outer = FocusRingArea(bounds);
  const int w = kFocusRingWidth;
  // The top and bottom bands span the full width; the side bands fill only between them, so no
  // pixel is painted twice.
  canvas.FillRect({outer.left, outer.top, outer.right, outer.top + w}, colour);
  canvas.FillRect({outer.left, outer.bottom - w, outer.right, outer.bottom}, colour);
  canvas.FillRect({outer.left, outer.top + w, outer.left + w, outer.bottom - w}, colour);
  canvas.FillRect({outer.right - w, outer.top + w, outer.right, outer.bottom - w}, colour);
}

bool Window::HandleFocusKey(const KeyEvent& key) {
  switch (key.key) {
    case Key::kTab:
      // Tab is handled on press only; Ctrl+Tab and Alt+Tab pass through, and Shift reverses the
      // direction.
      if (!key.pressed || key.control || key.alt) return false;
      return MoveFocus(!key.shift);
    case Key::kLeft:
    case Key::kRight:
    case Key::kUp:
    case Key::kDown: {
      if (!key.pressed || !focus_ || focus_->focusGroup_ == 0) return false;
      std::vector<Control*> group = FocusOrder();
      // E.g. radio buttons A, B, C left to right with B focused: Right gives C, Right again wraps
      // to A, Left from A gives C.
      std::erase_if(group, [this](Control* c) { return c->focusGroup_ != focus_->focusGroup_; });
      ChangeFocus(Step(group, focus_, key.key == Key::kRight || key.key == Key::kDown));
      return true;
    }
    case Key::kSpace: {
      if (key.pressed) {
        if (!focus_ || key.alt) return false;
        // Auto-repeat and a second press while one is held are swallowed, so a held Space presses
        // once.
        if (key.repeat || spacePressed_) return true;  // held: one press only
        spacePressed_ = focus_;
        focus_->OnKeyPress();
        return true;
      }
      Control* pressed = spacePressed_;
      if (!pressed) return false;
      spacePressed_ = nullptr;
      // The release clicks only when the pressed control still has the focus and can take it;
      // otherwise the press is cancelled.
      if (pressed == focus_ && CanTakeFocus(*pressed)) {
        pressed->OnKeyClick();
      } else {
        pressed->OnKeyPressCancelled();
      }
      return true;
    }
    default:
      return false;
  }
}

void Window::NativeKey(const KeyEvent& key) {
  if (!enabled_) {
    if (modalChild_) modalChild_->NativeKey(key);  // the modal box takes the keys
    return;
  }
  const auto box = box_;
  // Observers see each key first; one returning true consumes it, and a handler that destroyed the
  // window ends processing.
  const std::vector<WindowObserver*> observers = detail::System()->observers;
  for (WindowObserver* observer : observers) {
    if (observer->OnKey(*this, key) || !box->alive) return;
  }
  if (!key.pressed) {
    OnKeyUp(key.key);
    // A Space release completes its click here, after OnKeyUp.
    if (box->alive) HandleFocusKey(key);
    return;
  }
  if (IsKeyboardUse(key.key)) ShowFocusRings(true);
  // A press handled by OnKeyDown skips the focus keys, so a subclass can take over Tab, the arrows
  // or Space; F1 reaches OnHelp only when nothing handled it.
  if (OnKeyDown(key.key) || !box->alive) return;
  if (!HandleFocusKey(key) && key.key == Key::kF1) OnHelp();
}

void Window::NativeActivated(bool active) {
  if (active_ == active) return;
  active_ = active;
  AccessibleChanged();  // the model's window is active or not
  const auto box = box_;
  const std::vector<WindowObserver*> observers = detail::System()->observers;
  for (WindowObserver* observer : observers) {
    observer->OnActivated(*this, active);
    if (!box->alive) return;
  }
}

}  // namespace plat
