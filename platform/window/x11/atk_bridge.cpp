// The screen-reader bridge: ATK objects for the accessible model of every
// shown window, kept in step with the model's changes, which go out as ATK
// signals through atk-bridge.
#include "platform/window/x11/atk_bridge.h"

#include <atk/atk.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/window/access/access_events.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"
#include "platform/window/x11/atk_node.h"
#include "platform/window/x11/atk_util.h"
#include "platform/window/x11/glib_wait.h"

namespace plat::detail {
namespace {

// Roles whose names are read as plain text: their name changes go out as text edits, and their
// names make up a screen's name.
bool IsText(AccessRole role) {
  return role == AccessRole::kHeading || role == AccessRole::kLabel ||
         role == AccessRole::kStatusBar;
}

// Whether a text ends with a sentence's closing mark (Latin or CJK).
bool EndsSentence(const std::string& text) {
  for (const char* mark : {".", "!", "?", ":", "\u3002", "\uFF01", "\uFF1F", "\uFF1A"}) {
    // For example, "Step 2:" ends a sentence and "Step 2" does not.
    if (text.ends_with(mark)) return true;
  }
  return false;
}

// The reader's queries arrive through AtkTree and are answered from each object's NodeLink and the
// live model. Model changes arrive through AccessListener and go out as ATK signals. There is one
// Shown for each visible window, in shown_ order.
class Bridge final : public AtkBridge, public AtkTree, public AccessListener {
 public:
  Bridge();
  ~Bridge() override;
  bool Connect();

  // AtkBridge
  bool OfferKey(const KeyReport& key) override;
  WaitSources& waitSources() override { return wait_; }

  // AtkTree
  AtkObject* Application() override { return app_; }
  int ChildCount(const NodeLink& link) override;
  AtkObject* Child(const NodeLink& link, int index) override;
  AtkObject* Parent(const NodeLink& link) override;
  int IndexInParent(const NodeLink& link) override;
  const AccessNode* Node(const NodeLink& link) override;
  std::string ScreenName(const NodeLink& link) override;

  // AccessListener
  void OnAccessEvent(const Window& window, const AccessEvent& event) override;

 private:
  struct Shown {
    Window* window = nullptr;
    AtkObject* object = nullptr;
    AtkObject* screen = nullptr;  // the screen panel; null for a window without screens
    // Part objects by AccessNode key, created on demand by Part.
    std::map<int, AtkObject*> parts;
    // The order of the model's children when last reported; NewScreen compares against it to give
    // removal indices.
    std::vector<int> keys;  // the parts as the reader was last told
  };

  Shown* Find(const Window* window);
  AtkObject* Part(Shown& shown, const AccessNode& node);
  AtkObject* PartIfKnown(Shown& shown, int key);
  AtkObject* Container(Shown& shown) { return shown.screen ? shown.screen : shown.object; }
  AtkObject* NewScreenPanel(Shown& shown);
  void Show(Window& window);
  void Forget(Shown& shown, bool destroyed);
  static void Retire(AtkObject* object);
  // Retires the object some seconds after the events of this change.
  void RetireLater(AtkObject* object);
  static gboolean RetireDue(gpointer bridge);
  void RetireUntil(gint64 time);
  void NewScreen(Shown& shown);
  void Changed(Shown& shown, const AccessEvent& event);
  void Focus(Shown& shown, int key);

