#pragma once
// The process's AtkUtil, for atk-bridge: the root object, the toolkit's
// name, the global event listeners (emission hooks on ATK's signals: without
// them no event leaves the process) and the key snoopers (without them a
// screen reader hears no keys). Internal; window thread.
#include <atk/atk.h>

#include <map>
#include <utility>

namespace plat::detail {

class AtkUtilHooks {
 public:
  // Overrides AtkUtil's class functions to answer from this object.
  explicit AtkUtilHooks(AtkObject* root);
  ~AtkUtilHooks();
  AtkUtilHooks(const AtkUtilHooks&) = delete;
  AtkUtilHooks& operator=(const AtkUtilHooks&) = delete;

  // Offers a key to the snoopers; true when one took it.
  bool OfferKey(AtkKeyEventStruct& event);

  AtkObject* root() const { return root_; }
  guint AddListener(GSignalEmissionHook listener, const gchar* eventType);
  void RemoveListener(guint id);
  guint AddKeyListener(AtkKeySnoopFunc listener, gpointer data);
  void RemoveKeyListener(guint id);

 private:
  struct Hook {
    guint signal;
    gulong id;
  };
  AtkObject* const root_;
  std::map<guint, Hook> hooks_;
  std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> keyListeners_;
  guint nextId_ = 1;
};

}  // namespace plat::detail
