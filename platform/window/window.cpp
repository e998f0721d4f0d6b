/*
 * Runs a top-level window's life on the window thread. Create gets a native window from the
 * backend, registers the window with the shared window system and sizes a device-pixel back
 * buffer; Destroy undoes this. The backend reports input, exposure, geometry and scale to a
 * WindowEvents object, which forwards them to the window's private Native handlers. The public
 * setters convert layout units to device pixels at scale_ before calling the backend. RunModal
 * pumps the shared dispatch loop until EndDialog or Destroy sets endResult_, and geometry changes
 * from either side meet in ApplyGeometry.
 */
#include "platform/window/window.h"

#include <algorithm>

#include "platform/window/access/access_events.h"
#include "platform/window/control.h"
#include "platform/window/display.h"
#include "platform/window/window_system.h"

namespace plat {

namespace detail {

// Passes what the backend reports on to the window's own handlers.
class WindowEvents final : public NativeEvents {
 public:
  explicit WindowEvents(Window& window) : window_(window) {}
  void NativePointerMoved(Point at, bool leftDown) override {
    window_.NativePointerMoved(at, leftDown);
  }
  void NativeButton(MouseButton button, bool pressed, Point at, bool leftDown,
                    std::uint32_t timeMs) override {
    window_.NativeButton(button, pressed, at, leftDown, timeMs);
  }
  void NativePointerLeft(Point at) override { window_.NativePointerLeft(at); }
  void NativeKey(const KeyEvent& key) override { window_.NativeKey(key); }
  void NativeActivated(bool active) override { window_.NativeActivated(active); }
  void NativeExposed(const Rect& area) override { window_.NativeExposed(area); }
  void NativeGeometryChanged(const Rect& bounds, SizeType type) override {
    window_.NativeGeometryChanged(bounds, type);
  }
  void NativeCloseRequested() override { window_.NativeCloseRequested(); }
  Window& NativeTarget() override { return window_; }
  void NativeScaleChanged(Scale scale, const Rect* suggested) override {
    window_.NativeScaleChanged(scale, suggested);
  }

