/*
 * Implements IAccessible for one window on top of its AccessLink. Each query takes a fresh copy of
 * the model with Snapshot, turns the VARIANT child id into a node, and maps the node's fields to
 * MSAA values. Child id 0 (CHILDID_SELF) is the window itself, and the direct children are
 * numbered 1 to n by their position. A snapshot that fails gives E_FAIL if the link is still
 * alive, or RPC_E_DISCONNECTED once it has been cut. Actions are only queued, and the object
 * deletes itself when its reference count reaches zero.
 */
#include "platform/window/win32/msaa_object.h"

#include <cmath>
#include <string>

#include "platform/core/wide_text.h"

namespace plat::detail {
namespace {

constexpr wchar_t kPressAction[] = L"Press";

// Converts UTF-8 to a wide BSTR with an explicit length. The result is null if allocation fails.
BSTR MakeBstr(const std::string& utf8) {
  const std::wstring wide = DecodeUtf8(utf8);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// A text property: S_FALSE with null when the part has none.
HRESULT GiveText(const std::string& utf8, BSTR* out) {
  // An empty string returns S_FALSE and leaves *out as the caller set it, which the callers here
  // set to null.
  if (utf8.empty()) return S_FALSE;
  *out = MakeBstr(utf8);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Also used to return role and state numbers, which MSAA passes as VT_I4.
void SetChild(VARIANT* out, long id) {
  out->vt = VT_I4;
  out->lVal = id;
}

// Only a VT_I4 of CHILDID_SELF counts as the window itself.
bool IsSelf(const VARIANT& child) {
  return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Builds the MSAA state flags from the node's flags. Headings, labels, status bars and progress
// bars are also read-only. For example, an enabled, visible, focused button gives FOCUSABLE |
// FOCUSED.
long StateOf(const AccessNode& node) {
  long state = 0;
  if (node.focusable) state |= STATE_SYSTEM_FOCUSABLE;
  if (node.focused) state |= STATE_SYSTEM_FOCUSED;
  if (!node.enabled) state |= STATE_SYSTEM_UNAVAILABLE;
  if (!node.visible) state |= STATE_SYSTEM_INVISIBLE;
  switch (node.role) {
    case AccessRole::kHeading:
    case AccessRole::kLabel:
    case AccessRole::kStatusBar:
    case AccessRole::kProgressBar:
      state |= STATE_SYSTEM_READONLY;
      break;
    default:
      break;
  }
  return state;
}

}  // namespace

// Frames and dialogs both map to the dialog role. kNone and any role not listed here map to the
// client role.
long MsaaRole(AccessRole role) {
  switch (role) {
    case AccessRole::kFrame:
    case AccessRole::kDialog:
      return ROLE_SYSTEM_DIALOG;
    case AccessRole::kAlert:
      return ROLE_SYSTEM_ALERT;
    case AccessRole::kPushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case AccessRole::kHeading:
    case AccessRole::kLabel:
      return ROLE_SYSTEM_STATICTEXT;
    case AccessRole::kStatusBar:
      return ROLE_SYSTEM_STATUSBAR;
    case AccessRole::kProgressBar:
      return ROLE_SYSTEM_PROGRESSBAR;
    case AccessRole::kNone:
      break;
  }
  return ROLE_SYSTEM_CLIENT;
}

// A key larger than the number of children is used as the id itself; otherwise the id is the
// child's position plus one. With child keys {5, 2, 9}, key 5 gives 5, key 2 gives 2 and key 9
// gives 9. MsaaChild then finds 5 and 9 through Find and 2 through the index.
LONG MsaaChildId(const AccessTree& tree, int key) {
  if (key == 0) return CHILDID_SELF;
  const int index = ChildIndex(tree, key);
  if (index < 0) return 0;
  return key > static_cast<int>(tree.children.size()) ? key : index + 1;
}

// Ids 1 to n are positions among the children, larger ids are keys looked up with Find, and
// negative ids give null.
const AccessNode* MsaaChild(const AccessTree& tree, LONG id) {
  if (id == CHILDID_SELF) return &tree.window;
  if (id >= 1 && static_cast<std::size_t>(id) <= tree.children.size())
    return &tree.children[static_cast<std::size_t>(id - 1)];
  return id > 0 ? tree.Find(static_cast<int>(id)) : nullptr;
}

MsaaObject::MsaaObject(std::shared_ptr<AccessLink> link) : link_(std::move(link)) {}

// One object serves IUnknown, IDispatch and IAccessible. A successful query adds a reference, as
// COM requires.
HRESULT MsaaObject::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
    *out = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG MsaaObject::AddRef() {
  return ++references_;
}

// The count is kept in a local before delete, because the members are gone afterwards.
ULONG MsaaObject::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// No type information is offered, so the IDispatch methods below are not implemented. Clients use
// the IAccessible methods directly.
HRESULT MsaaObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT MsaaObject::GetTypeInfo(UINT, LCID, ITypeInfo**) {
  return E_NOTIMPL;
}

HRESULT MsaaObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

HRESULT MsaaObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// Shared first step of most getters. It rejects ids that are not VT_I4, copies the model into the
// caller's tree and points node into that copy. An unknown id gives E_INVALIDARG.
HRESULT MsaaObject::Read(const VARIANT& child, AccessTree& tree, const AccessNode*& node) const {
  node = nullptr;
  if (child.vt != VT_I4) return E_INVALIDARG;
  std::optional<AccessTree> snapshot = link_->Snapshot();
  if (!snapshot) return link_->alive() ? E_FAIL : RPC_E_DISCONNECTED;
  tree = std::move(*snapshot);
  node = MsaaChild(tree, child.lVal);
  return node ? S_OK : E_INVALIDARG;
}

// The parent is the system's own object for the window frame, not a model node.
HRESULT MsaaObject::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!link_->alive()) return RPC_E_DISCONNECTED;
  // The system's object for the window frame.
  return AccessibleObjectFromWindow(link_->hwnd(), static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                    reinterpret_cast<void**>(parent));
}

HRESULT MsaaObject::get_accChildCount(long* count) {
  if (!count) return E_POINTER;
  *count = 0;
  std::optional<AccessTree> tree = link_->Snapshot();
  if (!tree) return link_->alive() ? E_FAIL : RPC_E_DISCONNECTED;
  *count = static_cast<long>(tree->children.size());
  return S_OK;
}

// Read validates the id first, so an unknown child gets E_INVALIDARG. The window itself returns
// this object with an added reference.
HRESULT MsaaObject::get_accChild(VARIANT child, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(child, tree, node);
  if (read != S_OK) return read;
  if (IsSelf(child)) {
    AddRef();
    *out = static_cast<IDispatch*>(this);
    return S_OK;
  }
  return S_FALSE;  // the parts are simple children of this object
}

HRESULT MsaaObject::get_accName(VARIANT child, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(child, tree, node);
  return read != S_OK ? read : GiveText(node->name, name);
}

HRESULT MsaaObject::get_accValue(VARIANT child, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(child, tree, node);
  if (read != S_OK) return read;
  if (!node->value) return S_FALSE;
  // A progress bar's value as Windows' own progress bars say it.
  const AccessValue& v = *node->value;
  // Any value is given as a rounded percentage of its range. For example, minimum 0, maximum 200
  // and current 50 give "25%". A zero or negative range gives "0%".
  const double span = v.maximum - v.minimum;
  const double percent = span > 0 ? (v.current - v.minimum) * 100.0 / span : 0.0;
  return GiveText(std::to_string(static_cast<int>(std::lround(percent))) + "%", value);
}

HRESULT MsaaObject::get_accDescription(VARIANT child, BSTR* description) {
  if (!description) return E_POINTER;
  *description = nullptr;
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(child, tree, node);
  return read != S_OK ? read : GiveText(node->description, description);
}

HRESULT MsaaObject::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  VariantInit(role);
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(child, tree, node);
  if (read != S_OK) return read;
  SetChild(role, MsaaRole(node->role));
  return S_OK;
}

HRESULT MsaaObject::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(child, tree, node);
  if (read != S_OK) return read;
  SetChild(state, StateOf(*node));
  return S_OK;
}

