#pragma once
// A top-level window of the window thread with its message handlers, modal
// loop, painting from a back buffer, capture, shape and placement (stands in
// for CWnd/CDialog over Win32 USER windows).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/colour.h"
#include "platform/core/geometry.h"
#include "platform/core/scale.h"
#include "platform/gfx/bitmap.h"
#include "platform/window/access/access_node.h"
#include "platform/window/window_ref.h"
#include "platform/window/window_types.h"

namespace plat {

class Control;
enum class AccessChange;
namespace detail {
class NativeWindow;
class WindowEvents;
}  // namespace detail

// Every operation is for the window thread only, except ref() and the
// invalidation calls, which any thread may use.
//
// Display scale: everything here is in layout units (the pixels of the
// window at 1x, on a screen seen as scale times smaller); the window maps
// them to device pixels at its scale, once, for the backend. Its frame is in
// device pixels (Bitmap::ForScale) and canvases on it draw in layout units.
class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Makes the window, hidden, at `bounds` (screen layout units). An owned window
  // stays above its owner, and a modal loop on it disables the owner. False
  // without an open display, off the window thread, or when already made.
  bool Create(const Rect& bounds, Window* owner = nullptr);
  void Destroy();
  bool IsCreated() const { return native_ != nullptr; }
  WindowRef ref() const { return WindowRef(box_); }
  Window* owner() const { return owner_; }

  // Private messages and calls, as through ref().
  bool Post(unsigned message, std::intptr_t a = 0, std::intptr_t b = 0) const;
  std::intptr_t Send(unsigned message, std::intptr_t a = 0, std::intptr_t b = 0) const;

  // Shows the window and handles messages until EndDialog; the owner is
  // disabled meanwhile. Loops nest. Hides the window again and returns the
  // result; -1 when the window cannot run one.
  int RunModal();
  // Ends the modal loop of this window (or the next one, when none runs).
  void EndDialog(int result);
  bool IsInModalLoop() const { return modal_; }

  // Painting: the back buffer is composed by OnEraseBackground, OnPaint and
  // the controls, then shown; the screen is refreshed from it.
  void Invalidate(bool erase = true);
  void InvalidateRect(const Rect& area, bool erase = true);
  void UpdateNow();  // paints what is invalid at once
  const Bitmap& frame() const { return frame_; }

  // The window's display scale, and its layout units to device pixels on the
  // screen and back (what accessibility reports, what the system's screen
  // coordinates are). A rectangle maps edge by edge.
  Scale scale() const { return scale_; }
  Point ClientToDevice(Point client) const;
  Rect ClientToDevice(const Rect& client) const;
  Point DeviceToClient(Point screenDevice) const;
  // The device pixels on the screen that the window covers.
  Rect DeviceBounds() const { return scale_.PlacementToDevice(bounds_); }

  // Placement, in screen layout units. The handlers hear of each change.
  Rect Bounds() const { return bounds_; }
  Rect ClientRect() const { return {0, 0, bounds_.Width(), bounds_.Height()}; }
  Point ClientToScreen(Point p) const { return {p.x + bounds_.left, p.y + bounds_.top}; }
  Point ScreenToClient(Point p) const { return {p.x - bounds_.left, p.y - bounds_.top}; }
  void SetBounds(const Rect& bounds);
  void Move(Point topLeft);
  void Resize(Size size);
  void Show();
  void Hide();
  bool IsVisible() const { return visible_; }
  void Minimise();
  void Maximise();  // to the work area
  void Restore();
  SizeType sizeType() const { return sizeType_; }
  void Raise();  // to the top of the Z order
  void Enable(bool enable);
  bool IsEnabled() const { return enabled_; }

  // The visible shape, from rectangles (usually one pixel high) in client
  // coordinates; outside it nothing is shown and no input arrives. An empty
  // list leaves nothing visible. False when the display cannot shape windows.
  bool SetShape(std::vector<Rect> rects);
  void ClearShape();
  bool InShape(Point client) const;

