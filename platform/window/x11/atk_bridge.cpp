// The screen-reader bridge: ATK objects for the accessible model of every
// shown window, the AtkUtil that atk-bridge asks for the root and its
// listeners, the changes of the model sent on as ATK signals, and GLib's
// default main context served from the window thread's sleep.
#include "platform/window/x11/atk_bridge.h"

#include <atk-bridge.h>
#include <atk/atk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/window/access/access_events.h"
#include "platform/window/window.h"
#include "platform/window/x11/atk_node.h"

namespace plat::detail {
namespace {

class Bridge;
Bridge* gBridge = nullptr;  // the one bridge of the process (window thread)

bool IsText(AccessRole role) {
  return role == AccessRole::kHeading || role == AccessRole::kLabel ||
         role == AccessRole::kStatusBar;
}

// Whether a text ends with a sentence's closing mark (Latin or CJK).
bool EndsSentence(const std::string& text) {
  for (const char* mark : {".", "!", "?", ":", "\u3002", "\uFF01", "\uFF1F", "\uFF1A"}) {
    if (text.ends_with(mark)) return true;
  }
  return false;
}

// A global event listener of atk-bridge: an emission hook on one signal.
struct Hook {
  guint signal;
  gulong id;
};

class Bridge final : public AtkBridge, public AtkTree, public AccessListener, public WaitSources {
 public:
  Bridge();
  ~Bridge() override;
  bool Connect();

  // AtkBridge
  bool OfferKey(const KeyReport& key) override;
  WaitSources& waitSources() override { return *this; }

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

  // WaitSources
  void PrepareWait(std::vector<WaitDescriptor>& fds, int& timeoutMs) override;
  void FinishWait(const std::vector<WaitDescriptor>& fds) override;

  // AtkUtil
  guint AddListener(GSignalEmissionHook listener, const gchar* eventType);
  void RemoveListener(guint id);
  guint AddKeyListener(AtkKeySnoopFunc listener, gpointer data);
  void RemoveKeyListener(guint id);

 private:
  struct Shown {
    Window* window = nullptr;
    AtkObject* object = nullptr;
    AtkObject* screen = nullptr;  // the screen panel; null for a window without screens
    std::map<int, AtkObject*> parts;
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
  // Retires the object a little after the events of this change.
  void RetireLater(AtkObject* object);
  static gboolean RetirePending(gpointer bridge);
  void NewScreen(Shown& shown);
  void Changed(Shown& shown, const AccessEvent& event);
  void Focus(Shown& shown, int key);