HRESULT MsaaObject::get_accHelp(VARIANT, BSTR* help) {
  if (!help) return E_POINTER;
  *help = nullptr;
  return S_FALSE;
}

HRESULT MsaaObject::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = 0;
  return S_FALSE;
}

HRESULT MsaaObject::get_accKeyboardShortcut(VARIANT, BSTR* shortcut) {
  if (!shortcut) return E_POINTER;
  *shortcut = nullptr;
  return S_FALSE;
}

// The focused node's key goes through MsaaChildId, so a key of 0 reports CHILDID_SELF. S_FALSE
// means no node has focus.
HRESULT MsaaObject::get_accFocus(VARIANT* focus) {
  if (!focus) return E_POINTER;
  VariantInit(focus);
  std::optional<AccessTree> tree = link_->Snapshot();
  if (!tree) return link_->alive() ? E_FAIL : RPC_E_DISCONNECTED;
  const AccessNode* focused = tree->Focused();
  if (!focused) return S_FALSE;
  SetChild(focus, MsaaChildId(*tree, focused->key));
  return S_OK;
}

HRESULT MsaaObject::get_accSelection(VARIANT* selection) {
  if (!selection) return E_POINTER;
  VariantInit(selection);
  return S_FALSE;
}

// Only clickable nodes have a default action, named "Press".
HRESULT MsaaObject::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (!action) return E_POINTER;
  *action = nullptr;
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(child, tree, node);
  if (read != S_OK) return read;
  if (!node->clickable) return S_FALSE;
  *action = SysAllocString(kPressAction);
  return *action ? S_OK : E_OUTOFMEMORY;
}

