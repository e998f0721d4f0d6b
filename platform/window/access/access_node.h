#pragma once
// The accessible model of a window: what a screen reader is told about the
// window and each of its parts (stands in for the IAccessible tree of child
// windows; the platform's bridge serves it to the screen reader).
#include <optional>
#include <string>
#include <vector>

#include "platform/core/geometry.h"

namespace plat {

enum class AccessRole {
  kNone,    // not exposed (pictures, hidden parts)
  kFrame,   // a top-level window
  kDialog,  // a window that asks something
  kAlert,   // a message box
  kPushButton,
  kHeading,
  kLabel,        // a line of text
  kStatusBar,    // a status line; changes are announced (see live)
  kProgressBar,  // value 0..100
};

// How eagerly a screen reader announces changes of a part it is not on.
enum class AccessLive { kOff, kPolite };

struct AccessValue {
  double current = 0;
  double minimum = 0;
  double maximum = 100;
  friend bool operator==(const AccessValue&, const AccessValue&) = default;
};

struct AccessNode {
  // Names the part within its window, the same from one snapshot to the
  // next: 0 is the window itself, a control is its id; other parts take
  // keys of their own (e.g. from 10000 up).
  int key = 0;
  AccessRole role = AccessRole::kNone;
  std::string name;         // UTF-8, in the current language
  std::string description;  // UTF-8: the text of a message box, the amount on a progress bar
  // As described: the window's client coordinates. In a snapshot: screen
  // device pixels.
  Rect bounds;
  bool focusable = false;
  bool focused = false;
  bool enabled = true;
  bool visible = true;
  bool clickable = false;  // the default action is a click
  std::optional<AccessValue> value;
  AccessLive live = AccessLive::kOff;
  friend bool operator==(const AccessNode&, const AccessNode&) = default;
};

struct AccessTree {
  AccessNode window;                 // key 0
  std::vector<AccessNode> children;  // in reading order (the Tab order among the focusable)
  // Raised by the window each time it shows a new screen (a new set of
  // texts): the reader then presents the screen whole.
  unsigned screen = 0;

  const AccessNode* Find(int key) const;
  AccessNode* Find(int key);
  // The focused part: a child, else the window when it has the focus; null
  // when neither.
  const AccessNode* Focused() const;
};

}  // namespace plat
