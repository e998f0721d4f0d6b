// A screen reader's view of the wizard, from a process of its own: reads the
// window's tree through MSAA and through UI Automation's flat API, presses a
// control the way a reader does, and listens to the window's MSAA events.
// One JSON object a line on standard output, for tests/e2e/wine_wizard.py.
//
//   access_client msaa [box]       the tree of the wizard (or its message box)
//   access_client press NAME       accDoDefaultAction on the child named NAME
//   access_client events SECONDS   the window's events until the time is up
//   access_client uia              the UI Automation tree
//
// Exit status 0 on success, 1 when the window or its tree cannot be read.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <oleacc.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/win32/uia_api.h"

namespace {

constexpr wchar_t kWindowClass[] = L"SwaymoSetupWindow";

// Converts UTF-16 to UTF-8 in two calls: the first asks for the size, the second fills the buffer.
// With length -1 the input runs to its terminator, and the count includes that terminator's byte,
// which is popped off afterwards. With an explicit length, as the BSTR callers pass, nothing extra
// is counted. Null text or a failed size query gives an empty string.
std::string Utf8(const wchar_t* text, int length = -1) {
  if (!text) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  if (length < 0 && !out.empty()) out.pop_back();  // the terminator
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// One JSON object, written as it is built.
class Line {
 public:
  Line& Text(const char* key, const std::string& value) { return Raw(key, Quoted(value)); }
  Line& Number(const char* key, long long value) { return Raw(key, std::to_string(value)); }
  Line& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  // The json argument must already be valid JSON text. The first key opens the brace and each
  // later key is preceded by a comma, so keys appear in call order.
  Line& Raw(const char* key, const std::string& json) {
    body_ += (body_.empty() ? "{" : ", ") + Quoted(key) + ": " + json;
    return *this;
  }
  // The object is written when the Line is destroyed. A temporary such as Line().Text(...) prints
  // at the end of its statement, and a named Line prints when its function returns. A Line with no
  // keys prints {}. Flushing after each line lets the reading script see it at once.
  ~Line() {
    const std::string line = (body_.empty() ? "{" : body_) + "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }

 private:
  std::string body_;
};

// Takes ownership of the BSTR and frees it. The length comes from SysStringLen, so no terminator
// is counted or popped. Null converts to an empty string.
std::string TakeBstr(BSTR text) {
  std::string out = Utf8(text, text ? static_cast<int>(SysStringLen(text)) : 0);
  SysFreeString(text);
  return out;
}

struct WindowSearch {
  // True looks for an owned window (the message box), false for an unowned one (the wizard
  // itself).
  bool owned;
  HWND found = nullptr;
};

// EnumWindows callback. Returning TRUE moves on to the next window; returning FALSE stops at the
// first visible window of the class whose owned-ness matches search->owned.
BOOL CALLBACK FindWizardWindow(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (std::wstring(name) != kWindowClass || !IsWindowVisible(hwnd)) return TRUE;
  if ((GetWindow(hwnd, GW_OWNER) != nullptr) != search->owned) return TRUE;
  search->found = hwnd;
  return FALSE;
}

// Gives null when no matching window exists.
HWND WizardWindow(bool owned) {
  WindowSearch search{owned};
  EnumWindows(FindWizardWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// MSAA

const char* RoleName(long role) {
  // Roles outside this list print as "other"; roleId still carries the number.
  switch (role) {
    case ROLE_SYSTEM_CLIENT:
      return "client";
    case ROLE_SYSTEM_WINDOW:
      return "window";
    case ROLE_SYSTEM_DIALOG:
      return "dialog";
    case ROLE_SYSTEM_PUSHBUTTON:
      return "button";
    case ROLE_SYSTEM_STATICTEXT:
      return "text";
    case ROLE_SYSTEM_PROGRESSBAR:
      return "progressbar";
    case ROLE_SYSTEM_STATUSBAR:
      return "statusbar";
    case ROLE_SYSTEM_GRAPHIC:
      return "graphic";
    case ROLE_SYSTEM_ALERT:
      return "alert";
    case ROLE_SYSTEM_GROUPING:
      return "grouping";
    default:
      return "other";
  }
}

// Builds a JSON array of the named bits, in the table's order, dropping any other bits. For
// example, focused plus focusable gives ["focused", "focusable"]. A size above 1 means something
// already follows the bracket.
std::string StateList(long state) {
  static const struct {
    long bit;
    const char* name;
  } kStates[] = {{STATE_SYSTEM_UNAVAILABLE, "unavailable"}, {STATE_SYSTEM_FOCUSED, "focused"},
                 {STATE_SYSTEM_PRESSED, "pressed"},         {STATE_SYSTEM_READONLY, "readonly"},
                 {STATE_SYSTEM_HOTTRACKED, "hot"},          {STATE_SYSTEM_DEFAULT, "default"},
                 {STATE_SYSTEM_INVISIBLE, "invisible"},     {STATE_SYSTEM_OFFSCREEN, "offscreen"},
                 {STATE_SYSTEM_FOCUSABLE, "focusable"}};
  std::string out = "[";
  for (const auto& s : kStates) {
    if (!(state & s.bit)) continue;
    if (out.size() > 1) out += ", ";
    out += Quoted(s.name);
  }
  return out + "]";
}

// A VT_I4 variant naming a child id; CHILDID_SELF names the object itself. It holds no allocated
// data, so it needs no clearing.
VARIANT Child(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// One element of the tree: an object with CHILDID_SELF or a simple child.
struct Element {
  // Borrowed; the caller keeps and releases the reference.
  IAccessible* object;
  long child;
};

// Each property is asked of the same object with the same child variant. When a getter fails,
// role, states and location are left out, while the four text fields print as empty strings.
void DescribeElement(const Element& e, int depth, const std::string& path) {
  const VARIANT self = Child(e.child);
  BSTR text = nullptr;
  Line line;
  line.Text("path", path).Number("depth", depth);
  VARIANT role;
  VariantInit(&role);
  if (e.object->get_accRole(self, &role) == S_OK && role.vt == VT_I4) {
    line.Text("role", RoleName(role.lVal)).Number("roleId", role.lVal);
  }
  text = nullptr;
  line.Text("name", e.object->get_accName(self, &text) == S_OK ? TakeBstr(text) : "");
  text = nullptr;
  line.Text("description", e.object->get_accDescription(self, &text) == S_OK ? TakeBstr(text) : "");
  text = nullptr;
  line.Text("value", e.object->get_accValue(self, &text) == S_OK ? TakeBstr(text) : "");
  text = nullptr;
  line.Text("action", e.object->get_accDefaultAction(self, &text) == S_OK ? TakeBstr(text) : "");
  VARIANT state;
  VariantInit(&state);
  if (e.object->get_accState(self, &state) == S_OK && state.vt == VT_I4) {
    line.Raw("states", StateList(state.lVal));
  }
  long x = 0, y = 0, w = 0, h = 0;
  if (e.object->accLocation(&x, &y, &w, &h, self) == S_OK) {
    line.Raw("location", "[" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                             std::to_string(w) + ", " + std::to_string(h) + "]");
    // A reader's pointer over the middle finds the same element.
    if (w > 0 && h > 0 && e.child != CHILDID_SELF) {
      VARIANT hit;
      VariantInit(&hit);
      // Hit-tests the centre of the reported location. hitsItself is true only when the answer is
      // a plain id equal to this child's; an object answer counts as false. VariantClear releases
      // any returned object.
      if (e.object->accHitTest(x + w / 2, y + h / 2, &hit) == S_OK) {
        line.Bool("hitsItself", hit.vt == VT_I4 && hit.lVal == e.child);
      }
      VariantClear(&hit);
    }
  }
}

// Walks the tree depth-first. Paths are dotted indices starting at "0", so the third child of the
// root's first child is "0.0.2". Children come back either as objects, which are recursed into, or
// as plain ids, which are described through their parent. The loop runs to the count actually
// returned, which may be below the count asked for.
void DescribeTree(IAccessible* object, int depth, const std::string& path) {
  DescribeElement({object, CHILDID_SELF}, depth, path);
  long count = 0;
  if (object->get_accChildCount(&count) != S_OK || count <= 0) return;
  std::vector<VARIANT> children(static_cast<std::size_t>(count));
  long got = 0;
  if (AccessibleChildren(object, 0, count, children.data(), &got) < 0) return;
  for (long i = 0; i < got; ++i) {
    VARIANT& child = children[static_cast<std::size_t>(i)];
    const std::string childPath = path + "." + std::to_string(i);
    if (child.vt == VT_DISPATCH && child.pdispVal) {
      IAccessible* inner = nullptr;
      if (child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&inner)) ==
          S_OK) {
        DescribeTree(inner, depth + 1, childPath);
        inner->Release();
      }
    } else if (child.vt == VT_I4) {
      DescribeElement({object, child.lVal}, depth + 1, childPath);
    }
    // Releases the IDispatch held by an object child.
    VariantClear(&child);
  }
}

// Gets the client area's object, which the caller must release; gives null on any failure.
IAccessible* WindowObject(HWND hwnd) {
  IAccessible* object = nullptr;
  if (AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                 reinterpret_cast<void**>(&object)) != S_OK) {
    return nullptr;
  }
  return object;
}

int ReadMsaa(bool box) {
  const HWND hwnd = WizardWindow(box);
  if (!hwnd) {
    Line().Text("error", box ? "no message box" : "no wizard window");
    return 1;
  }
  IAccessible* root = WindowObject(hwnd);
  if (!root) {
    Line().Text("error", "no IAccessible for the window");
    return 1;
  }
  DescribeTree(root, 0, "0");
  root->Release();
  return 0;
}

// Asks the root for the names of child ids 1 to count and acts on the first exact match only. If
// get_accChildCount fails, count stays 0 and nothing is found. The result prints as an HRESULT
// number, E_FAIL when no name matched, and the exit status is 0 only for a match that returned
// S_OK.
int Press(const std::wstring& wanted) {
  const HWND hwnd = WizardWindow(false);
  IAccessible* root = hwnd ? WindowObject(hwnd) : nullptr;
  if (!root) {
    Line().Text("error", "no IAccessible for the window");
    return 1;
  }
  long count = 0;
  root->get_accChildCount(&count);
  HRESULT pressed = E_FAIL;
  bool found = false;
  for (long id = 1; id <= count && !found; ++id) {
    BSTR text = nullptr;
    const VARIANT child = Child(id);
    if (root->get_accName(child, &text) == S_OK && text && wanted == text) {
      found = true;
      pressed = root->accDoDefaultAction(child);
    }
    // Runs on every pass, so names that do not match are freed as well.
    SysFreeString(text);
  }
  root->Release();
  Line().Text("pressed", Utf8(wanted.c_str())).Bool("found", found).Number("result", pressed);
  return found && pressed == S_OK ? 0 : 1;
}

// Events

HWND gWatched = nullptr;

// Returns null for events not listed here, and OnEvent drops those events. The last case is the UI
// Automation live-region event id, which also arrives through WinEvents.
const char* EventName(DWORD event) {
  switch (event) {
    case EVENT_OBJECT_FOCUS:
      return "focus";
    case EVENT_OBJECT_NAMECHANGE:
      return "name";
    case EVENT_OBJECT_VALUECHANGE:
      return "value";
    case EVENT_OBJECT_SHOW:
      return "show";
    case EVENT_OBJECT_HIDE:
      return "hide";
    case EVENT_OBJECT_REORDER:
      return "reorder";
    case EVENT_OBJECT_STATECHANGE:
      return "state";
    case EVENT_OBJECT_DESCRIPTIONCHANGE:
      return "description";
    case EVENT_SYSTEM_ALERT:
      return "alert";
    case plat::uia::kEventLiveRegionChanged:
      return "live";
    default:
      return nullptr;
  }
}

// Because the hook is out of context, this runs on this thread while Listen pumps messages. The
// box field is true for owned windows, such as a message box. The name comes from
// AccessibleObjectFromEvent and is left out when no object or name is available.
void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                      DWORD) {
  const char* name = EventName(event);
  if (!name || !hwnd) return;
  // The wizard's own windows only: the main window or one it owns.
  if (hwnd != gWatched && GetWindow(hwnd, GW_OWNER) != gWatched) return;
  Line line;
  line.Text("event", name).Number("object", object).Number("child", child);
  line.Bool("box", hwnd != gWatched);
  IAccessible* source = nullptr;
  VARIANT which;
  VariantInit(&which);
  if (AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object), static_cast<DWORD>(child),
                                &source, &which) == S_OK &&
      source) {
    BSTR text = nullptr;
    if (source->get_accName(which, &text) == S_OK) line.Text("name", TakeBstr(text));
    source->Release();
  }
  VariantClear(&which);
}