  void SetTitle(const std::string& utf8);
  // The smallest size the window manager lets the user give the window (kept
  // for a window made later).
  void SetMinimumSizeHint(Size size);
  const std::string& title() const { return title_; }
  void SetIcon(const Bitmap& icon);  // pure blue pixels are transparent
  // Marks the window so RaiseWindowWithProperty(name) finds it.
  void SetNamedProperty(const std::string& name);
  // Where the system gives windows a system menu (Windows): its Restore and
  // Minimise entries, put in front of Close with these texts.
  void SetSystemMenu(const std::string& restoreUtf8, const std::string& minimiseUtf8);
  // Gives the window the keyboard focus.
  void Focus();

  // The pointer's shape over the window; every move that is not captured
  // puts the arrow back before OnMouseMove runs.
  void SetCursor(Cursor cursor);
  Cursor cursor() const { return cursor_; }

  // Mouse input comes here wherever the pointer is (outside the window too
  // while a button is held) until released. Losing it calls OnCaptureLost.
  void SetCapture();
  void ReleaseCapture();
  bool HasCapture() const;

  Control* FindControl(int id) const;

  // The accessible model (access/access_node.h): the window and its parts as
  // a screen reader is told, read again first when something changed.
  const AccessTree& Accessible();
  // Any thread: the model changed without anything to paint (every
  // invalidation marks it as well).
  void AccessibleChanged();
  // Runs the default action of the part `key` as a click (access_events.h
  // queues it from other threads).
  void RunAccessAction(int key);

  // Keyboard focus (window_focus.cpp): at most one visible, enabled,
  // focusable control has it. Tab and Shift+Tab move it in reading order
  // (top to bottom, then left to right), wrapping round; Left/Right and
  // Up/Down within a control's focus group; Space presses and clicks the
  // focused control. When the focused control is hidden, disabled or
  // destroyed, the first control in reading order takes the focus before the
  // next message is handled (unless one was focused meanwhile).
  Control* FocusedControl() const { return focus_; }
  // False, changing nothing, for a control of another window or one that
  // cannot take the focus now; null leaves no control focused.
  bool SetFocus(Control* control);
  // The next (or previous) control in reading order, wrapping; false when no
  // control can take the focus.
  bool MoveFocus(bool forward);
  // The controls that can take the focus now, in reading order.
  std::vector<Control*> FocusOrder() const;
  // The focus ring shows from the first key press on and hides again with a
  // press of the pointer, in every window alike (as browsers' focus-visible).
  bool IsFocusVisible() const;
  // The system's active window: the one that receives the keys.
  bool IsActive() const { return active_; }

  // A focus ring: kFocusRingWidth pixels, kFocusRingGap pixels outside the
  // control's bounds. The area it covers around `bounds`:
  static constexpr int kFocusRingWidth = 2;
  static constexpr int kFocusRingGap = 1;
  static Rect FocusRingArea(const Rect& bounds);

 protected:
  virtual void OnLeftDown(const MouseEvent&) {}
  virtual void OnLeftUp(const MouseEvent&) {}
  virtual void OnLeftDoubleClick(const MouseEvent&) {}
  virtual void OnMouseMove(const MouseEvent&) {}
  virtual void OnCaptureLost() {}
  virtual void OnExtraButtonDown(const MouseEvent&, MouseButton) {}
  virtual void OnSize(SizeType, Size) {}
  virtual void OnMove(Point /*topLeft*/) {}
  // After the display scale changed and the window was redrawn at it.
  virtual void OnScaleChanged(Scale) {}
  // Default: fills the area with the dialog grey.
  virtual void OnEraseBackground(Bitmap& frame, const Rect& area);
  virtual void OnPaint(Bitmap& /*frame*/, const Rect& /*area*/) {}
  // The system's close command. Default: EndDialog(2) in a modal loop, else Hide.
  virtual void OnClose();
  virtual void OnCommand(int /*id*/, int /*notification*/) {}
  virtual void OnHelp() {}
  // True when handled; an unhandled F1 becomes OnHelp.
  virtual bool OnKeyDown(Key) { return false; }
  virtual void OnKeyUp(Key) {}
  virtual std::intptr_t OnPrivateMessage(unsigned, std::intptr_t, std::intptr_t) { return 0; }
  // Describes the window and its parts, bounds in client coordinates.
  // Default: a frame named by the title, with the controls that describe
  // themselves, in the order they were made.
  virtual void OnDescribe(AccessTree& tree);
  // A control as the model shows it: its id, bounds and states, then its own
  // description (kNone when it has none).
  static AccessNode DescribeControl(const Control& control);
  // The default action of a part that is not a control.
  virtual void OnAccessAction(int /*key*/) {}

