/*
 * Declares the simulated windows and the backend that stacks them. HeadlessWindow keeps its own
 * geometry, shape, icon and properties, and calls into the backend, a friend, for stacking, grab
 * and activation. The backend holds the stack and pointer state and takes input through PointerTo
 * and Button.
 */
#pragma once
// The in-memory backend: windows on a simulated screen, with a simulated
// pointer that follows X's rules (implicit grab while a button is held, a
// leave when the pointer goes out). Internal.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/display_scale.h"

namespace plat::detail {

class HeadlessBackend;

// A native window that draws nothing. It only records what it is given and reports changes of size
// state.
class HeadlessWindow : public NativeWindow {
 public:
  HeadlessWindow(HeadlessBackend& backend, NativeEvents& events, const Rect& bounds,
                 HeadlessWindow* owner);
  ~HeadlessWindow() override;

  // Moves the window without reporting a geometry change.
  void SetBounds(const Rect& bounds) override { bounds_ = bounds; }
  void SetVisible(bool visible) override;
  void Minimise() override;
  void Maximise() override;
  void Restore() override;
  void Raise() override;
  bool SetShape(const std::vector<Rect>* rects) override;
  // Titles, cursors and presented frames are accepted and ignored.
  void SetTitle(const std::string&) override {}
  void SetMinimumSize(Size size) override { minimumSize_ = size; }
  void SetIcon(const Bitmap& icon) override { icon_ = icon; }
  void SetNamedProperty(const std::string& name) override { properties_.insert(name); }
  void SetCursor(Cursor) override {}
  void SetPointerGrab(bool grab) override;
  void Present(const Bitmap&, const Rect&) override {}

  // Only windows that are shown and not minimised can be hit, become active or count as topmost.
  bool IsOnScreen() const { return visible_ && type_ != SizeType::kMinimised; }
  bool Covers(Point screen) const;
  // Converts screen to client coordinates by subtracting the bounds' top-left corner, with no
  // scaling.
  Point ToClient(Point screen) const { return {screen.x - bounds_.left, screen.y - bounds_.top}; }

  // The window's callbacks, used by the backend for activation and pointer events.
  NativeEvents& events;
  // The owning window, or null for none. ToTop keeps windows above their owner.
  HeadlessWindow* const owner;
  const Bitmap& icon() const { return icon_; }
  Size minimumSize() const { return minimumSize_; }
  bool HasProperty(const std::string& name) const { return properties_.count(name) > 0; }
  const Rect& bounds() const { return bounds_; }
  const std::optional<std::vector<Rect>>& shape() const { return shape_; }

 private:
  void Report();

  HeadlessBackend& backend_;
  Rect bounds_;
  // The bounds to return to from maximised, saved only while the window is restored.
  Rect restoreBounds_;
  bool visible_ = false;
  SizeType type_ = SizeType::kRestored;
  bool maximisedBeforeMinimise_ = false;
  // An empty optional means the whole bounds take input; an empty vector means none of them do.
  std::optional<std::vector<Rect>> shape_;
  Bitmap icon_;
  Size minimumSize_;
  std::set<std::string> properties_;
};

// Holds the screen, the stack and the simulated pointer. The windows it creates keep a reference
// to it and use it in their destructors, so it must outlive them.
class HeadlessBackend : public Backend {
 public:
  std::unique_ptr<NativeWindow> CreateNativeWindow(NativeEvents& events, const Rect& bounds,
                                                   NativeWindow* owner) override;
  Rect WorkArea() override { return workArea_; }
  Scale DisplayScale() override { return scale_; }
  void SetScale(Scale scale) { scale_ = scale; }
  bool RaiseWindowWithProperty(const std::string& name) override;
  // There is no native event source, so there is nothing to dispatch and no descriptor to sleep
  // on, which is the -1.
  bool DispatchNativeEvents() override { return false; }
  int PrepareToWait() override { return -1; }

  void SetScreen(Size size, const Rect& workArea);
  Size screenSize() const { return screen_; }
  // A display that cannot shape windows refuses every shape.
  void SetShapesRefused(bool refused) { shapesRefused_ = refused; }
  bool shapesRefused() const { return shapesRefused_; }

  // The simulated user, on the window thread.
  void PointerTo(Point screen);
  void Button(MouseButton button, bool pressed, Point screen, std::uint32_t timeMs);

  // Bottom first.
  const std::vector<HeadlessWindow*>& zOrder() const { return zOrder_; }
  HeadlessWindow* TopmostAt(Point screen) const;
  HeadlessWindow* active() const { return active_; }

 private:
  friend class HeadlessWindow;
  bool Exists(const HeadlessWindow* window) const;
  void ToTop(HeadlessWindow* window);
  void UpdateActive();

  // The default screen is 1920 x 1080, and the work area stops 40 pixels above the bottom.
  Size screen_{1920, 1080};
  Rect workArea_{0, 0, 1920, 1040};
  bool shapesRefused_ = false;
  // Uses ScaleOverride when it has a value, else a default Scale.
  Scale scale_ = ScaleOverride().value_or(Scale());
  std::vector<HeadlessWindow*> zOrder_;
  // Starts at (-1, -1), off every window.
  Point pointer_{-1, -1};
  bool leftDown_ = false;
  HeadlessWindow* grab_ = nullptr;  // gets all pointer input while set
  // True when the grab came from SetPointerGrab rather than a press; only such a grab can be
  // dropped by SetPointerGrab(false).
  bool explicitGrab_ = false;
  // The window the pointer was last over, used for leave events; unchanged while a grab is held.
  HeadlessWindow* inside_ = nullptr;
  // The window last told that it was activated.
  HeadlessWindow* active_ = nullptr;
};

std::unique_ptr<Backend> CreateHeadlessBackend();

}  // namespace plat::detail