  AtkObject* app_ = nullptr;
  std::vector<Shown> shown_;
  // The bridge holds a reference to this object, released when the focus moves or its window is
  // forgotten.
  AtkObject* focused_ = nullptr;                         // referenced
  // Each entry's time is the monotonic time when it was retired plus kLeaveUs, so appending keeps
  // the list ordered.
  std::vector<std::pair<AtkObject*, gint64>> retiring_;  // oldest first, with its time
  // 0 means no retirement timeout is pending.
  guint retireSource_ = 0;
  GlibWait wait_;
  std::unique_ptr<AtkUtilHooks> util_;
  void* library_ = nullptr;  // atk-bridge, kept loaded: it leaves sources and types behind
  void (*cleanup_)() = nullptr;
  bool connected_ = false;
};

// --- The bridge --------------------------------------------------------------

Bridge::Bridge() {
  NodeLink link;
  link.tree = this;
  link.kind = NodeKind::kApplication;
  // The application object is named after the program name when GLib has one.
  link.name = g_get_prgname() ? g_get_prgname() : "swaymo-setup";
  app_ = NewNode(AccessRole::kNone, link);
}

bool Bridge::Connect() {
  if (!wait_.owned()) return false;
  util_ = std::make_unique<AtkUtilHooks>(app_);
  RegisterNodeTypes();
  // atk-bridge and what it needs (D-Bus, AT-SPI) are loaded only now.
  library_ = dlopen("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library_) return false;
  using Init = int (*)(int*, char***);
  const auto init = reinterpret_cast<Init>(dlsym(library_, "atk_bridge_adaptor_init"));
  cleanup_ = reinterpret_cast<void (*)()>(dlsym(library_, "atk_bridge_adaptor_cleanup"));
  // Connected only when both entry points exist and init returns 0.
  connected_ = init && cleanup_ && init(nullptr, nullptr) == 0;
  if (!connected_) return false;
  // Listening begins only after a connection. Windows already visible are shown now; later ones
  // arrive as kShown events.
  AddAccessListener(this);
  // The windows already on the screen.
  for (Window* window : System()->windows) {
    if (window->IsVisible()) Show(*window);
  }
  return true;
}

Bridge::~Bridge() {
  // Listening stops first so no model event arrives during teardown.
  RemoveAccessListener(this);
  if (connected_) cleanup_();
  if (retireSource_ != 0) g_source_remove(retireSource_);
  // Pending retirements happen at once, whatever their time.
  RetireUntil(G_MAXINT64);
  for (Shown& shown : shown_) Forget(shown, true);
  shown_.clear();
  if (focused_) g_object_unref(focused_);
  util_.reset();
  // The application object may outlive the bridge while others hold references; with no tree, its
  // link no longer reaches the bridge.
  LinkOf(app_)->tree = nullptr;
  g_object_unref(app_);
}

// `event.string` points into the local copy `text`, so it is valid only for the duration of the
// call. The result is whatever the util hooks report.
bool Bridge::OfferKey(const KeyReport& key) {
  std::string text = key.text;
  AtkKeyEventStruct event{};
  event.type = key.pressed ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.modifiers;
  event.keyval = static_cast<guint>(key.keysym);
  event.length = static_cast<gint>(text.size());
  event.string = text.data();
  event.keycode = static_cast<guint16>(key.keycode);
  event.timestamp = key.timeMs;
  return util_->OfferKey(event);
}

Bridge::Shown* Bridge::Find(const Window* window) {
  for (Shown& shown : shown_) {
    if (shown.window == window) return &shown;
  }
  return nullptr;
}

// The ATK role is fixed when NewNode creates the object. When the model gives a key a new role,
// the old object is retired at once and a fresh one is made. operator[] inserts a null entry for
// an unseen key, and this code then fills it. Each new part keeps a copy of its node in `last` and
// hangs under the screen panel when there is one.
AtkObject* Bridge::Part(Shown& shown, const AccessNode& node) {
  AtkObject*& object = shown.parts[node.key];
  if (object && LinkOf(object)->last.role != node.role) {
    Retire(object);
    object = nullptr;
  }
  if (!object) {
    NodeLink link;
    link.tree = this;
    link.kind = NodeKind::kPart;
    link.window = shown.window;
    link.key = node.key;
    object = NewNode(node.role, link);
    LinkOf(object)->last = node;
    atk_object_set_parent(object, Container(shown));
  }
  return object;
}

AtkObject* Bridge::PartIfKnown(Shown& shown, int key) {
  // Key 0 stands for the window object; a key the model no longer has gives null.
  if (key == 0) return shown.object;
  const AccessNode* node = shown.window->Accessible().Find(key);
  return node ? Part(shown, *node) : nullptr;
}

AtkObject* Bridge::NewScreenPanel(Shown& shown) {
  NodeLink link;
  link.tree = this;
  link.kind = NodeKind::kScreen;
  link.window = shown.window;
  AtkObject* panel = NewNode(AccessRole::kNone, link);
  // The panel has no key and hangs directly under the window object.
  atk_object_set_parent(panel, shown.object);
  return panel;
}

// Readers take their events in their own time: a reader still at the old
// screen compares it with the new one when the focus moves, so old objects
// answer as they were for a while.
constexpr gint64 kLeaveUs = 5 * G_USEC_PER_SEC;

// The object is marked leaving so Node and ScreenName answer from its last state. A timer is
// started only when none is pending: kLeaveUs / 1000 gives 5000 ms.
void Bridge::RetireLater(AtkObject* object) {
  LinkOf(object)->leaving = true;
  retiring_.push_back({object, g_get_monotonic_time() + kLeaveUs});
  if (retireSource_ == 0) retireSource_ = g_timeout_add(kLeaveUs / 1000, RetireDue, this);
}

gboolean Bridge::RetireDue(gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  // The source id is cleared first because returning G_SOURCE_REMOVE ends this timeout.
  bridge->retireSource_ = 0;
  bridge->RetireUntil(g_get_monotonic_time());
  if (!bridge->retiring_.empty()) {
    const gint64 wait = bridge->retiring_.front().second - g_get_monotonic_time();
    bridge->retireSource_ =
        g_timeout_add(static_cast<guint>(std::max<gint64>(wait, 0) / 1000 + 1), RetireDue, bridge);
  }
  return G_SOURCE_REMOVE;
}

void Bridge::RetireUntil(gint64 time) {
  while (!retiring_.empty() && retiring_.front().second <= time) {
    AtkObject* object = retiring_.front().first;
    retiring_.erase(retiring_.begin());
    AtkObject* parent = object->accessible_parent;
    // A panel is announced as removed only while its window object is still live. After Forget,
    // the parent's window is null and no signal goes out.
    if (LinkOf(object)->kind == NodeKind::kScreen && parent && LinkOf(parent)->window) {
      // After its successor, which took its place at index 0.
      g_signal_emit_by_name(parent, "children-changed::remove", 1u, object);
    }
    Retire(object);
  }
}

// Clearing the window makes Node, ChildCount and Child answer nothing for this object. Only the
// bridge's own reference is dropped.
void Bridge::Retire(AtkObject* object) {
  NodeLink* link = LinkOf(object);
  link->window = nullptr;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(object);
}

// The application has one child per shown window. A window with a screen panel has exactly one
// child, the panel. A window without one, and the panel itself, have the model's top-level
// children. Parts have none, and a retired object counts 0.
int Bridge::ChildCount(const NodeLink& link) {
  switch (link.kind) {
    case NodeKind::kApplication:
      return static_cast<int>(shown_.size());
    case NodeKind::kWindow:
      if (Shown* shown = Find(link.window); shown && shown->screen) return 1;
      [[fallthrough]];
    case NodeKind::kScreen:
      return link.window ? static_cast<int>(link.window->Accessible().children.size()) : 0;
    case NodeKind::kPart:
      break;
  }
  return 0;
}

// Part objects are created on demand as the reader walks the tree. A negative or out-of-range
// index gives null.
AtkObject* Bridge::Child(const NodeLink& link, int index) {
  if (index < 0) return nullptr;
  if (link.kind == NodeKind::kApplication)
    return index < static_cast<int>(shown_.size()) ? shown_[index].object : nullptr;
  Shown* shown = Find(link.window);
  if (!shown || link.kind == NodeKind::kPart) return nullptr;
  if (link.kind == NodeKind::kWindow && shown->screen) return index == 0 ? shown->screen : nullptr;
  const AccessTree& tree = shown->window->Accessible();
  if (index >= static_cast<int>(tree.children.size())) return nullptr;
  return Part(*shown, tree.children[index]);
}

AtkObject* Bridge::Parent(const NodeLink& link) {
  if (link.kind == NodeKind::kApplication) return nullptr;
  Shown* shown = Find(link.window);
  if (!shown) return nullptr;
  switch (link.kind) {
    case NodeKind::kWindow:
      return app_;
    case NodeKind::kScreen:
      return shown->object;
    default:
      // Parts hang under the panel when there is one, else under the window.
      return Container(*shown);
  }
}

// A window's index is its position in shown_, and a panel is always child 0. A part's index is its
// position among the model's children. Anything retired or missing gives -1.
int Bridge::IndexInParent(const NodeLink& link) {
  switch (link.kind) {
    case NodeKind::kApplication:
      return -1;
    case NodeKind::kWindow:
      for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (shown_[i].window == link.window) return static_cast<int>(i);
      }
      return -1;
    case NodeKind::kScreen:
      return 0;
    case NodeKind::kPart:
      break;
  }
  if (!link.window) return -1;
  const auto& children = link.window->Accessible().children;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].key == link.key) return static_cast<int>(i);
  }
  return -1;
}