  AtkObject* app_ = nullptr;
  std::vector<Shown> shown_;
  AtkObject* focused_ = nullptr;  // referenced
  std::vector<AtkObject*> retiring_;
  guint retireSource_ = 0;
  std::map<guint, Hook> hooks_;
  std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> keyListeners_;
  guint nextId_ = 1;
  GMainContext* context_ = nullptr;
  bool ownsContext_ = false;
  bool connected_ = false;
  std::vector<GPollFD> pollFds_;
  int pollCount_ = 0;
  std::size_t pollStart_ = 0;
  gint priority_ = 0;
};

// --- AtkUtil -----------------------------------------------------------------

AtkObject* UtilRoot() {
  return gBridge ? gBridge->Application() : nullptr;
}
const gchar* UtilToolkitName() {
  return "Swaymo";
}
const gchar* UtilToolkitVersion() {
  return "1.0";
}
guint UtilAddListener(GSignalEmissionHook listener, const gchar* eventType) {
  return gBridge ? gBridge->AddListener(listener, eventType) : 0;
}
void UtilRemoveListener(guint id) {
  if (gBridge) gBridge->RemoveListener(id);
}
guint UtilAddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  return gBridge ? gBridge->AddKeyListener(listener, data) : 0;
}
void UtilRemoveKeyListener(guint id) {
  if (gBridge) gBridge->RemoveKeyListener(id);
}

void InstallUtil() {
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = UtilRoot;
  util->get_toolkit_name = UtilToolkitName;
  util->get_toolkit_version = UtilToolkitVersion;
  util->add_global_event_listener = UtilAddListener;
  util->remove_global_event_listener = UtilRemoveListener;
  util->add_key_event_listener = UtilAddKeyListener;
  util->remove_key_event_listener = UtilRemoveKeyListener;
}

// "Toolkit:Type:signal[:detail]" names a signal of an ATK class or interface.
guint LookUpSignal(const gchar* eventType) {
  gchar** parts = g_strsplit(eventType, ":", 4);
  guint signal = 0;
  if (g_strv_length(parts) >= 3) {
    const GType type = g_type_from_name(parts[1]);
    if (type != 0) {
      gpointer ref =
          G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type) : g_type_class_ref(type);
      signal = g_signal_lookup(parts[2], type);
      if (G_TYPE_IS_INTERFACE(type)) {
        g_type_default_interface_unref(ref);
      } else {
        g_type_class_unref(ref);
      }
    }
  }
  g_strfreev(parts);
  return signal;
}

// --- The bridge --------------------------------------------------------------

Bridge::Bridge() {
  NodeLink link;
  link.tree = this;
  link.kind = NodeKind::kApplication;
  link.name = g_get_prgname() ? g_get_prgname() : "swaymo-setup";
  app_ = NewNode(AccessRole::kNone, link);
}

bool Bridge::Connect() {
  gBridge = this;
  InstallUtil();
  RegisterNodeTypes();
  context_ = g_main_context_default();
  ownsContext_ = g_main_context_acquire(context_);
  connected_ = ownsContext_ && atk_bridge_adaptor_init(nullptr, nullptr) == 0;
  if (!connected_) {
    gBridge = nullptr;
    return false;
  }
  AddAccessListener(this);
  return true;
}

Bridge::~Bridge() {
  RemoveAccessListener(this);
  if (connected_) atk_bridge_adaptor_cleanup();
  if (gBridge == this) gBridge = nullptr;
  if (retireSource_ != 0) g_source_remove(retireSource_);
  RetirePending(this);
  for (Shown& shown : shown_) Forget(shown, true);
  shown_.clear();
  if (focused_) g_object_unref(focused_);
  for (const auto& [id, hook] : hooks_) g_signal_remove_emission_hook(hook.signal, hook.id);
  NodeLink* link = LinkOf(app_);
  link->tree = nullptr;
  g_object_unref(app_);
  if (ownsContext_) g_main_context_release(context_);
}

guint Bridge::AddListener(GSignalEmissionHook listener, const gchar* eventType) {
  const guint signal = LookUpSignal(eventType);
  if (signal == 0) return 0;
  const gulong id = g_signal_add_emission_hook(signal, 0, listener, g_strdup(eventType), g_free);
  const guint ours = nextId_++;
  hooks_[ours] = {signal, id};
  return ours;
}

void Bridge::RemoveListener(guint id) {
  const auto it = hooks_.find(id);
  if (it == hooks_.end()) return;
  g_signal_remove_emission_hook(it->second.signal, it->second.id);
  hooks_.erase(it);
}

guint Bridge::AddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  const guint id = nextId_++;
  keyListeners_[id] = {listener, data};
  return id;
}

void Bridge::RemoveKeyListener(guint id) {
  keyListeners_.erase(id);
}

bool Bridge::OfferKey(const KeyReport& key) {
  if (keyListeners_.empty()) return false;
  std::string text = key.text;
  AtkKeyEventStruct event{};
  event.type = key.pressed ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.modifiers;
  event.keyval = static_cast<guint>(key.keysym);
  event.length = static_cast<gint>(text.size());
  event.string = text.data();
  event.keycode = static_cast<guint16>(key.keycode);
  event.timestamp = key.timeMs;
  bool taken = false;
  const auto listeners = keyListeners_;  // one may go meanwhile
  for (const auto& [id, listener] : listeners) {
    if (listener.first(&event, listener.second)) taken = true;
  }
  return taken;
}

void Bridge::PrepareWait(std::vector<WaitDescriptor>& fds, int& timeoutMs) {
  g_main_context_prepare(context_, &priority_);
  gint timeout = -1;
  pollCount_ = g_main_context_query(context_, priority_, &timeout, pollFds_.data(),
                                    static_cast<gint>(pollFds_.size()));
  if (pollCount_ > static_cast<int>(pollFds_.size())) {
    pollFds_.resize(pollCount_);
    pollCount_ = g_main_context_query(context_, priority_, &timeout, pollFds_.data(),
                                      static_cast<gint>(pollFds_.size()));
  }
  if (timeout >= 0 && (timeoutMs < 0 || timeout < timeoutMs)) timeoutMs = timeout;
  pollStart_ = fds.size();
  for (int i = 0; i < pollCount_; ++i) {
    fds.push_back({pollFds_[i].fd, static_cast<short>(pollFds_[i].events), 0});
  }
}

void Bridge::FinishWait(const std::vector<WaitDescriptor>& fds) {
  for (int i = 0; i < pollCount_; ++i) {
    pollFds_[i].revents = static_cast<gushort>(fds[pollStart_ + i].revents);
  }
  if (g_main_context_check(context_, priority_, pollFds_.data(), pollCount_))
    g_main_context_dispatch(context_);
}

