// The screen readers' bridge of the Win32 backend: the accessible model read
// through MSAA and UI Automation from a reader's thread while the window
// thread runs its loop, the default action queued as a click, and the events
// a reader hears.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/wide_text.h"
#include "platform/window/control.h"
#include "platform/window/display.h"
#include "platform/window/win32/uia_api.h"
#include "platform/window/win32/win32.h"
#include "platform/window/window.h"

namespace {

// A control that describes itself as a clickable, focusable push button whose name is read from
// `name` each time the tree is described, so setting `name` after Create still reaches readers.
class NamedButton : public plat::Control {
 public:
  std::string name;
  void OnDescribe(plat::AccessNode& node) const override {
    node.role = plat::AccessRole::kPushButton;
    node.name = name;
    node.clickable = true;
    node.focusable = true;
  }
};

// A window that adds two keyed parts after its base description: a polite live status line (key
// 10003) and a progress bar (key 10004) whose value comes from `percent`. `commands` collects each
// command id it receives, so a test can see a queued click land on the window thread.
class Page : public plat::Window {
 public:
  std::string status = "Looking for your PSP";
  int percent = 40;
  std::vector<int> commands;

 protected:
  // The base description goes first, keeping the child control ahead of the two added parts. The
  // tests rely on that order: Next is MSAA child 1, the status line child 2 and the bar child 3.
  void OnDescribe(plat::AccessTree& tree) override {
    plat::Window::OnDescribe(tree);
    plat::AccessNode line;
    // A fixed key lets a reader pass it as a child id in place of the position. Events carry it
    // too, so it has to stay the same every time the tree is described again.
    line.key = 10003;
    line.role = plat::AccessRole::kStatusBar;
    line.name = status;
    // The polite live setting is why a later change of `status` is announced as a live region
    // change, as the event test expects.
    line.live = plat::AccessLive::kPolite;
    line.bounds = plat::Rect::FromSize(20, 100, 200, 20);
    tree.children.push_back(line);
    plat::AccessNode bar;
    bar.key = 10004;
    bar.role = plat::AccessRole::kProgressBar;
    bar.description = "1.2 MB of 3 MB";
    bar.bounds = plat::Rect::FromSize(20, 130, 200, 10);
    // The value is a number. MSAA gives 40 back as the text "40%", and a change of `percent` is
    // heard as a value change on key 10004.
    bar.value = plat::AccessValue{static_cast<double>(percent)};
    tree.children.push_back(bar);
  }
  // The default-action test expects exactly {1000}, the id the fixture gives the Next button.
  void OnCommand(int id, int) override { commands.push_back(id); }
};

// A message box: an alert whose message is its description.
class Box : public plat::Window {
 protected:
  // The alert role and the description carry the message, so a reader can speak it when the box
  // opens.
  void OnDescribe(plat::AccessTree& tree) override {
    plat::Window::OnDescribe(tree);
    tree.window.role = plat::AccessRole::kAlert;
    tree.window.description = "The Swaymo server could not be reached.";
  }
};

// Turns UTF-8 into the wide text UI Automation returns, so expected names can be written as plain
// strings.
std::wstring Wide(const std::string& utf8) {
  return plat::DecodeUtf8(utf8);
}

// Builds the VT_I4 variant MSAA calls take as a child id: CHILDID_SELF for the object itself, a
// 1-based position, or a part's key. It holds only an integer and needs no VariantClear.
VARIANT Child(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// Takes ownership of a BSTR a getter filled, converts it using SysStringLen so the whole length is
// kept, and frees it. A null BSTR reads as "", so a getter that leaves no text compares equal to
// an empty name.
std::string Text(BSTR text) {
  std::string out = text ? plat::EncodeUtf8(std::wstring(text, SysStringLen(text))) : "";
  SysFreeString(text);
  return out;
}

// Opens the screen display and makes a 300x200 page at (100,80) holding the Next button, id 1000,
// at (10,20), 80x30. It then pumps messages until the page is visible, for up to 10 s, so its
// accessible objects exist before any reader asks.
class Win32Access : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(plat::OpenDisplay(plat::DisplayKind::kScreen, &error)) << error;
    ASSERT_TRUE(page.Create(plat::Rect::FromSize(100, 80, 300, 200)));
    page.SetTitle("Swaymo Setup");
    ASSERT_TRUE(next.Create(page, 1000, plat::Rect::FromSize(10, 20, 80, 30)));
    next.name = "Next";
    page.Show();
    // The raw handle is what the Win32 entry points take: AccessibleObjectFromWindow,
    // UiaNodeFromHandle and the event filters below.
    hwnd = static_cast<HWND>(plat::win32::WindowHandle(page));
    ASSERT_TRUE(plat::DispatchUntil([&] { return IsWindowVisible(hwnd) != 0; }, 10000));
  }
  void TearDown() override {
    // The page is destroyed before the display it was made on is closed.
    page.Destroy();
    plat::CloseDisplay();
  }
  // Runs `read` on a thread of its own, as a reader's calls arrive, while
  // the window thread goes on with its loop.
  void AsReader(const std::function<void()>& read) {
    // Atomic because the reader thread sets it while the window thread polls it inside
    // DispatchUntil.
    std::atomic<bool> done{false};
    std::thread reader([&] {
      // The reader joins the multithreaded apartment, so its calls into the window's objects cross
      // to the window thread and are answered there.
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      read();
      CoUninitialize();
      done = true;
    });
    EXPECT_TRUE(plat::DispatchUntil([&] { return done.load(); }, 30000));
    // Joined only after the wait, so in the normal case join returns at once; after a 30 s
    // time-out it still waits for the reader.
    reader.join();
  }