const AccessNode* Bridge::Node(const NodeLink& link) {
  if (!link.window) return nullptr;
  // A leaving part answers from its snapshot, so the reader compares old against new. The window
  // and panel kinds share the model's window node.
  if (link.leaving && link.kind == NodeKind::kPart) return &link.last;
  const AccessTree& tree = link.window->Accessible();
  return link.kind == NodeKind::kPart ? tree.Find(link.key) : &tree.window;
}

// Joins the distinct, non-empty names of the text children. ". " is inserted unless the text so
// far already ends a sentence: lines "Ready", "Step 2:" and "Go" give "Ready. Step 2: Go".
std::string Bridge::ScreenName(const NodeLink& link) {
  std::string name;
  if (!link.window || link.leaving) return link.name;  // as last read
  // The lines once each, as sentences.
  std::vector<const std::string*> lines;
  for (const AccessNode& node : link.window->Accessible().children) {
    if (!IsText(node.role) || node.name.empty()) continue;
    if (std::any_of(lines.begin(), lines.end(), [&](auto* l) { return *l == node.name; })) continue;
    lines.push_back(&node.name);
  }
  for (const std::string* line : lines) {
    if (!name.empty()) name += EndsSentence(name) ? " " : ". ";
    name += *line;
  }
  return name;
}