int Listen(int seconds) {
  // Only the unowned main window is watched; events from windows it owns are admitted in OnEvent.
  gWatched = WizardWindow(false);
  if (!gWatched) {
    Line().Text("error", "no wizard window");
    return 1;
  }
  // Out of context, every process: a process filter keeps Wine's events away.
  const HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
  if (!hook) {
    Line().Text("error", "no event hook");
    return 1;
  }
  // Printed once the hook is in place, so the script can start acting on the wizard after seeing
  // this line.
  Line().Bool("listening", true);
  // The deadline may wrap around DWORD. The signed difference below still orders the two times
  // correctly across the wrap. A count of 0, including atoi's result for non-numeric text, ends
  // the loop at once.
  const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  for (;;) {
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(end - now) <= 0) break;
    // Sleeps until input arrives or the deadline passes. The hook's callbacks are delivered
    // through this thread's messages, so they must be dispatched here.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  UnhookWinEvent(hook);
  return 0;
}

// UI Automation

std::string VariantText(const VARIANT& v) {
  // Renders a VARIANT as JSON. Types not listed here, including VT_EMPTY for a property an element
  // does not support, become null. VT_R8 goes through to_string, which prints six decimals.
  switch (v.vt) {
    case VT_BSTR:
      return Quoted(Utf8(v.bstrVal, v.bstrVal ? static_cast<int>(SysStringLen(v.bstrVal)) : 0));
    case VT_I4:
      return std::to_string(v.lVal);
    case VT_BOOL:
      return v.boolVal ? "true" : "false";
    case VT_R8:
      return std::to_string(v.dblVal);
    default:
      return "null";  // empty or "not supported"
  }
}

