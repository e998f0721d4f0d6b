/*
 * Keeps a child control's rectangle, visibility, enabled and focusable state in step with its
 * parent window. Each change repaints the affected area through the parent. When the control can
 * no longer take input, it drops the pointer capture and lets the parent move the focus. Create
 * registers the control in the parent's controls_ list and Destroy removes it; the destructor
 * calls Destroy. Capture and click target are held by the window system and cleared when their
 * control goes.
 */
#include "platform/window/control.h"

#include <algorithm>

#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace plat {

Control::~Control() {
  Destroy();
}

// A second Create fails even for another parent. Create resets visible and enabled to true
// whatever Show or Enable did before, and it does not check the id for uniqueness.
bool Control::Create(Window& parent, int id, const Rect& bounds) {
  if (parent_ || !parent.IsCreated()) return false;
  parent_ = &parent;
  id_ = id;
  bounds_ = bounds;
  visible_ = true;
  enabled_ = true;
  parent.controls_.push_back(this);
  Invalidate();
  return true;
}

// Does nothing when never placed. The system's capture and click target are cleared first. The
// parent is told while the control is still in its list, then the control is removed and its old
// area repainted.
void Control::Destroy() {
  if (!parent_) return;
  if (detail::WindowSystem* system = detail::System()) {
    if (system->captureControl == this) Window::ChangeCapture(nullptr, nullptr, false);
    if (system->clickTarget == this) system->clickTarget = nullptr;
  }
  parent_->ControlGoing(*this);
  std::erase(parent_->controls_, this);
  parent_->InvalidateRect(bounds_, true);
  parent_ = nullptr;
}

void Control::SetBounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  // The old rectangle is repainted through the parent and the new one through Invalidate. The
  // focus ring is invalidated both before and after the move, so it redraws at both places.
  if (parent_ && visible_) parent_->InvalidateRect(bounds_, true);
  if (parent_ && HasFocus()) parent_->InvalidateFocusRing();
  bounds_ = bounds;
  Invalidate();
  if (parent_ && HasFocus()) parent_->InvalidateFocusRing();
}

void Control::Resize(Size size) {
  SetBounds(Rect::FromSize(bounds_.left, bounds_.top, size.width, size.height));
}

void Control::Show(bool show) {
  if (visible_ == show) return;
  visible_ = show;
  if (show) {
    Invalidate();
    return;
  }
  // Hiding drops the capture and tells the parent, which may move the focus away. Showing only
  // repaints.
  ReleaseCapture();
  if (parent_) {
    parent_->ControlUnavailable(*this);
    parent_->InvalidateRect(bounds_, true);
  }
}

void Control::Enable(bool enable) {
  if (enabled_ == enable) return;
  enabled_ = enable;
  if (!enable) {
    ReleaseCapture();
    if (parent_) parent_->ControlUnavailable(*this);
  }
  Invalidate();
}

void Control::Invalidate() {
  dirty_ = true;
  // An empty rectangle is passed only to wake the loop. dirty_ is atomic because any thread may
  // call this.
  if (Window* parent = parent_) parent->InvalidateRect({}, false);  // wakes the loop
}

void Control::UpdateNow() {
  if (!parent_) return;
  Window& parent = *parent_;
  // While nothing can be shown, this returns with dirty_ left set, so a later paint pass still
  // picks the control up.
  if (!parent.native_ || !parent.visible_ || parent.sizeType_ == SizeType::kMinimised ||
      !visible_) {
    return;
  }
  dirty_ = false;
  parent.PaintControl(*this);
  const Rect shown = bounds_.Intersect(parent.ClientRect());
  // Only the part inside the client area is presented.
  if (!shown.IsEmpty()) parent.native_->Present(parent.frame_, shown);
}

void Control::SetCapture() {
  if (parent_ && parent_->IsCreated()) Window::ChangeCapture(parent_, this, true);
}

void Control::ReleaseCapture() {
  if (HasCapture()) Window::ChangeCapture(nullptr, nullptr, true);
}

bool Control::HasCapture() const {
  const detail::WindowSystem* system = detail::System();
  return system && system->captureControl == this;
}

void Control::NotifyParent(int notification) {
  if (parent_) parent_->OnCommand(id_, notification);
}

void Control::SetFocusable(bool focusable) {
  focusable_ = focusable;
  if (!focusable && parent_) parent_->ControlUnavailable(*this);
}

bool Control::HasFocus() const {
  return parent_ && parent_->focus_ == this;
}

// Press and click follow at once, so OnKeyPressCancelled never happens on this path. Hidden or
// disabled controls ignore it.
void Control::Activate() {
  if (!parent_ || !visible_ || !enabled_) return;
  OnKeyPress();
  OnKeyClick();
}

void Control::OnKeyClick() {
  NotifyParent(kControlClicked);
}

}  // namespace plat