void Bridge::Show(Window& window) {
  // Showing an already shown window does nothing.
  if (Find(&window)) return;
  Shown shown;
  shown.window = &window;
  NodeLink link;
  link.tree = this;
  link.kind = NodeKind::kWindow;
  link.window = &window;
  const AccessTree& tree = window.Accessible();
  shown.object = NewNode(tree.window.role, link);
  LinkOf(shown.object)->last = tree.window;
  atk_object_set_parent(shown.object, app_);
  if (tree.screen != 0) shown.screen = NewScreenPanel(shown);
  for (const AccessNode& node : tree.children) shown.keys.push_back(node.key);
  shown_.push_back(std::move(shown));
  Shown& added = shown_.back();
  // The window is announced at the last index, then as created. A focused window is also activated
  // and its focused part takes the reader's focus.
  g_signal_emit_by_name(app_, "children-changed::add", static_cast<guint>(shown_.size() - 1),
                        added.object);
  g_signal_emit_by_name(added.object, "create");
  if (tree.window.focused) {
    g_signal_emit_by_name(added.object, "activate");
    if (const AccessNode* focused = tree.Focused(); focused && focused->key != 0)
      Focus(added, focused->key);
  }
}

// The caller removes the entry from shown_. Parts, panel and window object are retired at once,
// not later. Deactivation is sent only when the window was last known active, and destruction only
// for a destroyed window.
void Bridge::Forget(Shown& shown, bool destroyed) {
  if (focused_ && LinkOf(focused_)->window == shown.window) {
    g_object_unref(focused_);
    focused_ = nullptr;
  }
  if (LinkOf(shown.object)->last.focused) g_signal_emit_by_name(shown.object, "deactivate");
  if (destroyed) g_signal_emit_by_name(shown.object, "destroy");
  for (const auto& [key, part] : shown.parts) Retire(part);
  shown.parts.clear();
  if (shown.screen) Retire(shown.screen);
  Retire(shown.object);
}

