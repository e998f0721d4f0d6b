#pragma once
// Listeners to every window of the display: the focus as it moves, the keys
// as they arrive and the active window as it changes. For the accessibility
// bridges. Window thread only.
#include "platform/window/window_types.h"

namespace plat {

class Control;
class Window;

class WindowObserver {
 public:
  // The focused control of `window` changed; null: none.
  virtual void OnFocusChanged(Window& /*window*/, Control* /*focused*/) {}
  // Every key the window thread receives, before the window acts on it;
  // `window` is the one that will handle it (a modal box rather than the
  // owner it blocks). True keeps it from the window.
  virtual bool OnKey(Window& /*window*/, const KeyEvent& /*key*/) { return false; }
  // `window` became the system's active window, or stopped being it.
  virtual void OnActivated(Window& /*window*/, bool /*active*/) {}

 protected:
  ~WindowObserver() = default;
};

// Observers are told in the order they were added. Adding one twice, or
// removing one that is not there, does nothing. Both need an open display.
void AddWindowObserver(WindowObserver& observer);
void RemoveWindowObserver(WindowObserver& observer);

}  // namespace plat
