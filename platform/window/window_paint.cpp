// Painting: the back buffer is composed from the window's handlers and its
// controls, then shown.
#include <algorithm>

#include "platform/window/control.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace plat {
namespace {

// Copies the part `area` of `from` (at from's origin `fromAt`) into `to` (at
// `toAt`), all in device pixels.
void CopyArea(const Bitmap& from, Point fromAt, Bitmap& to, Point toAt, const Rect& area) {
  // `area` is in absolute device coordinates and each bitmap's origin is subtracted from it. With
  // area.left 30, fromAt.x 0 and toAt.x 20, reading starts at column 30 of `from` and writing at
  // column 10 of `to`.
  for (int y = area.top; y < area.bottom; ++y) {
    const Pixel* source = from.Row(y - fromAt.y) + (area.left - fromAt.x);
    std::copy_n(source, area.Width(), to.Row(y - toAt.y) + (area.left - toAt.x));
  }
}

}  // namespace

void Window::Invalidate(bool erase) {
  // A null area asks the queue to mark the whole window; without a mailbox the call does nothing.
  if (box_) box_->queue->Invalidate(*box_, std::nullopt, erase);
}

void Window::InvalidateRect(const Rect& area, bool erase) {
  if (box_) box_->queue->Invalidate(*box_, area, erase);
}

void Window::UpdateNow() {
  PaintIfDirty();
}

bool Window::PaintIfDirty() {
  // No paint happens when there is no native window, the window is hidden or minimised, or a paint
  // is already running, since handlers may call back in.
  if (!native_ || !visible_ || sizeType_ == SizeType::kMinimised || painting_) return false;
  const bool controlDirty =
      std::any_of(controls_.begin(), controls_.end(), [](Control* c) { return c->dirty_.load(); });
  // TakeDirty hands over the queued region and the erase request.
  const detail::DirtyArea dirty = box_->queue->TakeDirty(*box_);
  if (!dirty.dirty && !controlDirty) return false;

  painting_ = true;
  const Rect client = ClientRect();
  // When everything is dirty the whole client area is painted; otherwise the dirty rectangle is
  // clipped to the client area.
  const Rect area = dirty.all ? client : dirty.rect.Intersect(client);
  if (!area.IsEmpty()) {
    if (dirty.erase) OnEraseBackground(frame_, area);
    OnPaint(frame_, area);
  }
  Rect shown = area;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    Control& control = *controls_[i];
    // Every control's flag is cleared here, hidden ones included.
    const bool own = control.dirty_.exchange(false);
    if (!control.visible_) continue;
    const Rect r = control.bounds_.Intersect(client);
    // A control outside the painted area is repainted only when it marked itself dirty.
    if (r.IsEmpty() || (!own && r.Intersect(area).IsEmpty())) continue;
    PaintControl(control);
    shown = shown.Union(r);
  }
  // The ring lies outside its control, over what was painted around it.
  if (focus_ && focus_->visible_ && IsFocusVisible()) {
    const Rect ring = FocusRingArea(focus_->bounds_).Intersect(client);
    if (!ring.Intersect(shown).IsEmpty()) {
      PaintFocusRing(ring);
      shown = shown.Union(ring);
    }
  }
  painting_ = false;
  if (!shown.IsEmpty()) {
    // `shown` is in layout units; it is widened to device pixels and clipped to the frame before
    // presenting.
    native_->Present(
        frame_, scale_.EdgesToDevice(shown).Intersect({0, 0, frame_.width(), frame_.height()}));
  }
  return true;
}

// The control paints into its own bitmap, sized to its bounds at the window's scale. The frame's
// pixels under it are copied in first so the control paints over its background, and only the
// clipped part is copied back.
void Window::PaintControl(Control& control) {
  const Rect r = control.bounds_.Intersect(ClientRect());
  if (r.IsEmpty()) return;
  const Point at{control.bounds_.left, control.bounds_.top};
  Bitmap face = Bitmap::ForScale({control.bounds_.Width(), control.bounds_.Height()}, scale_, at);
  const Point deviceAt = scale_.ToDevice(at);
  const Rect device =
      scale_.EdgesToDevice(r)
          .Intersect({0, 0, frame_.width(), frame_.height()})
          .Intersect(Rect::FromSize(deviceAt.x, deviceAt.y, face.width(), face.height()));
  if (device.IsEmpty()) return;
  CopyArea(frame_, {0, 0}, face, deviceAt, device);
  control.OnPaint(face);
  CopyArea(face, deviceAt, frame_, {0, 0}, device);
}

}  // namespace plat
