/*
 * Routes AtkUtil's class functions to the one live AtkUtilHooks through gHooks, so atk-bridge gets
 * its root, toolkit name, event listeners and key snoopers from that object; with none live, they
 * answer null or zero. Each global listener becomes a GLib emission hook on the ATK signal its
 * event type names, kept under an id of the hooks' own, so it can be removed by that id or when
 * the hooks are destroyed. Key snoopers are only stored; the bridge reaches them through OfferKey.
 */
#include "platform/window/x11/atk_util.h"

namespace plat::detail {
namespace {

// Set by the constructor, and cleared by the destructor only if no later object has taken its
// place.
AtkUtilHooks* gHooks = nullptr;  // the one of the process

AtkObject* UtilRoot() {
  return gHooks ? gHooks->root() : nullptr;
}
const gchar* UtilToolkitName() {
  return "Swaymo";
}
const gchar* UtilToolkitVersion() {
  return "1.0";
}
guint UtilAddListener(GSignalEmissionHook listener, const gchar* eventType) {
  return gHooks ? gHooks->AddListener(listener, eventType) : 0;
}
void UtilRemoveListener(guint id) {
  if (gHooks) gHooks->RemoveListener(id);
}
guint UtilAddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  return gHooks ? gHooks->AddKeyListener(listener, data) : 0;
}
void UtilRemoveKeyListener(guint id) {
  if (gHooks) gHooks->RemoveKeyListener(id);
}

// "Toolkit:Type:signal[:detail]" names a signal of an ATK class or
// interface; the old "window:create" form is refused, so atk-bridge asks for
// AtkWindow's signals instead.
guint LookUpSignal(const gchar* eventType) {
  // Split into at most four parts; "window:create" has two and yields 0, while an event type with
  // toolkit, type name and signal looks up that signal on that type.
  gchar** parts = g_strsplit(eventType, ":", 4);
  guint signal = 0;
  if (g_strv_length(parts) >= 3) {
    const GType type = g_type_from_name(parts[1]);
    if (type != 0) {
      const bool isInterface = G_TYPE_IS_INTERFACE(type);
      // The class or default interface must be referenced for its signals to be registered before
      // the lookup.
      gpointer ref = isInterface ? g_type_default_interface_ref(type) : g_type_class_ref(type);
      signal = g_signal_lookup(parts[2], type);
      if (isInterface) {
        g_type_default_interface_unref(ref);
      } else {
        g_type_class_unref(ref);
      }
    }
  }
  g_strfreev(parts);
  return signal;
}

}  // namespace

AtkUtilHooks::AtkUtilHooks(AtkObject* root) : root_(root) {
  gHooks = this;
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = UtilRoot;
  util->get_toolkit_name = UtilToolkitName;
  util->get_toolkit_version = UtilToolkitVersion;
  util->add_global_event_listener = UtilAddListener;
  util->remove_global_event_listener = UtilRemoveListener;
  util->add_key_event_listener = UtilAddKeyListener;
  util->remove_key_event_listener = UtilRemoveKeyListener;
  // The class stays referenced: the overrides hold for the life of the process.
}

AtkUtilHooks::~AtkUtilHooks() {
  // Every emission hook still installed is removed; key snoopers are simply dropped.
  for (const auto& [id, hook] : hooks_) g_signal_remove_emission_hook(hook.signal, hook.id);
  if (gHooks == this) gHooks = nullptr;
}

guint AtkUtilHooks::AddListener(GSignalEmissionHook listener, const gchar* eventType) {
  const guint signal = LookUpSignal(eventType);
  if (signal == 0) return 0;
  // Each hook gets its own copy of the event type as data, freed with g_free when the hook is
  // removed.
  const gulong id = g_signal_add_emission_hook(signal, 0, listener, g_strdup(eventType), g_free);
  // Ids come from a counter shared with key snoopers, so the two kinds never collide; the first is
  // 1, leaving 0 free to mean failure.
  const guint ours = nextId_++;
  hooks_[ours] = {signal, id};
  return ours;
}

void AtkUtilHooks::RemoveListener(guint id) {
  const auto it = hooks_.find(id);
  if (it == hooks_.end()) return;
  g_signal_remove_emission_hook(it->second.signal, it->second.id);
  hooks_.erase(it);
}

guint AtkUtilHooks::AddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  const guint id = nextId_++;
  keyListeners_[id] = {listener, data};
  return id;
}

void AtkUtilHooks::RemoveKeyListener(guint id) {
  // An unknown id is ignored.
  keyListeners_.erase(id);
}

bool AtkUtilHooks::OfferKey(AtkKeyEventStruct& event) {
  bool taken = false;
  // A copy, since a snooper may remove itself or another; every snooper sees the key, even after
  // one has taken it.
  const auto listeners = keyListeners_;  // one may go meanwhile
  for (const auto& [id, listener] : listeners) {
    if (listener.first(&event, listener.second)) taken = true;
  }
  return taken;
}

}  // namespace plat::detail