// Requests each property in the table's order and writes only those whose request succeeds.
void DescribeNode(HUIANODE node, int depth) {
  static const struct {
    PROPERTYID id;
    const char* key;
  } kProperties[] = {{plat::uia::kName, "name"},
                     {plat::uia::kControlType, "controlType"},
                     {plat::uia::kHelpText, "helpText"},
                     {plat::uia::kIsKeyboardFocusable, "focusable"},
                     {plat::uia::kHasKeyboardFocus, "focused"},
                     {plat::uia::kIsEnabled, "enabled"},
                     {plat::uia::kIsOffscreen, "offscreen"},
                     {plat::uia::kLiveSetting, "liveSetting"},
                     {plat::uia::kIsInvokePatternAvailable, "invoke"}};
  Line line;
  line.Number("depth", depth);
  for (const auto& p : kProperties) {
    VARIANT v;
    VariantInit(&v);
    if (UiaGetPropertyValue(node, p.id, &v) == S_OK) line.Raw(p.key, VariantText(v));
    VariantClear(&v);
  }
}

// The next node in `direction`, or null.
HUIANODE Step(HUIANODE from, NavigateDirection direction) {
  // The true condition with element scope and full mode asks for the node alone, with no cached
  // properties.
  UiaCondition all{UiaConditionType_True};
  UiaCacheRequest request{&all, UiaTreeScope_Element, nullptr, 0, nullptr, 0, UiaElementMode_Full};
  SAFEARRAY* data = nullptr;
  BSTR structure = nullptr;
  if (UiaNavigate(from, direction, &all, &request, &data, &structure) != S_OK || !data) {
    SysFreeString(structure);
    return nullptr;
  }
  SysFreeString(structure);
  HUIANODE next = nullptr;
  // The first element of the returned two-dimensional array holds the node. The caller releases
  // the node with UiaNodeRelease.
  LONG index[2] = {0, 0};
  VARIANT v;
  VariantInit(&v);
  // The node as UI Automation hands it over (an object on Windows, a number
  // under Wine): the documented conversion takes either.
  if (SafeArrayGetElement(data, index, &v) == S_OK && v.vt != VT_EMPTY) {
    if (UiaHUiaNodeFromVariant(&v, &next) != S_OK) next = nullptr;
  }
  VariantClear(&v);
  SafeArrayDestroy(data);
  return next;
}

