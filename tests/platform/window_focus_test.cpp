// Keyboard focus: the Tab order, the arrow groups, Space, the focus going on
// when its control goes, the ring, modal boxes and the observers.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "platform/window/display.h"
#include "platform/window/headless/headless.h"
#include "platform/window/window_observer.h"
#include "tests/platform/window_probe.h"
#include "tests/support/headless_display.h"

namespace {

using plat::Key;
using plat::headless::PressKey;
using windowtest::ProbeControl;
using windowtest::ProbeWindow;
using Log = std::vector<std::string>;

class Recorder : public plat::WindowObserver {
 public:
  Log log;
  bool swallowKeys = false;
  void OnFocusChanged(plat::Window&, plat::Control* focused) override {
    log.push_back("focus " + std::to_string(focused ? focused->id() : 0));
  }
  bool OnKey(plat::Window&, const plat::KeyEvent& key) override {
    log.push_back(std::string(key.pressed ? "down " : "up ") +
                  std::to_string(static_cast<int>(key.key)));
    return swallowKeys;
  }
  void OnActivated(plat::Window&, bool active) override {
    log.push_back(active ? "active" : "inactive");
  }
};

// Five focusable controls placed out of reading order, in two rows; ids say
// the reading order: 1 2 3 on the top row, 4 5 below.
class WindowFocus : public testsupport::HeadlessDisplayTest {
 protected:
  static constexpr std::array<plat::Rect, 5> kPlaces = {{
      {160, 40, 200, 60},   // 3
      {20, 40, 60, 60},     // 1
      {20, 100, 60, 120},   // 4
      {90, 40, 130, 60},    // 2
      {90, 100, 130, 120},  // 5
  }};
  static constexpr std::array<int, 5> kIds = {3, 1, 4, 2, 5};

  void SetUp() override {
    HeadlessDisplayTest::SetUp();
    ASSERT_TRUE(window.Create(100, 100, 300, 200));
    for (std::size_t i = 0; i < controls.size(); ++i) {
      ASSERT_TRUE(controls[i].Create(window, kIds[i], kPlaces[i]));
      controls[i].SetFocusable(true);
    }
    window.Show();
    plat::DispatchPending();
  }
  void TearDown() override {
    for (ProbeControl& c : controls) c.Destroy();
    window.Destroy();
    HeadlessDisplayTest::TearDown();
  }
  ProbeControl& Id(int id) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (kIds[i] == id) return controls[i];
    }
    throw std::out_of_range("no such control");
  }
  int Focused() const { return window.FocusedControl() ? window.FocusedControl()->id() : 0; }
  // The ids focused after each key.
  std::vector<int> Walk(std::initializer_list<std::pair<Key, bool>> keys) {
    std::vector<int> seen;
    for (const auto& [key, shift] : keys) {
      PressKey(window, key, shift);
      plat::DispatchPending();
      seen.push_back(Focused());
    }
    return seen;
  }
  ProbeWindow window;
  std::array<ProbeControl, 5> controls;
};

TEST_F(WindowFocus, TabFollowsReadingOrderBothWaysAndWraps) {
  EXPECT_EQ(Focused(), 0);  // nothing until asked
  const std::pair<Key, bool> tab{Key::kTab, false};
  const std::pair<Key, bool> back{Key::kTab, true};
  EXPECT_EQ(Walk({tab, tab, tab, tab, tab, tab}), (std::vector<int>{1, 2, 3, 4, 5, 1}));
  EXPECT_EQ(Walk({back, back, back}), (std::vector<int>{5, 4, 3}));

  // Hidden, disabled and unfocusable controls are stepped over.
  Id(2).Show(false);
  Id(4).Enable(false);
  Id(5).SetFocusable(false);
  ASSERT_TRUE(window.SetFocus(&Id(1)));
  EXPECT_EQ(Walk({tab, tab, tab}), (std::vector<int>{3, 1, 3}));
  EXPECT_FALSE(window.SetFocus(&Id(2)));
  EXPECT_EQ(Focused(), 3);
}

