#pragma once
// How changes of the accessible model reach a bridge, and how a bridge asks
// for a part's default action (stands in for NotifyWinEvent and
// accDoDefaultAction). Window thread, except QueueAccessAction.
#include "platform/window/access/access_node.h"
#include "platform/window/window_ref.h"

namespace plat {

class Window;

enum class AccessChange {
  kShown,        // the window appeared (key 0)
  kHidden,       // the window went out of sight (key 0)
  kDestroyed,    // the window is going: forget its parts (key 0)
  kNewScreen,    // the window shows a new screen: parts came and went (key 0)
  kFocus,        // the part `key` took the focus
  kName,         // its name (a line's text) changed
  kDescription,  // its description changed
  kValue,        // its value changed
  kStates,       // enabled, visible or focusable changed
};

struct AccessEvent {
  AccessChange change;
  int key = 0;
};

// A bridge hears every change of every window's model, in order: for one
// refresh, kNewScreen comes first and kFocus last.
class AccessListener {
 public:
  virtual void OnAccessEvent(const Window& window, const AccessEvent& event) = 0;

 protected:
  ~AccessListener() = default;
};

void AddAccessListener(AccessListener* listener);
void RemoveAccessListener(AccessListener* listener);

// Any thread, never blocking: queues the default action of the part `key`
// of the window to the window thread, where it runs as a click. False when
// the window has gone.
bool QueueAccessAction(const WindowRef& window, int key);

}  // namespace plat
