// The GObject types of the bridge's ATK objects. Every getter reads the
// window's accessible model on the window thread; a part whose window or
// screen went answers as defunct.
#include "platform/window/x11/atk_node.h"

#include <algorithm>
#include <cstring>

#include "platform/window/access/access_events.h"
#include "platform/window/window.h"

namespace plat::detail {
namespace {

// The instance layout of every type registered below; the AtkObject comes first so that any of
// these objects can be cast to this struct, and the link is a heap copy owned by the object.
struct SwaymoNode {
  AtkObject parent;
  NodeLink* link;
};

struct SwaymoNodeClass {
  AtkObjectClass parent;
};

// Set once by InitClass so Finalize can chain to AtkObject's own finalize.
gpointer gParentClass = nullptr;

// Valid only for objects made by NewNode, which sets the link right after creation; the pointer is
// dangling after Finalize.
NodeLink& Link(gpointer object) {
  return *reinterpret_cast<SwaymoNode*>(object)->link;
}

// Null when the link has been cut from the tree or when the tree no longer has the node, which the
// getters treat as defunct.
const AccessNode* NodeOf(gpointer object) {
  NodeLink& link = Link(object);
  return link.tree ? link.tree->Node(link) : nullptr;
}

// --- AtkObject -------------------------------------------------------------

const gchar* GetName(AtkObject* object) {
  // Each result is copied into the link because ATK keeps the returned pointer; when the node is
  // gone, link.name is left as it was, so the reader still gets the last name it heard.
  NodeLink& link = Link(object);
  if (link.kind == NodeKind::kApplication) return link.name.c_str();  // set once
  if (link.kind == NodeKind::kScreen && link.tree) {
    link.name = link.tree->ScreenName(link);
  } else if (const AccessNode* node = NodeOf(object)) {
    link.name = node->name;
  }
  return link.name.c_str();
}

const gchar* GetDescription(AtkObject* object) {
  NodeLink& link = Link(object);
  // A screen has no description of its own, since its node is the window's; gone nodes also answer
  // empty.
  const AccessNode* node = link.kind == NodeKind::kScreen ? nullptr : NodeOf(object);
  link.description = node ? node->description : "";
  return link.description.c_str();
}

AtkRole GetRole(AtkObject* object) {
  NodeLink& link = Link(object);
  switch (link.kind) {
    case NodeKind::kApplication:
      return ATK_ROLE_APPLICATION;
    case NodeKind::kScreen:
      return ATK_ROLE_PANEL;
    default:
      // Taken from the role fixed at creation rather than the live node, so a part that is gone
      // keeps its role.
      return AtkRoleOf(link.last.role);
  }
}

gint GetChildCount(AtkObject* object) {
  NodeLink& link = Link(object);
  // A detached object reports no children.
  return link.tree ? link.tree->ChildCount(link) : 0;
}

AtkObject* RefChild(AtkObject* object, gint index) {
  NodeLink& link = Link(object);
  AtkObject* child = link.tree ? link.tree->Child(link, index) : nullptr;
  // ATK's ref_child hands a reference to the caller, while the tree's Child adds none, so one is
  // taken here.
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

AtkObject* GetParent(AtkObject* object) {
  NodeLink& link = Link(object);
  // A part keeps the screen panel it was made in, also while it is retired.
  if (link.kind == NodeKind::kPart || link.kind == NodeKind::kScreen)
    return object->accessible_parent;
  // The application and windows ask the tree; a detached window has no parent.
  return link.tree ? link.tree->Parent(link) : nullptr;
}

gint GetIndexInParent(AtkObject* object) {
  NodeLink& link = Link(object);
  // -1 when detached.
  return link.tree ? link.tree->IndexInParent(link) : -1;
}

AtkStateSet* RefStateSet(AtkObject* object) {
  // A fresh set that the caller owns; every path below returns it.
  AtkStateSet* states = atk_state_set_new();
  NodeLink& link = Link(object);
  // The application reports no states at all.
  if (link.kind == NodeKind::kApplication) return states;
  const AccessNode* node = NodeOf(object);
  if (!node) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  // Showing needs both the node and its window visible; without a window, the state is never
  // showing.
  const AccessNode* window = link.window ? &link.window->Accessible().window : nullptr;
  const bool showing = node->visible && window && window->visible;
  if (node->enabled) {
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  }
  if (node->visible) atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  if (showing) atk_state_set_add_state(states, ATK_STATE_SHOWING);
  if (link.kind == NodeKind::kScreen) {
    // A screen's node is the window's, so focus comes from the screen's own last state and not
    // from the window's.
    if (link.last.focused) atk_state_set_add_state(states, ATK_STATE_FOCUSED);  // a new screen
    return states;
  }
  if (node->focusable) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
  // Windows report focus as ACTIVE, and alert and dialog windows as MODAL; other parts report
  // FOCUSED.
  if (link.kind == NodeKind::kWindow) {
    if (node->focused) atk_state_set_add_state(states, ATK_STATE_ACTIVE);
    if (node->role == AccessRole::kAlert || node->role == AccessRole::kDialog)
      atk_state_set_add_state(states, ATK_STATE_MODAL);
  } else if (node->focused) {
    atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  }
  return states;
}

// The attribute and both strings are allocated with GLib so that the caller can free the whole
// list with atk_attribute_set_free.
AtkAttributeSet* AddAttribute(AtkAttributeSet* set, const char* name, const char* value) {
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup(name);
  attribute->value = g_strdup(value);
  return g_slist_append(set, attribute);
}

AtkAttributeSet* GetAttributes(AtkObject* object) {
  AtkAttributeSet* set = nullptr;
  // Only parts carry attributes; windows, screens and gone parts return an empty (null) list.
  const AccessNode* node = Link(object).kind == NodeKind::kPart ? NodeOf(object) : nullptr;
  if (!node) return set;
  if (node->live == AccessLive::kPolite) {
    set = AddAttribute(set, "live", "polite");
    set = AddAttribute(set, "container-live", "polite");
    set = AddAttribute(set, "atomic", "true");
  }
  // Headings always report level 1.
  if (node->role == AccessRole::kHeading) set = AddAttribute(set, "level", "1");
  return set;
}

void Finalize(GObject* object) {
  // The link is deleted before chaining up; after this the object must not reach any getter.
  delete reinterpret_cast<SwaymoNode*>(object)->link;
  G_OBJECT_CLASS(gParentClass)->finalize(object);
}

void InitClass(gpointer klass, gpointer) {
  // Stored for Finalize; the same value holds for every subtype, since they share this class init.
  gParentClass = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = GetName;
  atk->get_description = GetDescription;
  atk->get_role = GetRole;
  atk->get_n_children = GetChildCount;
  atk->ref_child = RefChild;
  atk->get_parent = GetParent;
  atk->get_index_in_parent = GetIndexInParent;
  atk->ref_state_set = RefStateSet;
  atk->get_attributes = GetAttributes;
}

// --- AtkComponent ----------------------------------------------------------

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coords) {
  NodeLink& link = Link(component);
  const AccessNode* node = NodeOf(component);
  // A gone node reports an empty rectangle at the origin.
  Rect r = node ? node->bounds : Rect{};  // screen pixels; the screen panel covers its window
  // Any coordinate type other than screen is taken as window-relative: for example, a part at
  // (130, 250) in a window at (100, 200) reports (30, 50). Windows always keep screen coordinates.
  if (coords != ATK_XY_SCREEN && link.kind != NodeKind::kWindow && link.window) {
    const Rect window = link.window->Accessible().window.bounds;
    r = Rect::FromSize(r.left - window.left, r.top - window.top, r.Width(), r.Height());
  }
  if (x) *x = r.left;
  if (y) *y = r.top;
  if (width) *width = r.Width();
  if (height) *height = r.Height();
}

AtkLayer GetLayer(AtkComponent* component) {
  return Link(component).kind == NodeKind::kWindow ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void InitComponent(gpointer iface, gpointer) {
  auto* component = static_cast<AtkComponentIface*>(iface);
  component->get_extents = GetExtents;
  component->get_layer = GetLayer;
}

// --- AtkAction -------------------------------------------------------------

gboolean DoAction(AtkAction* action, gint index) {
  NodeLink& link = Link(action);
  // Only action 0 exists; an object whose window has gone refuses it.
  if (index != 0 || !link.window) return FALSE;
  // Queued: the click runs on the window thread after this call returns.
  return QueueAccessAction(link.window->ref(), link.key) ? TRUE : FALSE;
}

gint GetActionCount(AtkAction* action) {
  const AccessNode* node = NodeOf(action);
  // One action only while the node exists and is clickable; a gone part offers none.
  return node && node->clickable ? 1 : 0;
}

const gchar* GetActionName(AtkAction*, gint index) {
  return index == 0 ? "click" : nullptr;
}

void InitAction(gpointer iface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(iface);
  action->do_action = DoAction;
  action->get_n_actions = GetActionCount;
  action->get_name = GetActionName;
}

// --- AtkText (the lines of a screen) ---------------------------------------

std::string TextOf(gpointer object) {
  // The node's name is its whole text; a gone node reads as empty.
  const AccessNode* node = NodeOf(object);
  return node ? node->name : std::string();
}

// The characters [start, end) of text; end -1 is the end.
gchar* Slice(const std::string& text, gint start, gint end) {
  // Counts characters, not bytes; start is clamped into [0, end]. For example, with "héllo" (5
  // characters), start 2 and end -1 give "llo".
  const glong count = g_utf8_strlen(text.c_str(), -1);
  if (end < 0 || end > count) end = static_cast<gint>(count);
  start = std::clamp<gint>(start, 0, end);
  return g_utf8_substring(text.c_str(), start, end);
}

gchar* GetText(AtkText* text, gint start, gint end) {
  return Slice(TextOf(text), start, end);
}

gint GetCharacterCount(AtkText* text) {
  return static_cast<gint>(g_utf8_strlen(TextOf(text).c_str(), -1));
}

gunichar GetCharacterAt(AtkText* text, gint offset) {
  const std::string s = TextOf(text);
  // An out-of-range offset yields 0 instead of reading past the text.
  if (offset < 0 || offset >= g_utf8_strlen(s.c_str(), -1)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), offset));
}

gint GetCaretOffset(AtkText*) {
  // These texts have no caret, so it stays at the start.
  return 0;
}

// A character, a word (between blanks) or, for anything larger, the whole
// line: each line is one sentence or paragraph of the screen.
gchar* GetStringAt(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                   gint* end) {
  const std::string s = TextOf(text);
  const auto count = static_cast<gint>(g_utf8_strlen(s.c_str(), -1));
  gint from = 0;
  gint to = count;
  // An offset outside the text is moved to its nearest end.
  offset = std::clamp<gint>(offset, 0, count);
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    from = offset;
    // At the end of the text, the character is empty.
    to = std::min(count, offset + 1);
  } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
    auto blankAt = [&](gint i) {
      return g_unichar_isspace(g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), i)));
    };
    // A word runs back to just after the previous blank and forward through its trailing blanks.
    // In "Save all files", offset 6 gives from 5 and to 9, that is "all ".
    from = offset;
    while (from > 0 && !blankAt(from - 1)) --from;
    to = offset;
    while (to < count && !blankAt(to)) ++to;
    while (to < count && blankAt(to)) ++to;
  }
  if (start) *start = from;
  if (end) *end = to;
  return Slice(s, from, to);
}