// Walks depth-first. The next sibling is fetched before the child is released, because navigation
// starts from the child's node.
void WalkNodes(HUIANODE node, int depth) {
  DescribeNode(node, depth);
  for (HUIANODE child = Step(node, NavigateDirection_FirstChild); child;) {
    WalkNodes(child, depth + 1);
    HUIANODE next = Step(child, NavigateDirection_NextSibling);
    UiaNodeRelease(child);
    child = next;
  }
}

int ReadUia() {
  const HWND hwnd = WizardWindow(false);
  HUIANODE root = nullptr;
  if (!hwnd || UiaNodeFromHandle(hwnd, &root) != S_OK || !root) {
    Line().Text("error", "no UI Automation node for the window");
    return 1;
  }
  WalkNodes(root, 0);
  UiaNodeRelease(root);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Binary mode stops the C runtime from turning each "\n" into "\r\n", so the script gets exactly
  // one newline per line.
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) {
    std::fputs("usage: access_client msaa [box] | press NAME | events SECONDS | uia\n", stderr);
    // Status 2 marks a usage error or an unknown command, apart from the 1 the commands return.
    return 2;
  }
  // MSAA and UI Automation calls need COM initialised on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string command = argv[1];
  int status = 2;
  if (command == "msaa") {
    status = ReadMsaa(argc > 2 && std::string(argv[2]) == "box");
  } else if (command == "press" && argc > 2) {
    // The name as typed: the wide command line keeps what the code page cannot.
    int count = 0;
    // The command line is parsed again as UTF-16. Index 2 is NAME, since index 0 is the program
    // and index 1 the command.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide && count > 2) status = Press(wide[2]);
    LocalFree(wide);
  } else if (command == "events" && argc > 2) {
    status = Listen(std::atoi(argv[2]));
  } else if (command == "uia") {
    status = ReadUia();
  }
  CoUninitialize();
  return status;
}
