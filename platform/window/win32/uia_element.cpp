/*
 * Serves one part of the accessible model to UI Automation; the part is named by its key, and key
 * 0 is the window. Each element holds only an AccessLink and a key, so every call takes a fresh
 * snapshot through Read and looks the key up again. A part that has vanished answers with
 * kElementNotAvailable rather than stale data. Navigation and hit tests hand out new UiaElement
 * objects for other keys through GiveElement. The same object also serves as its own Invoke and
 * RangeValue pattern provider, which GetPatternProvider hands out instead of QueryInterface.
 */
#include "platform/window/win32/uia_element.h"

#include <string>

#include "platform/core/wide_text.h"

namespace plat::detail {
namespace {

// Fills a VARIANT the caller has already initialised; used for the boolean UIA properties.
void SetBool(VARIANT* out, bool value) {
  out->vt = VT_BOOL;
  out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetInt(VARIANT* out, int value) {
  out->vt = VT_I4;
  out->lVal = value;
}

// If the BSTR cannot be allocated, vt stays VT_EMPTY, so the property reads as unset instead of a
// text with a null pointer.
void SetText(VARIANT* out, const std::string& utf8) {
  const std::wstring wide = DecodeUtf8(utf8);
  out->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (out->bstrVal) out->vt = VT_BSTR;
}

// A live link that still gave no snapshot means the window thread did not answer within the limit,
// which is a passing failure. A cut link means the window is gone for good.
HRESULT Unreachable(const AccessLink& link) {
  return link.alive() ? E_FAIL : uia::kElementNotAvailable;
}

}  // namespace

// Frame, dialog, alert and kNone all share the window control type; kIsDialog in GetPropertyValue
// is what tells a dialog or alert apart.
CONTROLTYPEID UiaControlType(AccessRole role) {
  switch (role) {
    case AccessRole::kPushButton:
      return uia::kButton;
    case AccessRole::kHeading:
    case AccessRole::kLabel:
    case AccessRole::kStatusBar:
      return uia::kText;
    case AccessRole::kProgressBar:
      return uia::kProgressBar;
    case AccessRole::kFrame:
    case AccessRole::kDialog:
    case AccessRole::kAlert:
    case AccessRole::kNone:
      break;
  }
  return uia::kWindow;
}

UiaElement::UiaElement(std::shared_ptr<AccessLink> link, int key)
    : link_(std::move(link)), key_(key) {}

HRESULT UiaElement::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The fragment-root interface is offered only by the window's element (key 0), so a part cannot
  // be mistaken for a root. The Invoke and RangeValue interfaces are reached only through
  // GetPatternProvider.
  if (riid == IID_IUnknown || riid == IID_IRawElementProviderSimple) {
    *out = static_cast<IRawElementProviderSimple*>(this);
  } else if (riid == IID_IRawElementProviderFragment) {
    *out = static_cast<IRawElementProviderFragment*>(this);
  } else if (riid == IID_IRawElementProviderFragmentRoot && key_ == 0) {
    *out = static_cast<IRawElementProviderFragmentRoot*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG UiaElement::AddRef() {
  return ++references_;
}

// The object starts with one reference, so the first Release by whoever received it from new
// deletes it.
ULONG UiaElement::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// The snapshot is moved into the caller's tree, so `node` points into that tree and is valid only
// while the caller's local copy lives.
HRESULT UiaElement::Read(AccessTree& tree, const AccessNode*& node) const {
  node = nullptr;
  std::optional<AccessTree> snapshot = link_->Snapshot();
  if (!snapshot) return Unreachable(*link_);
  tree = std::move(*snapshot);
  node = tree.Find(key_);
  return node ? S_OK : uia::kElementNotAvailable;
}

HRESULT UiaElement::GiveElement(int key, IRawElementProviderFragment** out) const {
  *out = new UiaElement(link_, key);  // handed over with its one reference
  return S_OK;
}

HRESULT UiaElement::get_ProviderOptions(ProviderOptions* options) {
  if (!options) return E_POINTER;
  // Not ProviderOptions_UseComThreading: calls come on the reader's threads
  // and reach the window thread through the layer's time-limited send.
  *options = ProviderOptions_ServerSideProvider;
  return S_OK;
}

// UI Automation reads an S_OK result with a null pointer as "pattern not supported", so only a
// failed snapshot returns an error here.
HRESULT UiaElement::GetPatternProvider(PATTERNID pattern, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(tree, node);
  if (read != S_OK) return read;
  if (pattern == uia::kInvokePattern && node->clickable) {
    *out = static_cast<IInvokeProvider*>(this);
  } else if (pattern == uia::kRangeValuePattern && node->value) {
    *out = static_cast<IRangeValueProvider*>(this);
  } else {
    return S_OK;  // null: not supported
  }
  AddRef();
  return S_OK;
}

// An untouched VT_EMPTY result lets UI Automation fall back to its own value or the host's. For
// the window (key 0) this is how its name and id come from the HWND.
HRESULT UiaElement::GetPropertyValue(PROPERTYID property, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(tree, node);
  if (read != S_OK) return read;
  switch (property) {
    case uia::kName:
      if (!node->name.empty()) SetText(out, node->name);
      break;
    case uia::kControlType:
      SetInt(out, UiaControlType(node->role));
      break;
    case uia::kHelpText:
    case uia::kFullDescription:
      if (!node->description.empty()) SetText(out, node->description);
      break;
    // The id is the key in decimal, so key 12 gives "12". It stays the same across snapshots,
    // unlike a position in reading order.
    case uia::kAutomationId:
      if (key_ != 0) SetText(out, std::to_string(key_));
      break;
    case uia::kHasKeyboardFocus:
      SetBool(out, node->focused);
      break;
    case uia::kIsKeyboardFocusable:
      SetBool(out, node->focusable);
      break;
    case uia::kIsEnabled:
      SetBool(out, node->enabled);
      break;
    case uia::kIsOffscreen:
      SetBool(out, !node->visible);
      break;
    case uia::kIsInvokePatternAvailable:
      SetBool(out, node->clickable);
      break;
    case uia::kIsRangeValuePatternAvailable:
      SetBool(out, node->value.has_value());
      break;
    case uia::kRangeValueValue:
      if (node->value) {
        out->vt = VT_R8;
        out->dblVal = node->value->current;
      }
      break;
    case uia::kLiveSetting:
      SetInt(out, node->live == AccessLive::kPolite ? uia::kLivePolite : uia::kLiveOff);
      break;
    case uia::kHeadingLevel:
      SetInt(out,
             node->role == AccessRole::kHeading ? uia::kHeadingLevel1 : uia::kHeadingLevelNone);
      break;
    case uia::kIsDialog:
      SetBool(out, node->role == AccessRole::kDialog || node->role == AccessRole::kAlert);
      break;
    default:
      break;  // empty: UI Automation's default or the host's
  }
  return S_OK;
}

HRESULT UiaElement::get_HostRawElementProvider(IRawElementProviderSimple** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only the window's element has a host, the HWND provider; a part answers S_OK with null.
  if (key_ != 0) return S_OK;
  if (!link_->alive()) return uia::kElementNotAvailable;
  return UiaHostProviderFromHwnd(link_->hwnd(), out);
}

HRESULT UiaElement::Navigate(NavigateDirection direction, IRawElementProviderFragment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(tree, node);
  if (read != S_OK) return read;
  const int count = static_cast<int>(tree.children.size());
  // At the root, only FirstChild and LastChild lead anywhere; every other direction gets null, so
  // UI Automation asks the host instead.
  if (key_ == 0) {
    // The window's parent and siblings are the host's.
    if (count == 0) return S_OK;
    if (direction == NavigateDirection_FirstChild) return GiveElement(tree.children[0].key, out);
    if (direction == NavigateDirection_LastChild)
      return GiveElement(tree.children[static_cast<std::size_t>(count - 1)].key, out);
    return S_OK;
  }
  // Siblings follow reading order. With 3 parts and this part at index 2, NextSibling gives target
  // 3, which is at least count, so the answer is null. PreviousSibling from index 0 gives -1, also
  // null.
  const int index = ChildIndex(tree, key_);
  int target = -1;
  if (direction == NavigateDirection_Parent) return GiveElement(0, out);
  if (direction == NavigateDirection_NextSibling) target = index + 1;
  if (direction == NavigateDirection_PreviousSibling) target = index - 1;
  if (target < 0 || target >= count) return S_OK;
  return GiveElement(tree.children[static_cast<std::size_t>(target)].key, out);
}

HRESULT UiaElement::GetRuntimeId(SAFEARRAY** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A null id tells UI Automation to take the window's runtime id from its host provider.
  if (key_ == 0) return S_OK;  // the host's
  // The id is {kAppendRuntimeId, key}, so key 7 gives {3, 7}. It stays stable for as long as the
  // key does.
  SAFEARRAY* id = SafeArrayCreateVector(VT_I4, 0, 2);
  if (!id) return E_OUTOFMEMORY;
  LONG index = 0;
  LONG value = uia::kAppendRuntimeId;
  SafeArrayPutElement(id, &index, &value);
  index = 1;
  value = key_;
  SafeArrayPutElement(id, &index, &value);
  *out = id;
  return S_OK;
}

HRESULT UiaElement::get_BoundingRectangle(UiaRect* out) {
  if (!out) return E_POINTER;
  *out = {};
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(tree, node);
  if (read != S_OK) return read;
  *out = {static_cast<double>(node->bounds.left), static_cast<double>(node->bounds.top),
          static_cast<double>(node->bounds.Width()), static_cast<double>(node->bounds.Height())};
  return S_OK;
}

HRESULT UiaElement::GetEmbeddedFragmentRoots(SAFEARRAY** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

HRESULT UiaElement::SetFocus() {
  return S_OK;  // focus follows the keyboard; a reader's move is not a click
}

HRESULT UiaElement::get_FragmentRoot(IRawElementProviderFragmentRoot** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!link_->alive()) return uia::kElementNotAvailable;
  *out = new UiaElement(link_, 0);  // handed over with its one reference
  return S_OK;
}

HRESULT UiaElement::ElementProviderFromPoint(double x, double y,
                                             IRawElementProviderFragment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Reads the snapshot directly instead of through Read, because the root needs only the list of
  // parts, not a node for its own key.
  std::optional<AccessTree> tree = link_->Snapshot();
  if (!tree) return Unreachable(*link_);
  const Point at{static_cast<int>(x), static_cast<int>(y)};
  // Walks from the last part to the first, so when bounds overlap, the part later in reading order
  // wins. The coordinates are truncated to whole pixels before the test.
  for (std::size_t i = tree->children.size(); i-- > 0;) {
    if (tree->children[i].bounds.Contains(at)) return GiveElement(tree->children[i].key, out);
  }
  return S_OK;  // the window itself
}

HRESULT UiaElement::GetFocus(IRawElementProviderFragment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::optional<AccessTree> tree = link_->Snapshot();
  if (!tree) return Unreachable(*link_);
  const AccessNode* focused = tree->Focused();
  // No focused part, or focus on the window itself, answers null, which stands for the root.
  if (!focused || focused->key == 0) return S_OK;
  return GiveElement(focused->key, out);
}

HRESULT UiaElement::Invoke() {
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(tree, node);
  if (read != S_OK) return read;
  // A hidden or disabled part refuses the click before anything is queued.
  if (!node->enabled || !node->visible) return uia::kElementNotEnabled;
  // Queued: the click runs on the window thread after this call returns.
  return link_->QueueAction(key_) ? S_OK : uia::kElementNotAvailable;
}

// `field` picks which member of AccessValue to read, for example &AccessValue::maximum in
// get_Maximum. A part without a value still succeeds, with 0.
HRESULT UiaElement::ReadValue(double AccessValue::*field, double* out) const {
  if (!out) return E_POINTER;
  *out = 0.0;
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(tree, node);
  if (read != S_OK) return read;
  if (node->value) *out = (*node->value).*field;
  return S_OK;
}

// The range is read only, matching get_IsReadOnly, so every write is refused.
HRESULT UiaElement::SetValue(double) {
  return uia::kElementNotEnabled;  // read only
}

HRESULT UiaElement::get_Value(double* out) {
  return ReadValue(&AccessValue::current, out);
}

HRESULT UiaElement::get_IsReadOnly(BOOL* out) {
  if (!out) return E_POINTER;
  *out = TRUE;
  return S_OK;
}

HRESULT UiaElement::get_Maximum(double* out) {
  return ReadValue(&AccessValue::maximum, out);
}

HRESULT UiaElement::get_Minimum(double* out) {
  return ReadValue(&AccessValue::minimum, out);
}

// Both step sizes are reported as 0, since the value cannot be changed through this provider.
HRESULT UiaElement::get_LargeChange(double* out) {
  if (!out) return E_POINTER;
  *out = 0.0;
  return S_OK;
}

HRESULT UiaElement::get_SmallChange(double* out) {
  if (!out) return E_POINTER;
  *out = 0.0;
  return S_OK;
}

}  // namespace plat::detail