  // After every change of the focused control (null: none), before the
  // window observers hear of it.
  virtual void OnFocusChanged(Control* /*focused*/) {}
  // Draws the focus ring around `bounds` (the focused control's) onto the
  // composed frame, after the controls; it must stay within FocusRingArea.
  // Default: a ring in the text colour of the system's dialogs.
  virtual void OnPaintFocusRing(Bitmap& frame, const Rect& bounds);
  // The ring around `bounds` in one colour.
  static void DrawFocusRing(Bitmap& frame, const Rect& bounds, ColorRef colour);

 private:
  friend class Control;
  friend class WindowRef;
  friend struct WindowAccess;
  friend class detail::WindowEvents;

  struct Target;
  // What the backend reports about the window (through events_).
  void NativePointerMoved(Point at, bool leftDown);
  void NativeButton(MouseButton button, bool pressed, Point at, bool leftDown,
                    std::uint32_t timeMs);
  void NativePointerLeft(Point at);
  void NativeKey(const KeyEvent& key);
  void NativeActivated(bool active);
  void NativeExposed(const Rect& area);
  void NativeGeometryChanged(const Rect& bounds, SizeType type);
  void NativeCloseRequested();
  void NativeScaleChanged(Scale scale, const Rect* suggested);
  void SendShape();

  Target RouteMouse(Point at);
  static void Deliver(const Target& target, int kind, Point screen, bool leftDown);
  bool DropInput();
  void ApplyGeometry(const Rect& bounds, SizeType type);
  static void ChangeCapture(Window* window, Control* control, bool notify);
  void ReleaseCaptureWithin(bool notify);
  void LeaveModal();

  bool PaintIfDirty();
  void PaintControl(Control& control);
  // Reads the model again when it is stale and tells the listeners what
  // changed; true when it was read.
  bool RefreshAccessible();
  void NotifyAccess(AccessChange change);

  // Focus (window_focus.cpp).
  bool HandleFocusKey(const KeyEvent& key);
  void ChangeFocus(Control* control);
  void ControlUnavailable(Control& control);
  void ControlGoing(Control& control);
  void RepairFocus();
  void InvalidateFocusRing();
  void PaintFocusRing(const Rect& area);
  static void ShowFocusRings(bool visible);

  std::shared_ptr<detail::Mailbox> box_;
  std::unique_ptr<detail::WindowEvents> events_;
  std::unique_ptr<detail::NativeWindow> native_;  // after events_: it reports to them
  Window* owner_ = nullptr;
  Window* modalChild_ = nullptr;
  Rect bounds_;
  Scale scale_;
  SizeType sizeType_ = SizeType::kRestored;
  bool visible_ = false;
  bool enabled_ = true;
  bool painting_ = false;
  bool modal_ = false;
  bool ownerDisabled_ = false;
  std::optional<int> endResult_;
  Bitmap frame_;
  std::optional<std::vector<Rect>> shape_;
  std::string title_;
  Cursor cursor_ = Cursor::kArrow;
  Size minimumSize_;  // none while empty
  std::vector<Control*> controls_;
  std::unique_ptr<AccessTree> access_;  // the last snapshot
  bool refreshingAccess_ = false;
  Control* focus_ = nullptr;
  Control* spacePressed_ = nullptr;  // Space went down on it and is still held
  bool focusLost_ = false;           // the focused control went; RepairFocus finds another
  bool active_ = false;
};

}  // namespace plat
