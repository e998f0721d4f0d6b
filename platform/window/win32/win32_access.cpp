/*
 * Bridges a window's accessible model to Windows screen readers. Answer handles WM_GETOBJECT: on
 * first use it makes one shared AccessLink, then creates once each the MSAA object or the root UIA
 * element that WM_GETOBJECT asked for, both built on that link. AccessLink gets snapshots by a
 * time-limited send to the window thread and queues clicks; cutting it makes every provider still
 * out there report the window as gone. Win32AccessEvents listens for model changes and passes each
 * one, with a fresh snapshot, to the window's Tell. Tell sends WinEvents and, when clients are
 * listening, UIA events, and keeps last_ so a new screen can be compared with the previous one.
 */
#include "platform/window/win32/win32_access.h"

#include <algorithm>

#include "platform/core/wide_text.h"
#include "platform/window/win32/msaa_object.h"
#include "platform/window/win32/uia_element.h"
#include "platform/window/win32/win32_backend.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace plat::detail {
namespace {

void Notify(HWND hwnd, DWORD event, LONG child) {
  NotifyWinEvent(event, hwnd, OBJID_CLIENT, child);
}

// A provider for one raise: UI Automation keeps its own reference.
struct ProviderForEvent {
  // Starts with the element's single reference, which the destructor drops once the raise calls
  // return.
  ProviderForEvent(std::shared_ptr<AccessLink> link, int key)
      : element(new UiaElement(std::move(link), key)) {}
  ~ProviderForEvent() { element->Release(); }
  IRawElementProviderSimple* get() const { return element; }
  UiaElement* element;
};

// The value before a change: several changes are told from one snapshot.
VARIANT Unknown() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

VARIANT TextVariant(const std::string& utf8) {
  VARIANT v;
  VariantInit(&v);
  const std::wstring wide = DecodeUtf8(utf8);
  v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (v.bstrVal) v.vt = VT_BSTR;
  return v;
}

VARIANT NumberVariant(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

VARIANT BoolVariant(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// Takes the VARIANTs by value and clears them after the raise, which frees any BSTR that
// TextVariant allocated.
void RaiseChanged(IRawElementProviderSimple* provider, PROPERTYID property, VARIANT before,
                  VARIANT after) {
  UiaRaiseAutomationPropertyChangedEvent(provider, property, before, after);
  VariantClear(&before);
  VariantClear(&after);
}

// Windows 10 1709's announcement, where the system has it.
uia::RaiseNotificationEvent NotificationCall() {
  // Looked up once, on first call, with thread-safe static initialisation. GetModuleHandleW only
  // finds a module that is already loaded, and a null result turns every announcement off.
  static const auto call = [] {
    const HMODULE module = GetModuleHandleW(L"uiautomationcore.dll");
    return module ? reinterpret_cast<uia::RaiseNotificationEvent>(reinterpret_cast<void*>(
                        GetProcAddress(module, "UiaRaiseNotificationEvent")))
                  : nullptr;
  }();
  return call;
}

}  // namespace

// Position of the part in reading order, or -1 when no child has that key.
int ChildIndex(const AccessTree& tree, int key) {
  const auto found = std::find_if(tree.children.begin(), tree.children.end(),
                                  [key](const AccessNode& node) { return node.key == key; });
  return found == tree.children.end() ? -1 : static_cast<int>(found - tree.children.begin());
}

AccessLink::AccessLink(Window& window, WindowRef ref, HWND hwnd)
    : window_(&window), ref_(std::move(ref)), hwnd_(hwnd) {}

std::optional<AccessTree> AccessLink::Snapshot() const {
  if (!alive_) return std::nullopt;
  // Filled on the window thread; a call that comes too late fills a copy
  // nobody reads.
  auto copy = std::make_shared<AccessTree>();
  Window* window = window_;
  const auto answered = ref_.SendCallWithin(kAccessCallLimit, [copy, window] {
    *copy = window->Accessible();  // runs only while the window lives
    return std::intptr_t{1};
  });
  if (!answered) return std::nullopt;
  return std::move(*copy);
}

bool AccessLink::QueueAction(int key) const {
  return alive_ && QueueAccessAction(ref_, key);
}

Win32Access::Win32Access(Window& window, HWND hwnd) : window_(window), hwnd_(hwnd) {}

// The link is cut first so that providers clients still hold stop reaching the window. Passing a
// null provider to UiaReturnRawElementProvider releases what UI Automation holds for this HWND.
// The disconnect calls then drop remote clients' references before this side's own reference is
// released.
Win32Access::~Win32Access() {
  if (link_) link_->Cut();
  if (uia_) {
    UiaReturnRawElementProvider(hwnd_, 0, 0, nullptr);
    UiaDisconnectProvider(uia_);
    uia_->Release();
  }
  if (msaa_) {
    CoDisconnectObject(msaa_, 0);
    msaa_->Release();
  }
}

std::optional<LRESULT> Win32Access::Answer(WPARAM wParam, LPARAM lParam) {
  // The object id is a 32-bit number; negative ids arrive sign-extended or not.
  const auto id = static_cast<LONG>(static_cast<DWORD>(lParam));
  if (id != OBJID_CLIENT && id != uia::kRootObjectId) return std::nullopt;
  if (!link_) {
    // Not before the window is made whole (a reader may ask while it is made).
    WindowRef ref = window_.ref();
    if (!ref) return std::nullopt;
    // One link is shared by the MSAA object, the UIA root and every element either of them hands
    // out, so a single Cut reaches all of them.
    link_ = std::make_shared<AccessLink>(window_, std::move(ref), hwnd_);
  }
  if (id == OBJID_CLIENT) {
    if (!msaa_) msaa_ = new MsaaObject(link_);
    return LresultFromObject(IID_IAccessible, wParam, msaa_);
  }
  if (id == uia::kRootObjectId) {
    if (!uia_) uia_ = new UiaElement(link_, 0);
    // The original wParam and lParam are passed on unchanged, because UI Automation reads the
    // request from them.
    return UiaReturnRawElementProvider(hwnd_, wParam, lParam, uia_);
  }
  return std::nullopt;
}

std::string Win32Access::ScreenText(const AccessTree& tree) {
  // Joins the window's description with the names of heading, label and status-bar parts, one per
  // line. A description "Save?" and a heading "Quit" give "Save?\nQuit".
  std::string text = tree.window.description;  // a message box's message
  for (const AccessNode& node : tree.children) {
    const bool words = node.role == AccessRole::kHeading || node.role == AccessRole::kLabel ||
                       node.role == AccessRole::kStatusBar;
    if (!words || node.name.empty()) continue;
    if (!text.empty()) text += '\n';
    text += node.name;
  }
  return text;
}

void Win32Access::Tell(const AccessEvent& event, const AccessTree& tree) {
  // Destroy only cuts the link; last_ is left alone, and no event goes out because the system
  // reports the window's own end.
  if (event.change == AccessChange::kDestroyed) {
    if (link_) link_->Cut();
    return;
  }
  TellMsaa(event, tree);
  if (uia_ && UiaClientsAreListening()) TellUia(event, tree);
  // Saved after both sets of events are sent, so the next kNewScreen compares against the screen
  // that was just told.
  last_ = tree;
}

void Win32Access::TellMsaa(const AccessEvent& event, const AccessTree& tree) {
  const AccessNode* node = tree.Find(event.key);
  const LONG child = MsaaChildId(tree, event.key);
  // Events for a part without an MSAA child id are dropped, as are events for a key missing from
  // the snapshot.
  if (!node || (event.key != 0 && child == 0)) return;
  switch (event.change) {
    case AccessChange::kNewScreen: {
      // A part that has gone keeps the id it had in last_, since it has no id in the new tree; new
      // parts use ids from the new tree. HIDE comes before REORDER and SHOW after it.
      for (const AccessNode& gone : last_.children) {
        if (!tree.Find(gone.key)) Notify(hwnd_, EVENT_OBJECT_HIDE, MsaaChildId(last_, gone.key));
      }
      Notify(hwnd_, EVENT_OBJECT_REORDER, CHILDID_SELF);
      for (const AccessNode& part : tree.children) {
        if (!last_.Find(part.key)) Notify(hwnd_, EVENT_OBJECT_SHOW, MsaaChildId(tree, part.key));
      }
      // The dialog takes the focus a moment: a reader then reads its text,
      // and the focused control follows (kFocus comes last).
      if (GetForegroundWindow() == hwnd_) Notify(hwnd_, EVENT_OBJECT_FOCUS, CHILDID_SELF);
      break;
    }
    case AccessChange::kShown:
      if (node->role == AccessRole::kAlert) Notify(hwnd_, EVENT_SYSTEM_ALERT, CHILDID_SELF);
      break;
    case AccessChange::kFocus:
      Notify(hwnd_, EVENT_OBJECT_FOCUS, child);
      break;
    case AccessChange::kName:
      Notify(hwnd_, EVENT_OBJECT_NAMECHANGE, child);
      if (node->live == AccessLive::kPolite) Notify(hwnd_, uia::kEventLiveRegionChanged, child);
      break;
    case AccessChange::kDescription:
      Notify(hwnd_, EVENT_OBJECT_DESCRIPTIONCHANGE, child);
      break;
    case AccessChange::kValue:
      Notify(hwnd_, EVENT_OBJECT_VALUECHANGE, child);
      break;
    case AccessChange::kStates:
      Notify(hwnd_, EVENT_OBJECT_STATECHANGE, child);
      break;
    case AccessChange::kHidden:
    case AccessChange::kDestroyed:
      break;  // the system tells of the window itself
  }
}

void Win32Access::TellUia(const AccessEvent& event, const AccessTree& tree) {
  const AccessNode* node = tree.Find(event.key);
  if (!node) return;
  // Made fresh for each event; UI Automation takes its own reference if it needs one, and this one
  // is released when the function returns.
  const ProviderForEvent provider(link_, event.key);
  switch (event.change) {
    case AccessChange::kNewScreen:
    case AccessChange::kShown: {
      // Heard once, whole; then the focused control (kFocus comes last).
      if (event.change == AccessChange::kShown &&
          (node->role == AccessRole::kAlert || node->role == AccessRole::kDialog)) {
        UiaRaiseAutomationEvent(provider.get(), uia::kWindowOpenedEvent);
      }
      const std::string text = ScreenText(tree);
      const uia::RaiseNotificationEvent announce = NotificationCall();
      // Without the notification call, or with no text on the screen, nothing is announced.
      if (announce && !text.empty()) {
        const std::wstring wide = DecodeUtf8(text);
        BSTR words = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        BSTR activity = SysAllocString(L"Swaymo.Screen");
        announce(provider.get(), uia::kNotificationKindOther, uia::kNotificationImportantMostRecent,
                 words, activity);
        SysFreeString(words);
        SysFreeString(activity);
      }
      break;
    }
    case AccessChange::kFocus:
      UiaRaiseAutomationEvent(provider.get(), uia::kFocusChangedEvent);
      break;
    case AccessChange::kName:
      // A polite live part also raises the live-region event after the name change, as TellMsaa
      // does with its WinEvent.
      RaiseChanged(provider.get(), uia::kName, Unknown(), TextVariant(node->name));
      if (node->live == AccessLive::kPolite)
        UiaRaiseAutomationEvent(provider.get(), uia::kLiveRegionChangedEvent);
      break;
    case AccessChange::kDescription:
      RaiseChanged(provider.get(), uia::kHelpText, Unknown(), TextVariant(node->description));
      break;
    case AccessChange::kValue:
      RaiseChanged(provider.get(), uia::kRangeValueValue, Unknown(),
                   NumberVariant(node->value ? node->value->current : 0.0));
      break;
    case AccessChange::kStates:
      RaiseChanged(provider.get(), uia::kIsEnabled, Unknown(), BoolVariant(node->enabled));
      break;
    case AccessChange::kHidden:
    case AccessChange::kDestroyed:
      break;
  }
}

Win32AccessEvents::Win32AccessEvents() {
  AddAccessListener(this);
}

Win32AccessEvents::~Win32AccessEvents() {
  RemoveAccessListener(this);
}

// Only windows backed by Win32Window that have an access object are served.
void Win32AccessEvents::OnAccessEvent(const Window& window, const AccessEvent& event) {
  auto* native = dynamic_cast<Win32Window*>(WindowAccess::Native(window));
  if (!native || !native->access()) return;
  if (event.change == AccessChange::kDestroyed) {
    // The empty tree is never read, because Tell returns before using it for kDestroyed, so the
    // model is not read again for a window that is going away.
    native->access()->Tell(event, {});
    return;
  }
  // The model was just read again: this is the snapshot the change is in.
  native->access()->Tell(event, const_cast<Window&>(window).Accessible());
}

}  // namespace plat::detail