Bridge::Shown* Bridge::Find(const Window* window) {
  for (Shown& shown : shown_) {
    if (shown.window == window) return &shown;
  }
  return nullptr;
}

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
  atk_object_set_parent(panel, shown.object);
  return panel;
}

void Bridge::RetireLater(AtkObject* object) {
  LinkOf(object)->leaving = true;
  retiring_.push_back(object);
  // Readers take their events in their own time: a reader still at the old
  // screen compares it with the new one when the focus moves.
  constexpr guint kLeaveSeconds = 3;
  if (retireSource_ == 0) retireSource_ = g_timeout_add_seconds(kLeaveSeconds, RetirePending, this);
}

gboolean Bridge::RetirePending(gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  bridge->retireSource_ = 0;
  const std::vector<AtkObject*> objects = std::move(bridge->retiring_);
  bridge->retiring_.clear();
  for (AtkObject* object : objects) {
    AtkObject* parent = object->accessible_parent;
    if (LinkOf(object)->kind == NodeKind::kScreen && parent && LinkOf(parent)->window) {
      // After its successor, which took its place at index 0.
      g_signal_emit_by_name(parent, "children-changed::remove", 1u, object);
    }
    Retire(object);
  }
  return G_SOURCE_REMOVE;
}

void Bridge::Retire(AtkObject* object) {
  NodeLink* link = LinkOf(object);
  link->window = nullptr;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(object);
}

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
      return Container(*shown);
  }
}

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
  if (link.leaving && link.kind == NodeKind::kPart) return &link.last;
  const AccessTree& tree = link.window->Accessible();
  return link.kind == NodeKind::kPart ? tree.Find(link.key) : &tree.window;
}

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
  g_signal_emit_by_name(app_, "children-changed::add", static_cast<guint>(shown_.size() - 1),
                        added.object);
  g_signal_emit_by_name(added.object, "create");
  if (tree.window.focused) {
    g_signal_emit_by_name(added.object, "activate");
    if (const AccessNode* focused = tree.Focused(); focused && focused->key != 0)
      Focus(added, focused->key);
  }
}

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
  if (shown.screen || tree.screen != 0) {
    // A new panel with new parts: the reader meets the screen as new. The
    // old ones stay alive until the focus has moved into the new panel, so
    // that the reader compares the two and reads the new screen's texts.
    for (const auto& [key, part] : shown.parts) RetireLater(part);
    shown.parts.clear();
    if (shown.screen) RetireLater(shown.screen);  // said to be removed then
    shown.screen = NewScreenPanel(shown);
    g_signal_emit_by_name(shown.object, "children-changed::add", 0u, shown.screen);
  } else {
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
    for (std::size_t i = 0; i < tree.children.size(); ++i) {
      const int key = tree.children[i].key;
      if (std::find(shown.keys.begin(), shown.keys.end(), key) != shown.keys.end()) continue;
      g_signal_emit_by_name(shown.object, "children-changed::add", static_cast<guint>(i),
                            Part(shown, tree.children[i]));
    }
  }
  shown.keys.clear();
  for (const AccessNode& node : tree.children) shown.keys.push_back(node.key);
}

void Bridge::Changed(Shown& shown, const AccessEvent& event) {
  AtkObject* object = PartIfKnown(shown, event.key);
  const AccessNode* node = shown.window->Accessible().Find(event.key);
  if (!object || !node) return;
  AccessNode& last = LinkOf(object)->last;
  switch (event.change) {
    case AccessChange::kName:
      g_object_notify(G_OBJECT(object), "accessible-name");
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
      if (event.key == 0 && last.focused != node->focused) {
        atk_object_notify_state_change(object, ATK_STATE_ACTIVE, node->focused);
        g_signal_emit_by_name(object, node->focused ? "activate" : "deactivate");
      }
      break;
    }
    default:
      break;
  }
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
  if (object == focused_) return;
  if (focused_) {
    LinkOf(focused_)->last.focused = false;
    atk_object_notify_state_change(focused_, ATK_STATE_FOCUSED, FALSE);
    g_object_unref(focused_);
    focused_ = nullptr;
  }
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
      if (shown) Changed(*shown, event);
      return;
  }
}

}  // namespace

std::unique_ptr<AtkBridge> AtkBridge::Start() {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::strcmp(off, "0") != 0) return nullptr;
  if (gBridge) return nullptr;  // one per process
  auto bridge = std::make_unique<Bridge>();
  if (!bridge->Connect()) return nullptr;
  return bridge;
}

}  // namespace plat::detail