gchar* GetTextAt(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  // Sentence, paragraph and line boundaries all map to the whole line, which is the whole text.
  const AtkTextGranularity granularity =
      boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
      : boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END
          ? ATK_TEXT_GRANULARITY_WORD
          : ATK_TEXT_GRANULARITY_LINE;
  return GetStringAt(text, offset, granularity, start, end);
}

void InitText(gpointer iface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(iface);
  text->get_text = GetText;
  text->get_character_count = GetCharacterCount;
  text->get_character_at_offset = GetCharacterAt;
  text->get_caret_offset = GetCaretOffset;
  text->get_string_at_offset = GetStringAt;
  text->get_text_at_offset = GetTextAt;
}

// --- AtkValue (the progress bar) -------------------------------------------

AccessValue ValueOf(gpointer object) {
  const AccessNode* node = NodeOf(object);
  // A node without a value, or a gone node, reads as a default AccessValue.
  return node && node->value ? *node->value : AccessValue{};
}

void SetDouble(GValue* value, double number) {
  // The out GValue must arrive uninitialised, as g_value_init requires.
  g_value_init(value, G_TYPE_DOUBLE);
  g_value_set_double(value, number);
}

void GetCurrent(AtkValue* value, GValue* out) {
  SetDouble(out, ValueOf(value).current);
}
void GetMaximum(AtkValue* value, GValue* out) {
  SetDouble(out, ValueOf(value).maximum);
}
void GetMinimum(AtkValue* value, GValue* out) {
  SetDouble(out, ValueOf(value).minimum);
}

