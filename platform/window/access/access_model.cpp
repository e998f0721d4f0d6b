// The accessible model of the window layer: reading a window's description
// into a snapshot in screen pixels, telling the listeners what changed, and
// running a part's default action.
#include <algorithm>
#include <vector>

#include "platform/window/access/access_events.h"
#include "platform/window/control.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace plat {
namespace {

// Listeners are told in the order they were added. The list lives in a function-local static, so
// it exists as soon as any function here first reaches it.
std::vector<AccessListener*>& Listeners() {
  static std::vector<AccessListener*> listeners;  // window thread
  return listeners;
}

void Tell(const Window& window, const AccessEvent& event) {
  // The copy keeps the loop valid when a listener adds or removes listeners inside OnAccessEvent.
  // A listener added meanwhile hears only later events.
  const std::vector<AccessListener*> listeners = Listeners();  // one may leave meanwhile
  for (AccessListener* listener : listeners) listener->OnAccessEvent(window, event);
}

bool SameStates(const AccessNode& a, const AccessNode& b) {
  return a.enabled == b.enabled && a.visible == b.visible && a.focusable == b.focusable;
}

// Parts match when the children correspond one to one, in order, by key and role; names, bounds
// and states are ignored. The four-iterator std::equal also compares lengths, so two lists of
// different sizes never match.
bool SameParts(const AccessTree& a, const AccessTree& b) {
  return std::equal(
      a.children.begin(), a.children.end(), b.children.begin(), b.children.end(),
      [](const AccessNode& x, const AccessNode& y) { return x.key == y.key && x.role == y.role; });
}

// Events for one part are appended in a fixed order: name, description, value, then states.
void CompareNode(const AccessNode& before, const AccessNode& after,
                 std::vector<AccessEvent>& events) {
  // A changed role means the key now names another part, so nothing is reported for it here;
  // kNewScreen covers it instead.
  if (before.role != after.role) return;  // a new part under an old key: the screen says it
  if (before.name != after.name) events.push_back({AccessChange::kName, after.key});
  if (before.description != after.description)
    events.push_back({AccessChange::kDescription, after.key});
  if (before.value != after.value) events.push_back({AccessChange::kValue, after.key});
  // For the window itself (key 0), a change of focused is its activation or deactivation and is
  // reported as kStates. Example: an inactive window becomes active with no other change, which
  // gives one kStates with key 0.
  const bool activated = after.key == 0 && before.focused != after.focused;
  if (!SameStates(before, after) || activated) events.push_back({AccessChange::kStates, after.key});
}

// What a listener hears when the model goes from `before` to `after`.
std::vector<AccessEvent> Differences(const AccessTree& before, const AccessTree& after) {
  std::vector<AccessEvent> events;
  // At most one kNewScreen is pushed, and always first. It is pushed when the screen counter
  // changed or when the parts differ. The listener contract (kNewScreen first) depends on this
  // order.
  if (after.screen != before.screen) {
    events.push_back({AccessChange::kNewScreen, 0});
  } else if (!SameParts(before, after)) {
    events.push_back({AccessChange::kNewScreen, 0});
  }
  CompareNode(before.window, after.window, events);
  // Only parts present in both snapshots are compared. Parts that came or went raise no event of
  // their own; the kNewScreen above covers them.
  for (const AccessNode& node : after.children) {
    if (const AccessNode* old = before.Find(node.key)) CompareNode(*old, node, events);
  }
  const AccessNode* focusBefore = before.Focused();
  const AccessNode* focusAfter = after.Focused();
  // This test relies on kNewScreen being at the front. kFocus is pushed last. It is repeated for
  // an unchanged focused part when the screen is new. Example: focus stays on key 5 while the
  // screen counter rises, which gives kNewScreen, then kFocus 5. Losing the focus entirely gives
  // no kFocus.
  const bool newScreen = !events.empty() && events.front().change == AccessChange::kNewScreen;
  // The window itself taking the focus is its activation (kStates).
  if (focusAfter && focusAfter->key != 0 &&
      (!focusBefore || focusBefore->key != focusAfter->key || newScreen))
    events.push_back({AccessChange::kFocus, focusAfter->key});
  return events;
}

// Readers take bounds in device pixels of the screen, whatever the scale.
Rect ToScreen(const Window& window, const Rect& client) {
  return window.ClientToDevice(client);
}

}  // namespace

// Key 0 always resolves to the window, so a child with key 0 could never be found. On duplicate
// keys the first child in reading order wins.
const AccessNode* AccessTree::Find(int key) const {
  if (key == 0) return &window;
  for (const AccessNode& node : children) {
    if (node.key == key) return &node;
  }
  return nullptr;
}

// This overload reuses the const search. Casting the constness away is sound because `this` is
// non-const here.
AccessNode* AccessTree::Find(int key) {
  return const_cast<AccessNode*>(static_cast<const AccessTree*>(this)->Find(key));
}

// A focused child takes precedence over the window. If several children are marked focused, the
// first in reading order is returned.
const AccessNode* AccessTree::Focused() const {
  for (const AccessNode& node : children) {
    if (node.focused) return &node;
  }
  return window.focused ? &window : nullptr;
}

