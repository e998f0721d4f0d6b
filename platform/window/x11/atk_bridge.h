#pragma once
// The screen-reader bridge of the X11 backend: serves every window's
// accessible model to AT-SPI through ATK and atk-bridge, on the window
// thread, with GLib's default main context folded into the thread's sleep.
// Internal; includes neither ATK nor Xlib.
#include <memory>
#include <string>

#include "platform/window/wake_signal.h"

namespace plat::detail {

// A key as X reported it, for the screen reader's key listeners.
struct KeyReport {
  bool pressed = true;
  unsigned long keysym = 0;
  unsigned keycode = 0;
  unsigned modifiers = 0;  // X's state mask
  unsigned timeMs = 0;
  std::string text;  // what the key types, UTF-8; may be empty
};

class AtkBridge {
 public:
  // Null when NO_AT_BRIDGE is set (and not "0"), atk-bridge is missing or
  // no accessibility bus answers; the program then runs without one. The
  // X11 backend starts it once the first window is on the screen, so the
  // first frame never waits for it.
  static std::unique_ptr<AtkBridge> Start();
  virtual ~AtkBridge() = default;

  // Offers a key to the screen reader first; true when it took the key.
  virtual bool OfferKey(const KeyReport& key) = 0;
  virtual WaitSources& waitSources() = 0;
};

}  // namespace plat::detail