void Bridge::NewScreen(Shown& shown) {
  const AccessTree& tree = shown.window->Accessible();
  // A panel, old or new, means everything is replaced, so the reader meets the screen as new.
  // Without panels the children are compared by key.
  if (shown.screen || tree.screen != 0) {
    // A new panel with new parts: the reader meets the screen as new. The
    // old ones stay alive until the focus has moved into the new panel, so
    // that the reader compares the two and reads the new screen's texts.
    for (const auto& [key, part] : shown.parts) RetireLater(part);
    shown.parts.clear();
    if (shown.screen) RetireLater(shown.screen);  // said to be removed then
    shown.screen = NewScreenPanel(shown);
    // The new panel takes index 0; the old one is announced as removed at index 1 once it retires.
    g_signal_emit_by_name(shown.object, "children-changed::add", 0u, shown.screen);
  } else {
    // Removals run from the back, so each index reported still refers to the old order. Keys [3,
    // 5, 7] losing 5 and 7 report index 2, then 1. A part never created was never seen by the
    // reader and is skipped.
    for (std::size_t i = shown.keys.size(); i-- > 0;) {
      const int key = shown.keys[i];
      if (tree.Find(key)) continue;
      const auto it = shown.parts.find(key);
      if (it == shown.parts.end()) continue;
      g_signal_emit_by_name(shown.object, "children-changed::remove", static_cast<guint>(i),
                            it->second);
      Retire(it->second);
      shown.parts.erase(it);
    }
    // Additions use their indices in the new order, creating the part as they announce it.
    for (std::size_t i = 0; i < tree.children.size(); ++i) {
      const int key = tree.children[i].key;
      if (std::find(shown.keys.begin(), shown.keys.end(), key) != shown.keys.end()) continue;
      g_signal_emit_by_name(shown.object, "children-changed::add", static_cast<guint>(i),
                            Part(shown, tree.children[i]));
    }
  }
  // The current order is recorded for the next comparison.
  shown.keys.clear();
  for (const AccessNode& node : tree.children) shown.keys.push_back(node.key);
}

void Bridge::Changed(Shown& shown, const AccessEvent& event) {
  AtkObject* object = PartIfKnown(shown, event.key);
  const AccessNode* node = shown.window->Accessible().Find(event.key);
  // The event is dropped when the part or its model node is gone.
  if (!object || !node) return;
  AccessNode& last = LinkOf(object)->last;
  switch (event.change) {
    case AccessChange::kName:
      g_object_notify(G_OBJECT(object), "accessible-name");
      // A text part's name change goes out as the whole text replaced. Lengths are counted in
      // UTF-8 characters: "Copying" to "Done" removes 7 and inserts 4. The panel's name is built
      // from these texts, so it is notified too.
      if (IsText(node->role)) {
        const auto oldLength = static_cast<gint>(g_utf8_strlen(last.name.c_str(), -1));
        const auto newLength = static_cast<gint>(g_utf8_strlen(node->name.c_str(), -1));
        if (oldLength > 0)
          g_signal_emit_by_name(object, "text-remove", 0, oldLength, last.name.c_str());
        if (newLength > 0)
          g_signal_emit_by_name(object, "text-insert", 0, newLength, node->name.c_str());
        if (shown.screen) g_object_notify(G_OBJECT(shown.screen), "accessible-name");
      }
      break;
    case AccessChange::kDescription:
      g_object_notify(G_OBJECT(object), "accessible-description");
      break;
    case AccessChange::kValue:
      g_object_notify(G_OBJECT(object), "accessible-value");
      break;
    case AccessChange::kStates: {
      // A part counts as showing only when it and its window are both visible.
      const bool windowShowing = shown.window->Accessible().window.visible;
      if (last.enabled != node->enabled) {
        atk_object_notify_state_change(object, ATK_STATE_ENABLED, node->enabled);
        atk_object_notify_state_change(object, ATK_STATE_SENSITIVE, node->enabled);
      }
      if (last.visible != node->visible) {
        atk_object_notify_state_change(object, ATK_STATE_VISIBLE, node->visible);
        atk_object_notify_state_change(object, ATK_STATE_SHOWING, node->visible && windowShowing);
      }
      if (last.focusable != node->focusable)
        atk_object_notify_state_change(object, ATK_STATE_FOCUSABLE, node->focusable);
      // Active state belongs to the window object (key 0) alone.
      if (event.key == 0 && last.focused != node->focused) {
        atk_object_notify_state_change(object, ATK_STATE_ACTIVE, node->focused);
        g_signal_emit_by_name(object, node->focused ? "activate" : "deactivate");
      }
      break;
    }
    default:
      break;
  }
  // The snapshot is refreshed after every kind of change, including those that send no signal.
  last = *node;
}

