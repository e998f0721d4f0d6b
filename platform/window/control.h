#pragma once
// A child control of a window: its own rectangle, visibility, enabled state,
// mouse input in its own coordinates, capture and painting (stands in for a
// child window such as a CButton).
#include <atomic>

#include "platform/core/geometry.h"
#include "platform/gfx/bitmap.h"
#include "platform/window/access/access_node.h"
#include "platform/window/window_types.h"

namespace plat {

class Window;

// The notification of a click (BN_CLICKED) that controls send their parent.
constexpr int kControlClicked = 0;

// Window thread only, except Invalidate.
class Control {
 public:
  Control() = default;
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Places the control on `parent` at `bounds` (the parent's client
  // coordinates), visible and enabled. False when already placed or the
  // parent has no window yet.
  bool Create(Window& parent, int id, const Rect& bounds);
  void Destroy();
  Window* parent() const { return parent_; }
  int id() const { return id_; }

  Rect Bounds() const { return bounds_; }  // in the parent's client coordinates
  void SetBounds(const Rect& bounds);
  void Resize(Size size);
  void Show(bool show);
  bool IsVisible() const { return visible_; }
  void Enable(bool enable);
  bool IsEnabled() const { return enabled_; }

  // Any thread: paints the control again soon.
  void Invalidate();
  // Paints the control now.
  void UpdateNow();

  void SetCapture();
  void ReleaseCapture();
  bool HasCapture() const;

  // Calls the parent's OnCommand with this control's id.
  void NotifyParent(int notification);

  // Keyboard focus. A focusable control that is visible and enabled is in
  // its window's Tab order (window.h). New controls are not focusable.
  void SetFocusable(bool focusable);
  bool IsFocusable() const { return focusable_; }
  bool HasFocus() const;
  // Controls of one group (not 0) pass the focus round among themselves with
  // the arrow keys, as the language flags do. 0: no group.
  void SetFocusGroup(int group) { focusGroup_ = group; }
  int focusGroup() const { return focusGroup_; }
  // The pointer passes through to the window beneath, as if the control were
  // not there; the keyboard still reaches it.
  void SetPointerTransparent(bool transparent) { pointerTransparent_ = transparent; }
  bool IsPointerTransparent() const { return pointerTransparent_; }
  // Presses and clicks the control as Space does (also a screen reader's
  // default action).
  void Activate();

 protected:
  // Space on the focused control: OnKeyPress when it goes down (the pressed
  // face), OnKeyClick when it comes up on the same control; when the focus
  // leaves first, OnKeyPressCancelled instead. Repeats press nothing.
  // Default click: NotifyParent(kControlClicked).
  virtual void OnKeyPress() {}
  virtual void OnKeyClick();
  virtual void OnKeyPressCancelled() {}
  virtual void OnLeftDown(const MouseEvent&) {}
  virtual void OnLeftUp(const MouseEvent&) {}
  virtual void OnLeftDoubleClick(const MouseEvent&) {}
  virtual void OnMouseMove(const MouseEvent&) {}
  virtual void OnCaptureLost() {}
  // `face` has the control's size and holds what is on the window beneath.
  virtual void OnPaint(Bitmap& /*face*/) {}
  // Fills in the control's role, name and action for the accessible model
  // (the window has set its key, bounds and states). Default: not exposed.
  virtual void OnDescribe(AccessNode& /*node*/) const {}

 private:
  friend class Window;
  Window* parent_ = nullptr;
  int id_ = 0;
  Rect bounds_;
  bool visible_ = true;
  bool enabled_ = true;
  bool focusable_ = false;
  bool pointerTransparent_ = false;
  int focusGroup_ = 0;
  std::atomic<bool> dirty_{false};
};

}  // namespace plat