  Page page;
  NamedButton next;
  HWND hwnd = nullptr;
};

TEST_F(Win32Access, MsaaShowsThePartsWithRolesNamesStatesValueAndPlaces) {
  AsReader([&] {
    IAccessible* root = nullptr;
    // An ASSERT failing in here returns only from the lambda; AsReader still waits for it and
    // uninitialises COM.
    ASSERT_EQ(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(&root)),
              S_OK);
    long count = 0;
    EXPECT_EQ(root->get_accChildCount(&count), S_OK);
    // Three children: the Next control, then the two parts Page adds.
    EXPECT_EQ(count, 3);
    BSTR text = nullptr;
    EXPECT_EQ(root->get_accName(Child(CHILDID_SELF), &text), S_OK);
    EXPECT_EQ(Text(text), "Swaymo Setup");

    struct Expected {
      long child;
      std::string name;
      long role;
      long states;
    };
    // The states name the only expected bits: the button is focusable but not focused, and both
    // parts are read-only. The bar has no name, only a description.
    for (const Expected& e :
         {Expected{1, "Next", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE},
          Expected{2, "Looking for your PSP", ROLE_SYSTEM_STATUSBAR, STATE_SYSTEM_READONLY},
          Expected{3, "", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY}}) {
      text = nullptr;
      // The result is not checked. Whatever BSTR the call leaves, null included, goes through
      // Text.
      root->get_accName(Child(e.child), &text);
      EXPECT_EQ(Text(text), e.name) << e.child;
      VARIANT role;
      ASSERT_EQ(root->get_accRole(Child(e.child), &role), S_OK);
      EXPECT_EQ(role.lVal, e.role) << e.child;
      VARIANT state;
      ASSERT_EQ(root->get_accState(Child(e.child), &state), S_OK);
      EXPECT_EQ(state.lVal, e.states) << e.child;
    }
    text = nullptr;
    EXPECT_EQ(root->get_accValue(Child(3), &text), S_OK);
    EXPECT_EQ(Text(text), "40%");
    text = nullptr;
    EXPECT_EQ(root->get_accDescription(Child(3), &text), S_OK);
    EXPECT_EQ(Text(text), "1.2 MB of 3 MB");
    text = nullptr;
    EXPECT_EQ(root->get_accDefaultAction(Child(1), &text), S_OK);
    EXPECT_EQ(Text(text), "Press");
    text = nullptr;
    // The key 10003 reaches the same part as position 2.
    EXPECT_EQ(root->get_accName(Child(10003), &text), S_OK);  // a part by its key
    EXPECT_EQ(Text(text), "Looking for your PSP");

    // Screen pixels, and the part under a point.
    long x = 0, y = 0, w = 0, h = 0;
    // Screen coordinates. With the client at (100,80), the button at (10,20) lands at (110,100),
    // size 80x30.
    EXPECT_EQ(root->accLocation(&x, &y, &w, &h, Child(1)), S_OK);
    EXPECT_EQ(std::vector<long>({x, y, w, h}), std::vector<long>({110, 100, 80, 30}));
    VARIANT hit;
    // Point (150,115) lies inside the button's span of x 110..190 and y 100..130, so child 1 is
    // hit.
    EXPECT_EQ(root->accHitTest(150, 115, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, 1);
    // Point (390,270) is inside the window (x 100..400, y 80..280) but outside the button and both
    // parts, which span x 120..320. The window itself is hit.
    EXPECT_EQ(root->accHitTest(390, 270, &hit), S_OK);
    EXPECT_EQ(hit.lVal, CHILDID_SELF);
    // Point (5,5) is outside the window, so there is nothing to return and the call gives S_FALSE.
    EXPECT_EQ(root->accHitTest(5, 5, &hit), S_FALSE);

    // The press is queued: it runs on the window thread as a click.
    EXPECT_EQ(root->accDoDefaultAction(Child(1)), S_OK);
    // The status line is not clickable, so it has no default action.
    EXPECT_EQ(root->accDoDefaultAction(Child(2)), DISP_E_MEMBERNOTFOUND);
    root->Release();
  });
  // The reader is done by now. The click it queued runs only once this thread dispatches again.
  EXPECT_TRUE(plat::DispatchUntil([&] { return !page.commands.empty(); }, 10000));
  EXPECT_EQ(page.commands, std::vector<int>{1000});
}

