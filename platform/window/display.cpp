/*
 * Opens and closes the process's single window system and drives its loop on the window thread.
 * Each dispatch pass first repairs focus. It then tries one synchronous send, native events, one
 * posted call and painting of dirty windows, and returns after the first source that had work.
 * Only when none had work are stale accessible models refreshed. gSystem owns the system and the
 * atomic gCurrent publishes it. CloseDisplay destroys every window before clearing both.
 */
#include "platform/window/display.h"

#include <algorithm>
#include <atomic>

#include "platform/core/time.h"
#include "platform/window/headless/headless_backend.h"
#include "platform/window/screen_backend.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

std::unique_ptr<WindowSystem> gSystem;
std::atomic<WindowSystem*> gCurrent{nullptr};

}  // namespace

WindowSystem* System() {
  return gCurrent.load();
}

// A window whose focused control went gives the focus to another before
// anything else is handled.
void RepairFocus(WindowSystem& s) {
  // The list is copied because repairing focus may destroy windows. Each window is checked to be
  // still registered before use.
  const std::vector<Window*> windows = s.windows;
  for (Window* window : windows) {
    if (std::find(s.windows.begin(), s.windows.end(), window) != s.windows.end())
      WindowAccess::RepairFocus(*window);
  }
}

// Returns true as soon as one source handled something; false when all were idle or no display is
// open.
bool DispatchOne() {
  WindowSystem* s = System();
  if (!s) return false;
  RepairFocus(*s);
  if (s->queue->ServeOneSend()) return true;
  if (s->backend->DispatchNativeEvents()) return true;
  return DispatchOwnWork();
}

bool DispatchOwnWork() {
  WindowSystem* s = System();
  if (!s) return false;
  RepairFocus(*s);
  if (s->queue->ServeOneSend()) return true;
  if (s->queue->RunOnePost()) return true;
  const std::vector<Window*> windows = s->windows;
  for (Window* window : windows) {
    // Painting one window may destroy another, so membership is checked against the live list.
    if (std::find(s->windows.begin(), s->windows.end(), window) == s->windows.end()) continue;
    if (WindowAccess::PaintIfDirty(*window)) return true;
  }
  // Last, once all is painted: the accessible models are read again where
  // stale. Not counted as work: it never makes more.
  for (Window* window : windows) {
    if (std::find(s->windows.begin(), s->windows.end(), window) == s->windows.end()) continue;
    WindowAccess::RefreshAccessible(*window);
  }
  return false;
}

void WaitForWork(std::optional<std::chrono::steady_clock::time_point> deadline) {
  WindowSystem* s = System();
  if (!s) return;
  const int fd = s->backend->PrepareToWait();
  // -2 means events are already waiting, so the thread does not sleep.
  if (fd == -2) return;
  s->queue->Wait(fd, deadline, s->backend->waitSources());
}

}  // namespace detail

bool OpenDisplay(DisplayKind kind, std::string* error) {
  using namespace detail;
  // Opening the same kind again from the window thread succeeds without change. Any other second
  // open fails with a message.
  if (gSystem) {
    if (gSystem->kind == kind && IsWindowThread()) return true;
    if (error) *error = "another display is already open";
    return false;
  }
  std::unique_ptr<Backend> backend =
      kind == DisplayKind::kScreen ? CreateScreenBackend(error) : CreateHeadlessBackend();
  if (!backend) return false;
  auto system = std::make_unique<WindowSystem>();
  system->kind = kind;
  system->backend = std::move(backend);
  system->queue = std::make_shared<MessageQueue>();
  // While this thread waits elsewhere, it keeps serving queued sends until the wait's deadline.
  SetThreadWaitServer([queue = system->queue](std::chrono::steady_clock::time_point deadline) {
    queue->ServeSendsUntil(deadline);
  });
  gSystem = std::move(system);
  // gCurrent is published only once the system is fully built.
  gCurrent = gSystem.get();
  return true;
}

void CloseDisplay() {
  using namespace detail;
  if (!gSystem || !IsWindowThread()) return;
  while (!gSystem->windows.empty()) gSystem->windows.back()->Destroy();
  gSystem->queue->Close();
  SetThreadWaitServer({});
  // gCurrent is cleared before the system is destroyed, so System() never returns a destroyed
  // object.
  gCurrent = nullptr;
  gSystem.reset();
}

bool IsDisplayOpen() {
  return detail::System() != nullptr;
}

bool IsWindowThread() {
  detail::WindowSystem* s = detail::System();
  return s && s->queue->IsOwnerThread();
}

Rect WorkArea() {
  detail::WindowSystem* s = detail::System();
  // The backend's work area is turned into layout units at the display scale. With no display the
  // rectangle is empty.
  return s ? s->backend->DisplayScale().PlacementToLayout(s->backend->WorkArea()) : Rect{};
}

bool RaiseWindowWithProperty(const std::string& name) {
  detail::WindowSystem* s = detail::System();
  return s && IsWindowThread() && s->backend->RaiseWindowWithProperty(name);
}

// Returns the number of items handled; it stops early after about two seconds even if work
// remains.
int DispatchPending() {
  if (!IsWindowThread()) return 0;
  // A worker that keeps asking faster than the window serves it would
  // otherwise hold the caller here for ever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int handled = 0;
  while (detail::DispatchOne()) {
    ++handled;
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  return handled;
}

bool DispatchUntil(const std::function<bool()>& done, unsigned timeoutMs) {
  // Off the window thread, done() is checked once and nothing is dispatched.
  if (!IsWindowThread()) return done();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    const bool handled = detail::DispatchOne();
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return done();  // also when work keeps coming
    if (handled) continue;
    // done() may turn true on another thread without waking the loop.
    detail::WaitForWork(std::min(deadline, now + std::chrono::milliseconds(10)));
  }
}

}  // namespace plat