// Selection is not supported.
HRESULT MsaaObject::accSelect(long, VARIANT) {
  return DISP_E_MEMBERNOTFOUND;
}

// The node's bounds are returned as they are, in the same coordinates accHitTest compares against.
HRESULT MsaaObject::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(child, tree, node);
  if (read != S_OK) return read;
  *left = node->bounds.left;
  *top = node->bounds.top;
  *width = node->bounds.Width();
  *height = node->bounds.Height();
  return S_OK;
}

// Moves only among the direct children, in position order. From the window itself only the first
// and last child can be reached. From a child, next or down goes forward one, previous or up goes
// back one, and every other direction gives S_FALSE. For example, with 3 children, NEXT from id 2
// gives 3, and NEXT from id 3 gives 4, which is out of range and returns S_FALSE.
HRESULT MsaaObject::accNavigate(long direction, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(start, tree, node);
  if (read != S_OK) return read;
  const long count = static_cast<long>(tree.children.size());
  const long at = IsSelf(start) ? 0 : ChildIndex(tree, node->key) + 1;
  long target = 0;
  if (IsSelf(start)) {
    if (direction == NAVDIR_FIRSTCHILD) target = 1;
    if (direction == NAVDIR_LASTCHILD) target = count;
  } else if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) {
    target = at + 1;
  } else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) {
    target = at - 1;
  }
  if (target < 1 || target > count) return S_FALSE;
  SetChild(end, target);
  return S_OK;
}

// A point outside the window returns S_FALSE with an empty VARIANT. A hit child is reported by
// position plus one, and a point inside the window but over no child reports CHILDID_SELF.
HRESULT MsaaObject::accHitTest(long x, long y, VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  std::optional<AccessTree> tree = link_->Snapshot();
  if (!tree) return link_->alive() ? E_FAIL : RPC_E_DISCONNECTED;
  const Point at{static_cast<int>(x), static_cast<int>(y)};
  if (!tree->window.bounds.Contains(at)) return S_FALSE;
  // The last part drawn over the point is the one on top.
  for (std::size_t i = tree->children.size(); i-- > 0;) {
    if (tree->children[i].bounds.Contains(at)) {
      SetChild(child, static_cast<long>(i) + 1);
      return S_OK;
    }
  }
  SetChild(child, CHILDID_SELF);
  return S_OK;
}

// A node that is not clickable has no action to run. A failed queue means the link has been cut.
HRESULT MsaaObject::accDoDefaultAction(VARIANT child) {
  AccessTree tree;
  const AccessNode* node = nullptr;
  const HRESULT read = Read(child, tree, node);
  if (read != S_OK) return read;
  if (!node->clickable) return DISP_E_MEMBERNOTFOUND;
  // Queued: the click runs on the window thread after this call returns.
  return link_->QueueAction(node->key) ? S_OK : RPC_E_DISCONNECTED;
}

// Names and values cannot be set.
HRESULT MsaaObject::put_accName(VARIANT, BSTR) {
  return E_NOTIMPL;
}

HRESULT MsaaObject::put_accValue(VARIANT, BSTR) {
  return E_NOTIMPL;
}

}  // namespace plat::detail