TEST_F(WindowFocus, ArrowsMoveWithinTheGroupOnly) {
  for (int id : {1, 2, 3}) Id(id).SetFocusGroup(7);
  ASSERT_TRUE(window.SetFocus(&Id(1)));
  EXPECT_EQ(Walk({{Key::kRight, false},
                  {Key::kRight, false},
                  {Key::kRight, false},
                  {Key::kLeft, false},
                  {Key::kDown, false}}),
            (std::vector<int>{2, 3, 1, 3, 1}));
  ASSERT_TRUE(window.SetFocus(&Id(4)));  // not in a group: arrows do nothing
  EXPECT_EQ(Walk({{Key::kRight, false}, {Key::kLeft, false}}), (std::vector<int>{4, 4}));
}

TEST_F(WindowFocus, SpacePressesOnDownAndClicksOnUpOnce) {
  ProbeControl& one = Id(1);
  ASSERT_TRUE(window.SetFocus(&one));
  const auto send = [this](bool pressed, bool repeat) {
    plat::KeyEvent key{Key::kSpace, pressed};
    key.repeat = repeat;
    plat::headless::SendKey(window, key);
  };
  send(true, false);
  send(true, true);  // held down: repeats
  send(true, true);
  send(false, false);
  plat::DispatchPending();
  EXPECT_EQ(one.log, (Log{"key press", "key click"}));
  EXPECT_EQ(window.log, (Log{"key down 3", "key down 3", "key down 3", "key up 3", "command 1 0"}));

  // The focus moves on while Space is held: the press is called off and the
  // release clicks nothing.
  one.log.clear();
  window.log.clear();
  send(true, false);
  PressKey(window, Key::kTab);
  send(false, false);
  plat::DispatchPending();
  EXPECT_EQ(one.log, (Log{"key press", "key press cancelled"}));
  EXPECT_TRUE(Id(2).log.empty());
  EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "command 1 0"), 0);

  // Activate is Space's press and click.
  Id(5).Activate();
  EXPECT_EQ(Id(5).log, (Log{"key press", "key click"}));
}

TEST_F(WindowFocus, FocusOfAControlThatGoesPassesToTheFirstShown) {
  Recorder recorder;
  plat::AddWindowObserver(recorder);
  ASSERT_TRUE(window.SetFocus(&Id(3)));
  struct Case {
    const char* name;
    std::function<void(ProbeControl&)> remove;
  };
  const Case cases[] = {
      {"hidden", [](ProbeControl& c) { c.Show(false); }},
      {"disabled", [](ProbeControl& c) { c.Enable(false); }},
      {"made unfocusable", [](ProbeControl& c) { c.SetFocusable(false); }},
      {"destroyed", [](ProbeControl& c) { c.Destroy(); }},
  };
  int focusedId = 3;
  int firstShown = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.log.clear();
    ProbeControl& going = Id(focusedId);
    c.remove(going);
    EXPECT_NE(window.FocusedControl(), &going);  // never a stale pointer
    plat::DispatchPending();
    EXPECT_EQ(Focused(), firstShown);
    // One change for the observers (a destroyed control is let go at once).
    EXPECT_EQ(recorder.log.back(), "focus " + std::to_string(firstShown));
    focusedId = firstShown;
    firstShown = window.FocusOrder().size() > 1 ? window.FocusOrder()[1]->id() : 0;
  }
  // A new focus chosen before the loop runs again is kept.
  ASSERT_TRUE(window.SetFocus(&Id(5)));
  Id(5).Show(false);
  Id(5).Show(true);
  ASSERT_TRUE(window.SetFocus(&Id(5)));
  plat::DispatchPending();
  EXPECT_EQ(Focused(), 5);
  plat::RemoveWindowObserver(recorder);
}

