#pragma once
// What the screen reader's COM objects of one window share: the way to its
// model on the window thread. They are called on other threads and may live
// on after the window; every read is a copy made on the window thread within
// a time limit. Internal.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/window/access/access_node.h"
#include "platform/window/window_ref.h"

namespace plat {
class Window;
}

namespace plat::detail {

// How long a reader's request waits for a busy window thread.
constexpr std::chrono::milliseconds kAccessCallLimit{1000};

class AccessLink {
 public:
  AccessLink(Window& window, WindowRef ref, HWND hwnd);

  HWND hwnd() const { return hwnd_; }
  bool alive() const { return alive_; }
  // The window is going: every later request fails.
  void Cut() { alive_ = false; }

  // Any thread: a copy of the current model; nothing when the window has gone
  // or its thread did not answer in time.
  std::optional<AccessTree> Snapshot() const;
  // Any thread, never blocking: the part's default action, queued as a click.
  bool QueueAction(int key) const;

 private:
  Window* window_;  // touched on the window thread only, while the window lives
  WindowRef ref_;
  HWND hwnd_;
  std::atomic<bool> alive_{true};
};

// The index of the part `key` among the children, or -1.
int ChildIndex(const AccessTree& tree, int key);

}  // namespace plat::detail