// Adding the same listener twice is ignored, so each listener hears an event once.
void AddAccessListener(AccessListener* listener) {
  if (std::find(Listeners().begin(), Listeners().end(), listener) == Listeners().end())
    Listeners().push_back(listener);
}

// Removes every occurrence; removing a listener that was never added does nothing.
void RemoveAccessListener(AccessListener* listener) {
  std::erase(Listeners(), listener);
}

// An empty reference fails at once. Otherwise the result is whatever the queue's Post returns. The
// posted call runs RunAccessAction with the key as given, on the window thread.
bool QueueAccessAction(const WindowRef& window, int key) {
  if (!window.box_) return false;
  return window.box_->queue->Post(
      window.box_, [box = window.box_.get(), key] { box->window->RunAccessAction(key); });
}

// Key, bounds and states are set before OnDescribe so the control can read or override them.
// Bounds are still client coordinates here; RefreshAccessible converts them afterwards.
AccessNode Window::DescribeControl(const Control& control) {
  AccessNode node;
  node.key = control.id();
  node.bounds = control.Bounds();
  node.enabled = control.IsEnabled();
  node.visible = control.IsVisible();
  node.focusable = control.IsFocusable();
  node.focused = control.HasFocus();
  control.OnDescribe(node);
  return node;
}

// Children come in Tab order first. The rest are sorted by top, then left; stable_sort keeps
// controls_ order among equal positions. Example: rest at (top 10, left 50), (10, 5), (40, 0)
// becomes (10, 5), (10, 50), (40, 0). Parts that are hidden or have role kNone are dropped.
void Window::OnDescribe(AccessTree& tree) {
  tree.window.role = AccessRole::kFrame;
  tree.window.name = title_;
  // The Tab order first, then what takes no focus, each in reading order.
  std::vector<Control*> order = FocusOrder();
  std::vector<Control*> rest;
  for (Control* control : controls_) {
    if (std::find(order.begin(), order.end(), control) == order.end()) rest.push_back(control);
  }
  std::stable_sort(rest.begin(), rest.end(), [](const Control* a, const Control* b) {
    const Rect ra = a->Bounds();
    const Rect rb = b->Bounds();
    return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
  });
  order.insert(order.end(), rest.begin(), rest.end());
  for (const Control* control : order) {
    AccessNode node = DescribeControl(*control);
    if (node.role != AccessRole::kNone && node.visible) tree.children.push_back(std::move(node));
  }
}

// The refresh comes first so the returned tree is current. When the refresh is refused and no
// snapshot exists, an empty tree is made so the reference is always valid. The reference stays
// good until a later refresh replaces access_.
const AccessTree& Window::Accessible() {
  RefreshAccessible();
  if (!access_) access_ = std::make_unique<AccessTree>();
  return *access_;
}

// This only marks the model stale. The rebuild happens later in the dispatch loop, after painting,
// so many changes in one pass cost one rebuild.
void Window::AccessibleChanged() {
  if (box_) box_->queue->MarkAccessStale(*box_);
}

// Returns false without rebuilding when the window has no box, or during a refresh (a re-entrant
// call from OnDescribe or a listener). It also returns false when the model was not stale and a
// snapshot exists. TakeAccessStale runs first and clears the flag. With no snapshot yet, the tree
// is always built.
bool Window::RefreshAccessible() {
  if (!box_ || refreshingAccess_) return false;
  if (!box_->queue->TakeAccessStale(*box_) && access_) return false;
  refreshingAccess_ = true;
  auto tree = std::make_unique<AccessTree>();
  OnDescribe(*tree);
  AccessNode& self = tree->window;
  // These window fields are set after OnDescribe and override it. Example: a shown but minimised
  // window is still reported as not visible.
  self.key = 0;
  self.bounds = DeviceBounds();
  self.visible = visible_ && sizeType_ != SizeType::kMinimised;
  self.enabled = enabled_;
  self.focused = IsActive();
  // An overriding OnDescribe may push kNone parts, so the filter is applied again here.
  std::erase_if(tree->children, [](const AccessNode& n) { return n.role == AccessRole::kNone; });
  // Only the children need converting; the window's own bounds already come from DeviceBounds.
  for (AccessNode& node : tree->children) node.bounds = ToScreen(*this, node.bounds);
  std::vector<AccessEvent> events;
  // The first snapshot has nothing to compare with, so no events are sent.
  if (access_) events = Differences(*access_, *tree);
  // The new tree is stored before the listeners are told, so a listener calling Accessible sees
  // it. Because refreshingAccess_ is still set, that call does not rebuild.
  access_ = std::move(tree);
  for (const AccessEvent& event : events) Tell(*this, event);
  refreshingAccess_ = false;
  return true;
}

// This bypasses the snapshot comparison entirely; the key is always 0.
void Window::NotifyAccess(AccessChange change) {
  Tell(*this, {change, 0});
}

// A key that names a control activates it and stops there, even when Activate ignores the control
// because it is hidden or disabled. Other keys go to OnAccessAction.
void Window::RunAccessAction(int key) {
  if (Control* control = FindControl(key)) {
    control->Activate();  // as Space: pressed, then clicked (visible and enabled only)
    return;
  }
  OnAccessAction(key);
}

}  // namespace plat