TEST_F(Win32Access, UiAutomationShowsTheSameTree) {
  AsReader([&] {
    HUIANODE root = nullptr;
    // The root node is the page's window. Every node obtained below is released with
    // UiaNodeRelease.
    ASSERT_EQ(UiaNodeFromHandle(hwnd, &root), S_OK);
    // Returns the property as a variant. Callers clear string results; integer and boolean results
    // need no clearing.
    const auto property = [](HUIANODE node, PROPERTYID id) {
      VARIANT v;
      VariantInit(&v);
      UiaGetPropertyValue(node, id, &v);
      return v;
    };
    VARIANT name = property(root, plat::uia::kName);
    ASSERT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(name.bstrVal), L"Swaymo Setup");
    VariantClear(&name);
    EXPECT_EQ(property(root, plat::uia::kControlType).lVal, plat::uia::kWindow);

    struct Expected {
      std::wstring name;
      int controlType;
      bool focusable;
      int live;
    };
    // The same three parts as MSAA shows. The status line maps to a text control with a polite
    // live setting; the bar has no name.
    const std::vector<Expected> expected = {
        {L"Next", plat::uia::kButton, true, plat::uia::kLiveOff},
        {Wide("Looking for your PSP"), plat::uia::kText, false, plat::uia::kLivePolite},
        {L"", plat::uia::kProgressBar, false, plat::uia::kLiveOff}};
    // A condition that is always true, and a cache request for the element alone in full mode, so
    // navigation yields the very next element with no filtering.
    UiaCondition all{UiaConditionType_True};
    UiaCacheRequest request{&all, UiaTreeScope_Element, nullptr, 0, nullptr,
                            0,    UiaElementMode_Full};
    HUIANODE node = nullptr;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SAFEARRAY* data = nullptr;
      BSTR structure = nullptr;
      // The first pass goes to the root's first child; each later pass goes to the next sibling of
      // the node found before.
      HUIANODE from = node ? node : root;
      const NavigateDirection way =
          node ? NavigateDirection_NextSibling : NavigateDirection_FirstChild;
      // The found node comes back as a variant in cell [0,0] of a SAFEARRAY, together with a
      // tree-structure string. Both are freed once the node is taken out.
      ASSERT_EQ(UiaNavigate(from, way, &all, &request, &data, &structure), S_OK) << i;
      ASSERT_NE(data, nullptr) << i;
      LONG index[2] = {0, 0};
      VARIANT v;
      VariantInit(&v);
      ASSERT_EQ(SafeArrayGetElement(data, index, &v), S_OK);
      HUIANODE next = nullptr;
      ASSERT_EQ(UiaHUiaNodeFromVariant(&v, &next), S_OK);
      VariantClear(&v);
      SafeArrayDestroy(data);
      SysFreeString(structure);
      // Only one navigated node is held at a time; the previous one is released before it is
      // replaced.
      if (node) UiaNodeRelease(node);
      node = next;
      VARIANT got = property(node, plat::uia::kName);
      EXPECT_EQ(got.vt == VT_BSTR ? std::wstring(got.bstrVal) : std::wstring(), expected[i].name);
      VariantClear(&got);
      EXPECT_EQ(property(node, plat::uia::kControlType).lVal, expected[i].controlType) << i;
      EXPECT_EQ(property(node, plat::uia::kIsKeyboardFocusable).boolVal != VARIANT_FALSE,
                expected[i].focusable)
          << i;
      // Nothing has been given keyboard focus, so each part reports VARIANT_FALSE.
      EXPECT_EQ(property(node, plat::uia::kHasKeyboardFocus).boolVal, VARIANT_FALSE) << i;
      EXPECT_EQ(property(node, plat::uia::kLiveSetting).lVal, expected[i].live) << i;
    }
    // Releases the last node reached and the root.
    if (node) UiaNodeRelease(node);
    UiaNodeRelease(root);
  });
}

