/*
 * Acts as a simulated user of the headless backend and inspects what it shows. Input steps are
 * posted to the window's thread through its reference. A step sees the window's position as it is
 * when the step runs, not when it was queued. Scale changes and screen settings act at once.
 * Screenshot composites every on-screen window's frame from bottom to top, clipped to its shape
 * and the screen. With no display, or a backend that is not headless, these functions do nothing
 * or return empty values.
 */
#include "platform/window/headless/headless.h"

#include "platform/window/headless/headless_backend.h"
#include "platform/window/window_system.h"

namespace plat::headless {
namespace {

detail::HeadlessBackend* Backend() {
  detail::WindowSystem* system = detail::System();
  // The dynamic_cast gives null under a screen backend, so every helper below then does nothing.
  return system ? dynamic_cast<detail::HeadlessBackend*>(system->backend.get()) : nullptr;
}

detail::HeadlessWindow* Native(const Window& window) {
  return dynamic_cast<detail::HeadlessWindow*>(WindowAccess::Native(window));
}

// Queues a step of the simulated user; it runs with the window's screen
// position as it is then.
template <typename Step>
void Queue(const Window& window, Step step) {
  const Window* w = &window;
  window.ref().PostCall([w, step] {
    // The backend is looked up again when the step runs, so a display closed in the meantime makes
    // the step a no-op.
    if (detail::HeadlessBackend* backend = Backend()) step(*backend, *w);
  });
}

}  // namespace

void SetScreen(Size size, const Rect& workArea) {
  if (detail::HeadlessBackend* backend = Backend()) backend->SetScreen(size, workArea);
}

void SetScale(Scale scale) {
  if (detail::HeadlessBackend* backend = Backend()) backend->SetScale(scale);
}

void ChangeScale(const Window& window, Scale scale, const Rect* suggested) {
  if (detail::HeadlessWindow* native = Native(window)) {
    native->events.NativeScaleChanged(scale, suggested);
  }
}

void RefuseShapes(bool refused) {
  if (detail::HeadlessBackend* backend = Backend()) backend->SetShapesRefused(refused);
}

void MovePointer(const Window& window, Point at) {
  Queue(window,
        [at](detail::HeadlessBackend& b, const Window& w) { b.PointerTo(w.ClientToDevice(at)); });
}

// The offset is from the window's device top-left, bypassing client coordinates. Example: bounds
// at left 100, top 50 and device (3, 4) put the pointer at (103, 54).
void MovePointerToDevice(const Window& window, Point device) {
  Queue(window, [device](detail::HeadlessBackend& b, const Window& w) {
    const Rect bounds = w.DeviceBounds();
    b.PointerTo({bounds.left + device.x, bounds.top + device.y});
  });
}

void Press(const Window& window, Point at, MouseButton button, std::uint32_t timeMs) {
  Queue(window, [=](detail::HeadlessBackend& b, const Window& w) {
    b.Button(button, true, w.ClientToDevice(at), timeMs);
  });
}

void Release(const Window& window, Point at, MouseButton button, std::uint32_t timeMs) {
  Queue(window, [=](detail::HeadlessBackend& b, const Window& w) {
    b.Button(button, false, w.ClientToDevice(at), timeMs);
  });
}

void Click(const Window& window, Point at) {
  // Press and release share one timestamp.
  const std::uint32_t now = NowMs();
  Press(window, at, MouseButton::kLeft, now);
  Release(window, at, MouseButton::kLeft, now);
}

void DoubleClick(const Window& window, Point at) {
  // Both press-release pairs carry the same time, so the second press arrives zero milliseconds
  // after the first.
  const std::uint32_t now = NowMs();
  for (int i = 0; i < 2; ++i) {
    Press(window, at, MouseButton::kLeft, now);
    Release(window, at, MouseButton::kLeft, now);
  }
}

void PressKey(const Window& window, Key key, bool shift) {
  // The event is sent as built, then again with pressed cleared, so a key goes down and comes up.
  KeyEvent event{key};
  event.shift = shift;
  SendKey(window, event);
  event.pressed = false;
  SendKey(window, event);
}

void SendKey(const Window& window, const KeyEvent& key) {
  Queue(window, [key](detail::HeadlessBackend&, const Window& w) {
    if (detail::HeadlessWindow* native = Native(w)) native->events.NativeKey(key);
  });
}

void RequestClose(const Window& window) {
  Queue(window, [](detail::HeadlessBackend&, const Window& w) {
    if (detail::HeadlessWindow* native = Native(w)) native->events.NativeCloseRequested();
  });
}

Bitmap Screenshot() {
  detail::HeadlessBackend* backend = Backend();
  if (!backend) return {};
  Bitmap screen(backend->screenSize().width, backend->screenSize().height);
  const Rect screenRect{0, 0, screen.width(), screen.height()};
  // Windows are matched to their native window by pointer, and later windows overwrite earlier
  // ones pixel by pixel.
  for (const detail::HeadlessWindow* native : backend->zOrder()) {  // bottom first
    if (!native->IsOnScreen()) continue;
    for (const Window* window : detail::System()->windows) {
      if (WindowAccess::Native(*window) != native) continue;
      const Bitmap& frame = window->frame();
      const Rect whole{0, 0, frame.width(), frame.height()};
      const std::vector<Rect> parts = native->shape() ? *native->shape() : std::vector<Rect>{whole};
      const Point at{native->bounds().left, native->bounds().top};
      for (const Rect& part : parts) {
        // Each part is clipped to the frame, moved to screen position, then clipped to the screen.
        // Example: a 50-wide frame at left −10 covers screen x 0 to 40, reading frame x from 10.
        const Rect r = part.Intersect(whole).Offset(at.x, at.y).Intersect(screenRect);
        for (int y = r.top; y < r.bottom; ++y) {
          for (int x = r.left; x < r.right; ++x) screen.Set(x, y, frame.At(x - at.x, y - at.y));
        }
      }
    }
  }
  return screen;
}

bool IsOnTop(const Window& window) {
  detail::HeadlessBackend* backend = Backend();
  if (!backend) return false;
  const auto& z = backend->zOrder();
  // Only the topmost window that is on screen counts. The result is false when no window is on
  // screen.
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    if ((*it)->IsOnScreen()) return *it == Native(window);
  }
  return false;
}

bool IsOnScreen(const Window& window) {
  const detail::HeadlessWindow* native = Native(window);
  return native && native->IsOnScreen();
}

bool HasNamedProperty(const Window& window, const std::string& name) {
  const detail::HeadlessWindow* native = Native(window);
  return native && native->HasProperty(name);
}

Size MinimumSize(const Window& window) {
  const detail::HeadlessWindow* native = Native(window);
  return native ? native->minimumSize() : Size{};
}

const Bitmap* Icon(const Window& window) {
  const detail::HeadlessWindow* native = Native(window);
  // An empty icon counts as none.
  return native && !native->icon().empty() ? &native->icon() : nullptr;
}

}  // namespace plat::headless

namespace plat::headless {

std::vector<const Window*> Windows() {
  detail::WindowSystem* system = detail::System();
  if (!system) return {};
  // Returns a copy, so windows created or destroyed later do not change it.
  return {system->windows.begin(), system->windows.end()};
}

}  // namespace plat::headless