TEST_F(WindowFocus, RingShowsFromTheFirstKeyUntilTheNextClick) {
  const plat::Pixel fill = window.fill;
  // A ring pixel: on the ring's band, left of control 1.
  const plat::Rect ring = plat::Window::FocusRingArea(Id(1).Bounds());
  const plat::Point onRing{ring.left, ring.top + 5};
  ASSERT_TRUE(window.SetFocus(&Id(1)));
  plat::DispatchPending();
  EXPECT_FALSE(window.IsFocusVisible());
  EXPECT_EQ(window.frame().At(onRing.x, onRing.y), fill);

  PressKey(window, Key::kEnter);  // any key of the keyboard's use shows it
  plat::DispatchPending();
  EXPECT_TRUE(window.IsFocusVisible());
  EXPECT_NE(window.frame().At(onRing.x, onRing.y), fill);
  // Inside the gap and beyond the ring the window is untouched.
  EXPECT_EQ(window.frame().At(ring.left - 1, onRing.y), fill);
  EXPECT_EQ(window.frame().At(Id(1).Bounds().left - 1, onRing.y), fill);

  PressKey(window, Key::kTab);  // the ring follows the focus
  plat::DispatchPending();
  EXPECT_EQ(window.frame().At(onRing.x, onRing.y), fill);
  const plat::Rect ring2 = plat::Window::FocusRingArea(Id(2).Bounds());
  EXPECT_NE(window.frame().At(ring2.left, ring2.top + 5), fill);

  // A click hides it; the clicked control takes the focus.
  plat::headless::Click(window, {Id(4).Bounds().left + 2, Id(4).Bounds().top + 2});
  plat::DispatchPending();
  EXPECT_FALSE(window.IsFocusVisible());
  EXPECT_EQ(Focused(), 4);
  EXPECT_EQ(window.frame().At(ring2.left, ring2.top + 5), fill);
  const plat::Rect ring4 = plat::Window::FocusRingArea(Id(4).Bounds());
  EXPECT_EQ(window.frame().At(ring4.left, ring4.top + 5), fill);
}

TEST_F(WindowFocus, PointerPassesThroughATransparentControl) {
  Id(1).SetPointerTransparent(true);
  const plat::Point at{Id(1).Bounds().left + 3, Id(1).Bounds().top + 4};
  plat::headless::Click(window, at);
  plat::DispatchPending();
  EXPECT_TRUE(Id(1).log.empty());
  EXPECT_EQ(window.log, (Log{windowtest::At("down", at), windowtest::At("up", at)}));
  EXPECT_EQ(Focused(), 0);  // the pointer does not focus it either
}

TEST_F(WindowFocus, AModalBoxTakesTheKeysAndObserversHearThemFirst) {
  Recorder recorder;
  plat::AddWindowObserver(recorder);
  ProbeWindow box;
  ProbeControl ok;
  ASSERT_TRUE(box.Create(120, 120, 100, 60, &window));
  ASSERT_TRUE(ok.Create(box, 77, {10, 10, 50, 30}));
  ok.SetFocusable(true);
  ASSERT_TRUE(box.SetFocus(&ok));
  bool boxActive = false;
  window.ref().PostCall([&] {
    boxActive = box.IsActive() && !window.IsActive();
    // Sent to the owner, as a window manager that kept it focused would.
    PressKey(window, Key::kSpace);
    window.ref().PostCall([&] { box.EndDialog(5); });
  });
  EXPECT_EQ(box.RunModal(), 5);
  EXPECT_TRUE(boxActive);
  EXPECT_TRUE(window.IsActive());
  EXPECT_EQ(ok.log, (Log{"key press", "key click"}));
  EXPECT_TRUE(window.log.empty());
  const std::string space = std::to_string(static_cast<int>(Key::kSpace));
  EXPECT_NE(std::find(recorder.log.begin(), recorder.log.end(), "down " + space),
            recorder.log.end());

  // An observer that keeps a key keeps it from the window.
  recorder.swallowKeys = true;
  window.log.clear();
  PressKey(window, Key::kF1);
  plat::DispatchPending();
  EXPECT_TRUE(window.log.empty());
  plat::RemoveWindowObserver(recorder);
  ok.Destroy();
  box.Destroy();
}

}  // namespace