void GetValueAndText(AtkValue* value, gdouble* current, gchar** text) {
  if (current) *current = ValueOf(value).current;
  // No text form of the value is offered.
  if (text) *text = nullptr;
}

AtkRange* GetRange(AtkValue* value) {
  const AccessValue v = ValueOf(value);
  // The caller owns the range; it carries no description.
  return atk_range_new(v.minimum, v.maximum, nullptr);
}

void InitValue(gpointer iface, gpointer) {
  auto* value = static_cast<AtkValueIface*>(iface);
  value->get_current_value = GetCurrent;
  value->get_maximum_value = GetMaximum;
  value->get_minimum_value = GetMinimum;
  value->get_value_and_text = GetValueAndText;
  value->get_range = GetRange;
}

// AtkWindow has nothing to override; the interface is added only so that its signals exist on the
// window type.
void InitWindow(gpointer, gpointer) {}

// --- The types -------------------------------------------------------------

GType BaseType() {
  // Registered on the first call only; every subtype derives from it and so inherits AtkComponent.
  static const GType type = [] {
    const GTypeInfo info{sizeof(SwaymoNodeClass), nullptr, nullptr, InitClass, nullptr, nullptr,
                         sizeof(SwaymoNode),      0,       nullptr, nullptr};
    const GType base =
        g_type_register_static(ATK_TYPE_OBJECT, "SwaymoAccessible", &info, GTypeFlags{});
    const GInterfaceInfo component{InitComponent, nullptr, nullptr};
    g_type_add_interface_static(base, ATK_TYPE_COMPONENT, &component);
    return base;
  }();
  return type;
}