 private:
  // Held by reference: the window owns this object through events_, so it never outlives the
  // window it forwards to.
  Window& window_;
};

}  // namespace detail

// The events object exists from construction, so Create can hand the backend a reference to it
// before any native window exists.
Window::Window() : events_(std::make_unique<detail::WindowEvents>(*this)) {}

Window::~Window() {
  Destroy();
}

bool Window::Create(const Rect& bounds, Window* owner) {
  detail::WindowSystem* system = detail::System();
  // A second Create is refused while native_ is set; Destroy must come first.
  if (!system || native_ || !IsWindowThread()) return false;
  // An owner that has no native window yet is dropped, so the new window is made unowned rather
  // than failing.
  if (owner && !owner->IsCreated()) owner = nullptr;
  auto box = std::make_shared<detail::Mailbox>();
  box->queue = system->queue;
  box->window = this;
  const Scale scale = system->backend->DisplayScale();
  auto native = system->backend->CreateNativeWindow(*events_, scale.PlacementToDevice(bounds),
                                                    owner ? owner->native_.get() : nullptr);
  // On failure box_ and native_ are still untouched, so the window stays uncreated and Create can
  // be tried again.
  if (!native) return false;
  box_ = std::move(box);
  native_ = std::move(native);
  scale_ = scale;
  // A minimum size set before Create is applied now; a zero width or height means none.
  if (minimumSize_.width > 0 && minimumSize_.height > 0) {
    native_->SetMinimumSize(scale_.ToDevice(minimumSize_));
  }
  owner_ = owner;
  bounds_ = bounds;
  sizeType_ = SizeType::kRestored;
  visible_ = false;
  enabled_ = true;
  cursor_ = Cursor::kArrow;
  frame_ = Bitmap::ForScale({bounds.Width(), bounds.Height()}, scale_);
  system->windows.push_back(this);
  Invalidate(true);
  return true;
}

void Window::Destroy() {
  detail::WindowSystem* system = detail::System();
  if (!native_ || !system) return;
  // Listeners hear of the destruction while the window and its controls are still in place.
  NotifyAccess(AccessChange::kDestroyed);
  ReleaseCaptureWithin(false);
  system->clickTarget = nullptr;
  // Controls are detached, not deleted; clearing parent_ stops them referring back to this window.
  for (Control* control : controls_) control->parent_ = nullptr;
  controls_.clear();
  focus_ = nullptr;
  spacePressed_ = nullptr;
  focusLost_ = false;
  active_ = false;
  // A modal loop on this window ends with -1 unless EndDialog already gave a result, and the owner
  // is re-enabled here; RunModal then finds native_ gone, so its own LeaveModal and Hide do
  // nothing.
  if (modal_) {
    if (!endResult_) endResult_ = -1;
    LeaveModal();
  }
  // Other windows that name this one as owner or modal child drop the pointer.
  for (Window* window : system->windows) {
    if (window->owner_ == this) window->owner_ = nullptr;
    if (window->modalChild_ == this) window->modalChild_ = nullptr;
  }
  system->queue->Retire(*box_);
  std::erase(system->windows, this);
  native_.reset();
  visible_ = false;
  access_.reset();
}

bool Window::Post(unsigned message, std::intptr_t a, std::intptr_t b) const {
  return ref().Post(message, a, b);
}

std::intptr_t Window::Send(unsigned message, std::intptr_t a, std::intptr_t b) const {
  return ref().Send(message, a, b);
}

int Window::RunModal() {
  if (!native_ || modal_ || !IsWindowThread()) return -1;
  // An EndDialog made before the loop started is consumed here: its result returns at once, the
  // window is not shown and the owner is not disabled.
  if (endResult_) {
    const int result = *endResult_;
    endResult_.reset();
    return result;
  }
  modal_ = true;
  ownerDisabled_ = false;
  // ownerDisabled_ records whether this loop disabled the owner, so LeaveModal re-enables only an
  // owner that was enabled to begin with.
  if (owner_) {
    owner_->modalChild_ = this;
    if (owner_->enabled_) {
      owner_->Enable(false);
      ownerDisabled_ = true;
    }
  }
  Show();
  Raise();
  while (!endResult_) {
    // Each round handles one queued item and blocks without a time limit when none is waiting;
    // handlers run here may call EndDialog or start inner loops on other windows.
    if (!detail::DispatchOne()) detail::WaitForWork(std::nullopt);
  }
  const int result = *endResult_;
  endResult_.reset();
  LeaveModal();  // the owner comes back before this one goes, so it gets the focus
  Hide();
  return result;
}

void Window::LeaveModal() {
  if (!modal_) return;
  modal_ = false;
  if (owner_) {
    // The owner's modalChild_ is cleared only while it still points here.
    if (owner_->modalChild_ == this) owner_->modalChild_ = nullptr;
    if (ownerDisabled_) owner_->Enable(true);
  }
  ownerDisabled_ = false;
}

void Window::EndDialog(int result) {
  endResult_ = result;
}

void Window::SetBounds(const Rect& bounds) {
  if (!native_) return;
  // The stored bounds change at once, without waiting for the backend to report back.
  native_->SetBounds(scale_.PlacementToDevice(bounds));
  ApplyGeometry(bounds, sizeType_);
}

void Window::Move(Point topLeft) {
  SetBounds(Rect::FromSize(topLeft.x, topLeft.y, bounds_.Width(), bounds_.Height()));
}

void Window::Resize(Size size) {
  SetBounds(Rect::FromSize(bounds_.left, bounds_.top, size.width, size.height));
}

void Window::ApplyGeometry(const Rect& bounds, SizeType type) {
  const Rect old = bounds_;
  const SizeType oldType = sizeType_;
  bounds_ = bounds;
  sizeType_ = type;
  const bool resized = old.Width() != bounds.Width() || old.Height() != bounds.Height();
  if (resized) {
    Bitmap frame = Bitmap::ForScale({bounds.Width(), bounds.Height()}, scale_);
    // The overlap of old and new frames is copied row by row, so existing pixels survive until
    // repainted; e.g. a 100x80 frame becoming 120x60 keeps 60 rows of 100 pixels.
    const int w = std::min(frame.width(), frame_.width());
    for (int y = 0; y < std::min(frame.height(), frame_.height()); ++y) {
      std::copy_n(frame_.Row(y), w, frame.Row(y));
    }
    frame_ = std::move(frame);
    Invalidate(true);
  }
  if (type != oldType) {
    // Minimising releases capture with notification; leaving the minimised state repaints
    // everything.
    if (type == SizeType::kMinimised) ReleaseCaptureWithin(true);
    if (oldType == SizeType::kMinimised) Invalidate(true);
  }
  // The local copy keeps the mailbox alive across OnSize, so its alive flag can still be read if
  // the handler destroyed the window; OnMove is then skipped.
  const auto box = box_;
  if (resized || type != oldType) OnSize(type, {bounds.Width(), bounds.Height()});
  if (box->alive && (old.left != bounds.left || old.top != bounds.top)) {
    OnMove({bounds.left, bounds.top});
  }
}

void Window::Show() {
  if (!native_ || visible_) return;
  visible_ = true;
  Invalidate(true);
  PaintIfDirty();  // the first picture is ready before the window appears
  native_->SetVisible(true);
  AccessibleChanged();
  NotifyAccess(AccessChange::kShown);
}

void Window::Hide() {
  if (!native_ || !visible_) return;
  visible_ = false;
  // Any capture within the window ends, with notification, before it disappears.
  ReleaseCaptureWithin(true);
  native_->SetVisible(false);
  AccessibleChanged();
  NotifyAccess(AccessChange::kHidden);
}

void Window::Minimise() {
  if (native_) native_->Minimise();
}

void Window::Maximise() {
  if (native_) native_->Maximise();
}

void Window::Restore() {
  if (native_) native_->Restore();
}

void Window::Raise() {
  if (native_) native_->Raise();
}

void Window::Enable(bool enable) {
  if (enabled_ == enable) return;
  enabled_ = enable;
  if (!enable) ReleaseCaptureWithin(true);
}

bool Window::SetShape(std::vector<Rect> rects) {
  if (!native_) return false;
  // The old shape is kept aside so that a backend refusal restores it, keeping InShape in step
  // with the screen.
  std::optional<std::vector<Rect>> previous = std::move(shape_);
  shape_ = std::move(rects);
  std::vector<Rect> device;
  device.reserve(shape_->size());
  // Each rectangle maps edge by edge at the current scale; an empty list still passes a non-null
  // empty vector, unlike ClearShape, which passes null.
  for (const Rect& r : *shape_) device.push_back(scale_.EdgesToDevice(r));
  if (native_->SetShape(&device)) return true;
  shape_ = std::move(previous);
  return false;
}

void Window::SendShape() {
  if (shape_) {
    // Resends the stored layout-unit shape so it is converted again at the current scale; it is
    // moved out because SetShape stores the vector itself.
    std::vector<Rect> rects = std::move(*shape_);
    shape_.reset();
    SetShape(std::move(rects));
  }
}

Point Window::ClientToDevice(Point client) const {
  const Rect device = DeviceBounds();
  const Point p = scale_.ToDevice(client);
  return {device.left + p.x, device.top + p.y};
}

Rect Window::ClientToDevice(const Rect& client) const {
  const Rect device = DeviceBounds();
  return scale_.EdgesToDevice(client).Offset(device.left, device.top);
}

Point Window::DeviceToClient(Point screenDevice) const {
  const Rect device = DeviceBounds();
  // Subtracts the window's device top-left, then scales the offset back to layout units.
  return scale_.ToLayout(Point{screenDevice.x - device.left, screenDevice.y - device.top});
}

void Window::NativeScaleChanged(Scale scale, const Rect* suggested) {
  if (!native_ || scale == scale_) return;
  // The top-left corner stays where it is on the screen (or goes where the
  // system suggests); the layout size stays, so the device size follows.
  const Rect device = suggested ? *suggested : DeviceBounds();
  scale_ = scale;
  const Rect bounds = Rect::FromSize(scale_.ToLayout(device.left), scale_.ToLayout(device.top),
                                     bounds_.Width(), bounds_.Height());
  // The layout size is unchanged, so ApplyGeometry sees no resize and would keep a frame of the
  // old device size; it is rebuilt here instead.
  frame_ = Bitmap::ForScale({bounds.Width(), bounds.Height()}, scale_);
  if (minimumSize_.width > 0 && minimumSize_.height > 0) {
    native_->SetMinimumSize(scale_.ToDevice(minimumSize_));
  }
  native_->SetBounds(scale_.PlacementToDevice(bounds));
  SendShape();
  // Every control is marked dirty so all repaint at the new scale.
  for (Control* control : controls_) control->dirty_ = true;
  ApplyGeometry(bounds, sizeType_);
  Invalidate(true);
  OnScaleChanged(scale_);
  PaintIfDirty();
}

void Window::ClearShape() {
  if (!native_) return;
  shape_.reset();
  native_->SetShape(nullptr);
}

bool Window::InShape(Point client) const {
  if (!ClientRect().Contains(client)) return false;
  if (!shape_) return true;
  return std::any_of(shape_->begin(), shape_->end(),
                     [client](const Rect& r) { return r.Contains(client); });
}

void Window::SetTitle(const std::string& utf8) {
  title_ = utf8;
  if (native_) native_->SetTitle(utf8);
}

void Window::SetMinimumSizeHint(Size size) {
  minimumSize_ = size;
  if (native_) native_->SetMinimumSize(scale_.ToDevice(size));
}

void Window::SetIcon(const Bitmap& icon) {
  if (native_) native_->SetIcon(icon);
}

void Window::SetNamedProperty(const std::string& name) {
  if (native_) native_->SetNamedProperty(name);
}

void Window::SetSystemMenu(const std::string& restoreUtf8, const std::string& minimiseUtf8) {
  if (native_) native_->SetSystemMenu(restoreUtf8, minimiseUtf8);
}

void Window::Focus() {
  if (native_) native_->Focus();
}

void Window::SetCursor(Cursor cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  if (native_) native_->SetCursor(cursor);
}

Control* Window::FindControl(int id) const {
  for (Control* control : controls_) {
    if (control->id() == id) return control;
  }
  return nullptr;
}

void Window::OnEraseBackground(Bitmap& frame, const Rect& area) {
  constexpr Pixel kDialogGrey = 0xF0F0F0;
  // The layout area is turned into device pixels and clipped to the frame, so an area reaching
  // past the frame fills only the part inside it.
  const Rect r = frame.ToDevice(area).Intersect({0, 0, frame.width(), frame.height()});
  for (int y = r.top; y < r.bottom; ++y)
    std::fill(frame.Row(y) + r.left, frame.Row(y) + r.right, kDialogGrey);
}

void Window::OnClose() {
  if (modal_) {
    EndDialog(2);
  } else {
    Hide();
  }
}

}  // namespace plat