void Bridge::Focus(Shown& shown, int key) {
  AtkObject* object = key == 0 ? nullptr : PartIfKnown(shown, key);
  // A new screen that leaves the focus on the same control (one of the
  // title band's): a reader takes the control for the one it knows and says
  // nothing, so the new screen itself takes the reader's focus.
  if (object && focused_ && shown.screen && LinkOf(focused_)->leaving &&
      LinkOf(focused_)->key == key)
    object = shown.screen;
  // Focusing the object that already has the focus sends nothing again.
  if (object == focused_) return;
  if (focused_) {
    LinkOf(focused_)->last.focused = false;
    atk_object_notify_state_change(focused_, ATK_STATE_FOCUSED, FALSE);
    g_object_unref(focused_);
    focused_ = nullptr;
  }
  // Key 0, or a key the model lacks, leaves nothing focused.
  if (!object) return;
  focused_ = ATK_OBJECT(g_object_ref(object));
  LinkOf(object)->last.focused = true;
  atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
}

void Bridge::OnAccessEvent(const Window& constWindow, const AccessEvent& event) {
  Window& window = const_cast<Window&>(constWindow);  // the model is read, never changed
  Shown* shown = Find(&window);
  switch (event.change) {
    case AccessChange::kShown:
      Show(window);
      return;
    case AccessChange::kHidden:
    case AccessChange::kDestroyed: {
      if (!shown) return;
      // The index is taken before the erase. The extra reference keeps the window object alive
      // past Forget's release, until the removal signal has gone out.
      const auto index = static_cast<guint>(shown - shown_.data());
      AtkObject* object = ATK_OBJECT(g_object_ref(shown->object));
      Forget(*shown, event.change == AccessChange::kDestroyed);
      shown_.erase(shown_.begin() + index);
      g_signal_emit_by_name(app_, "children-changed::remove", index, object);
      g_object_unref(object);
      return;
    }
    case AccessChange::kNewScreen:
      if (shown) NewScreen(*shown);
      return;
    case AccessChange::kFocus:
      if (shown) Focus(*shown, event.key);
      return;
    default:
      // Name, description, value and state changes go to Changed.
      if (shown) Changed(*shown, event);
      return;
  }
}

}  // namespace

std::unique_ptr<AtkBridge> AtkBridge::Start() {
  const char* off = std::getenv("NO_AT_BRIDGE");
  // NO_AT_BRIDGE set to anything other than "0" turns the bridge off.
  if (off && std::strcmp(off, "0") != 0) return nullptr;
  static bool started = false;  // atk-bridge serves one root per process
  if (started) return nullptr;
  auto bridge = std::make_unique<Bridge>();
  if (!bridge->Connect()) return nullptr;
  // The flag is set only after a successful connection, so a failed attempt leaves a later Start
  // free to try again.
  started = true;
  return bridge;
}

}  // namespace plat::detail