// Called only from TypeFor's function-local statics, so each name is registered once.
GType Subtype(const char* name, GType iface, GInterfaceInitFunc init) {
  const GTypeInfo info{sizeof(SwaymoNodeClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                       sizeof(SwaymoNode),      0,       nullptr, nullptr};
  const GType type = g_type_register_static(BaseType(), name, &info, GTypeFlags{});
  const GInterfaceInfo implementation{init, nullptr, nullptr};
  g_type_add_interface_static(type, iface, &implementation);
  return type;
}

// All four subtypes are registered on the first call, whatever is asked. Window kind wins over
// role; the application and screens use the base type; parts go by role.
GType TypeFor(AccessRole role, NodeKind kind) {
  static const GType window = Subtype("SwaymoAccessibleWindow", ATK_TYPE_WINDOW, InitWindow);
  static const GType button = Subtype("SwaymoAccessibleButton", ATK_TYPE_ACTION, InitAction);
  static const GType text = Subtype("SwaymoAccessibleText", ATK_TYPE_TEXT, InitText);
  static const GType value = Subtype("SwaymoAccessibleValue", ATK_TYPE_VALUE, InitValue);
  if (kind == NodeKind::kWindow) return window;
  if (kind != NodeKind::kPart) return BaseType();
  switch (role) {
    case AccessRole::kPushButton:
      return button;
    case AccessRole::kHeading:
    case AccessRole::kLabel:
    case AccessRole::kStatusBar:
      return text;
    case AccessRole::kProgressBar:
      return value;
    default:
      return BaseType();
  }
}

}  // namespace

// kNone and any role not listed map to ATK_ROLE_UNKNOWN.
AtkRole AtkRoleOf(AccessRole role) {
  switch (role) {
    case AccessRole::kFrame:
      return ATK_ROLE_FRAME;
    case AccessRole::kDialog:
      return ATK_ROLE_DIALOG;
    case AccessRole::kAlert:
      return ATK_ROLE_ALERT;
    case AccessRole::kPushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case AccessRole::kHeading:
      return ATK_ROLE_HEADING;
    case AccessRole::kLabel:
      return ATK_ROLE_LABEL;
    case AccessRole::kStatusBar:
      return ATK_ROLE_STATUSBAR;
    case AccessRole::kProgressBar:
      return ATK_ROLE_PROGRESS_BAR;
    case AccessRole::kNone:
      break;
  }
  return ATK_ROLE_UNKNOWN;
}

void RegisterNodeTypes() {
  for (const AccessRole role : {AccessRole::kFrame, AccessRole::kPushButton, AccessRole::kLabel,
                                AccessRole::kProgressBar}) {
    // Taking and dropping a class reference forces class and interface initialisation. kFrame
    // stands for the base type, and kLabel stands for the text type that headings and status bars
    // share.
    g_type_class_unref(g_type_class_ref(TypeFor(role, NodeKind::kPart)));
  }
  g_type_class_unref(g_type_class_ref(TypeFor(AccessRole::kFrame, NodeKind::kWindow)));
}

AtkObject* NewNode(AccessRole role, const NodeLink& link) {
  // AtkObject is not floating, so the reference from g_object_new is the caller's.
  auto* object = static_cast<SwaymoNode*>(g_object_new(TypeFor(role, link.kind), nullptr));
  object->link = new NodeLink(link);  // owned by the object (Finalize)
  // The link is complete before atk_object_initialize and before any getter can run, because every
  // getter dereferences it unchecked.
  object->link->last.role = role;
  atk_object_initialize(ATK_OBJECT(object), nullptr);
  return ATK_OBJECT(object);
}

NodeLink* LinkOf(AtkObject* object) {
  // The object keeps ownership; the pointer lives until the object is finalized.
  return reinterpret_cast<SwaymoNode*>(object)->link;
}

}  // namespace plat::detail