TEST_F(Win32Access, ReadersHearTheLiveStatusLineChange) {
  struct Heard {
    DWORD event;
    LONG child;
  };
  // The callback is a captureless lambda passed as a plain function pointer, so it can reach only
  // statics. They are reset here on each run.
  static std::vector<Heard> heard;
  static HWND watched;
  heard.clear();
  watched = hwnd;
  // An out-of-context hook on every event is called back on this thread through its message queue,
  // so events are collected only while DispatchUntil pumps.
  const HWINEVENTHOOK hook = SetWinEventHook(
      EVENT_MIN, EVENT_MAX, nullptr,
      [](HWINEVENTHOOK, DWORD event, HWND from, LONG object, LONG child, DWORD, DWORD) {
        // Keeps only events on the page's client object. For a part, `child` is its key.
        if (from == watched && object == OBJID_CLIENT) heard.push_back({event, child});
      },
      0, 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  page.Accessible();
  page.status = "Your PSP is connected";
  // Invalidating the page after the status changes is enough for the test to hear the live region
  // change and the name change.
  page.Invalidate();
  const auto has = [&](DWORD event, LONG child) {
    return std::any_of(heard.begin(), heard.end(),
                       [&](const Heard& h) { return h.event == event && h.child == child; });
  };
  EXPECT_TRUE(
      plat::DispatchUntil([&] { return has(plat::uia::kEventLiveRegionChanged, 10003); }, 10000));
  EXPECT_TRUE(has(EVENT_OBJECT_NAMECHANGE, 10003));  // by its key, which stays
  page.percent = 60;
  // The value change is reported after AccessibleChanged, on the bar's key 10004.
  page.AccessibleChanged();
  EXPECT_TRUE(plat::DispatchUntil([&] { return has(EVENT_OBJECT_VALUECHANGE, 10004); }, 10000));
  UnhookWinEvent(hook);
}

TEST_F(Win32Access, AMessageBoxIsAnnouncedWithItsMessageWhenItOpens) {
  // A static for the same reason as in the test above: the hook callback can reach nothing else.
  static std::vector<HWND> alerts;
  alerts.clear();
  const HWINEVENTHOOK hook = SetWinEventHook(
      EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr,
      [](HWINEVENTHOOK, DWORD, HWND from, LONG object, LONG child, DWORD, DWORD) {
        // Records only events on a whole window's client object. The box's handle is looked for
        // among them below.
        if (object == OBJID_CLIENT && child == CHILDID_SELF) alerts.push_back(from);
      },
      0, 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  Box box;
  // The box is created with the page passed as its owning window.
  ASSERT_TRUE(box.Create(plat::Rect::FromSize(120, 100, 200, 120), &page));
  box.Show();
  const HWND boxHandle = static_cast<HWND>(plat::win32::WindowHandle(box));
  // The alert event arrives out of context too, so it is waited for by pumping until the box's own
  // handle shows up.
  EXPECT_TRUE(plat::DispatchUntil(
      [&] { return std::find(alerts.begin(), alerts.end(), boxHandle) != alerts.end(); }, 10000));
  UnhookWinEvent(hook);
  AsReader([&] {
    IAccessible* root = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(boxHandle, static_cast<DWORD>(OBJID_CLIENT),
                                         IID_IAccessible, reinterpret_cast<void**>(&root)),
              S_OK);
    VARIANT role;
    ASSERT_EQ(root->get_accRole(Child(CHILDID_SELF), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_ALERT);
    BSTR text = nullptr;
    EXPECT_EQ(root->get_accDescription(Child(CHILDID_SELF), &text), S_OK);
    EXPECT_EQ(Text(text), "The Swaymo server could not be reached.");
    root->Release();
  });
  // The box is destroyed before the fixture's TearDown destroys the page.
  box.Destroy();
}

TEST_F(Win32Access, AReaderHoldingOnAfterTheWindowWentIsRefused) {
  // Kept outside the reader so the reference outlives the page.
  IAccessible* root = nullptr;
  AsReader([&] {
    ASSERT_EQ(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(&root)),
              S_OK);
  });
  ASSERT_NE(root, nullptr);
  page.Destroy();
  long count = 0;
  // Once the window is gone, a call on the object a reader still holds fails instead of answering.
  // Release is still needed to drop that reference.
  EXPECT_NE(root->get_accChildCount(&count), S_OK);
  root->Release();
}

}  // namespace
