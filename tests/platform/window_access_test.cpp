// The accessible model of the window layer: the snapshot a window describes,
// the changes its listeners hear, and a part's default action queued from
// another thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/window/access/access_events.h"
#include "platform/window/control.h"
#include "platform/window/display.h"
#include "platform/window/window.h"
#include "tests/support/headless_display.h"

namespace {

// The button describes itself as a clickable push button named by its name field.
class NamedButton : public plat::Control {
 public:
  std::string name;
  void OnDescribe(plat::AccessNode& node) const override {
    node.role = plat::AccessRole::kPushButton;
    node.name = name;
    node.clickable = true;
  }
};

// Picture overrides nothing, and the snapshot leaves it out of the children even though it covers
// the whole page.
class Picture : public plat::Control {};  // describes nothing: not exposed

class Page : public plat::Window {
 public:
  std::string status = "Searching";
  int percent = 0;
  unsigned screen = 0;
  std::vector<int> commands;
  std::vector<int> actions;

 protected:
  void OnDescribe(plat::AccessTree& tree) override {
    // The base describes first, so the controls' nodes come before the two fixed nodes added here,
    // as the snapshot test's indices 0, 1 and 2 show.
    plat::Window::OnDescribe(tree);
    tree.screen = screen;
    plat::AccessNode line;
    // Fixed keys outside the control ids let listeners and actions name parts that are not
    // controls.
    line.key = 10003;
    line.role = plat::AccessRole::kStatusBar;
    line.name = status;
    line.live = plat::AccessLive::kPolite;
    // The bounds are given in window pixels; the snapshot shifts them by the window's origin
    // (100,50) to {115,150,300,170}.
    line.bounds = {15, 100, 200, 120};
    tree.children.push_back(line);
    plat::AccessNode bar;
    bar.key = 10004;
    bar.role = plat::AccessRole::kProgressBar;
    // Only the value is set; the snapshot test shows a maximum of 100.
    bar.value = plat::AccessValue{static_cast<double>(percent)};
    tree.children.push_back(bar);
  }
  void OnCommand(int id, int) override { commands.push_back(id); }
  // Actions on keys that are not controls arrive here, e.g. 10003, while the button's key 1000
  // arrives as OnCommand.
  void OnAccessAction(int key) override { actions.push_back(key); }
};

class Recorder : public plat::AccessListener {
 public:
  std::vector<std::pair<plat::AccessChange, int>> heard;
  // The recorder adds itself on construction and removes itself on destruction, so it is never
  // called once gone.
  Recorder() { plat::AddAccessListener(this); }
  ~Recorder() { plat::RemoveAccessListener(this); }
  void OnAccessEvent(const plat::Window&, const plat::AccessEvent& event) override {
    heard.emplace_back(event.change, event.key);
  }
};

class WindowAccess : public testsupport::HeadlessDisplayTest {
 protected:
  void SetUp() override {
    testsupport::HeadlessDisplayTest::SetUp();
    ASSERT_TRUE(page.Create(plat::Rect::FromSize(100, 50, 300, 200)));
    page.SetTitle("Swaymo Setup");
    // The button lies at (10,20) in the page, which is at (110,70) on the screen.
    ASSERT_TRUE(next.Create(page, 1000, plat::Rect::FromSize(10, 20, 80, 30)));
    next.name = "Next";
    ASSERT_TRUE(picture.Create(page, 1088, plat::Rect::FromSize(0, 0, 300, 200)));
  }
  Page page;
  NamedButton next;
  Picture picture;
};

using plat::AccessChange;
using plat::AccessRole;

TEST_F(WindowAccess, TheSnapshotHoldsTheWindowAndItsDescribedPartsInScreenPixels) {
  // Screen pixels are the page origin plus the part's place: the button at (10,20) in a page at
  // (100,50) gives (110,70).
  const plat::AccessTree& tree = page.Accessible();
  EXPECT_EQ(tree.window.role, AccessRole::kFrame);
  EXPECT_EQ(tree.window.name, "Swaymo Setup");
  EXPECT_FALSE(tree.window.visible);    // not shown yet
  ASSERT_EQ(tree.children.size(), 3u);  // the picture is not among them
  const plat::AccessNode& button = tree.children[0];
  EXPECT_EQ(button.key, 1000);
  EXPECT_EQ(button.role, AccessRole::kPushButton);
  EXPECT_EQ(button.name, "Next");
  EXPECT_EQ(button.bounds, plat::Rect::FromSize(110, 70, 80, 30));
  EXPECT_TRUE(button.enabled);
  EXPECT_EQ(tree.children[1].bounds, (plat::Rect{115, 150, 300, 170}));
  EXPECT_EQ(tree.children[1].live, plat::AccessLive::kPolite);
  ASSERT_TRUE(tree.children[2].value);
  EXPECT_EQ(tree.children[2].value->maximum, 100);

  // Hiding the button removes its node from the snapshot altogether.
  next.Show(false);
  EXPECT_EQ(page.Accessible().Find(1000), nullptr);  // hidden parts are not there
}

TEST_F(WindowAccess, ListenersHearEachChangeOnceAndANewScreenFirst) {
  page.Show();
  page.Accessible();
  // The recorder comes after a snapshot has been taken, and dispatching then reports nothing:
  // events come from a change against the last snapshot.
  Recorder recorder;
  plat::DispatchPending();
  EXPECT_TRUE(recorder.heard.empty());  // nothing changed

  page.status = "Found";
  page.Invalidate();
  plat::DispatchPending();
  EXPECT_EQ(recorder.heard, (decltype(recorder.heard){{AccessChange::kName, 10003}}));

  recorder.heard.clear();
  page.percent = 40;
  // The two events arrive in tree order, the button before the bar, not in the order the changes
  // were made.
  page.AccessibleChanged();  // nothing to paint, the model alone
  next.Enable(false);
  plat::DispatchPending();
  EXPECT_EQ(recorder.heard, (decltype(recorder.heard){{AccessChange::kStates, 1000},
                                                      {AccessChange::kValue, 10004}}));

  recorder.heard.clear();
  next.Enable(true);
  next.SetFocusable(true);
  ASSERT_TRUE(page.SetFocus(&next));
  plat::DispatchPending();
  EXPECT_EQ(recorder.heard, (decltype(recorder.heard){{AccessChange::kStates, 1000},
                                                      {AccessChange::kFocus, 1000}}));
  EXPECT_TRUE(page.Accessible().Find(1000)->focused);

  recorder.heard.clear();
  // The new screen is reported first, with key 0, then the names in tree order, then the focus
  // again.
  page.screen = 1;
  page.status = "Installing";
  next.name = "Close";
  page.Invalidate();
  plat::DispatchPending();
  // The focused part is told again last: on a new screen it is heard anew.
  EXPECT_EQ(recorder.heard, (decltype(recorder.heard){{AccessChange::kNewScreen, 0},
                                                      {AccessChange::kName, 1000},
                                                      {AccessChange::kName, 10003},
                                                      {AccessChange::kFocus, 1000}}));

  recorder.heard.clear();
  // Hide and Destroy are reported at once, without a dispatch.
  page.Hide();
  page.Destroy();
  EXPECT_EQ(recorder.heard,
            (decltype(recorder.heard){{AccessChange::kHidden, 0}, {AccessChange::kDestroyed, 0}}));
}

TEST_F(WindowAccess, AnActionQueuedFromAnotherThreadRunsOnTheWindowThreadAsAClick) {
  const plat::WindowRef ref = page.ref();
  // QueueAccessAction succeeds from another thread, but nothing runs until the window thread
  // dispatches.
  std::thread reader([ref] {
    EXPECT_TRUE(plat::QueueAccessAction(ref, 1000));
    EXPECT_TRUE(plat::QueueAccessAction(ref, 10003));
  });
  reader.join();
  EXPECT_TRUE(page.commands.empty());  // queued, not run inside the call
  plat::DispatchPending();
  EXPECT_EQ(page.commands, std::vector<int>{1000});
  EXPECT_EQ(page.actions, std::vector<int>{10003});

  // The queue still accepts the action, yet a disabled button adds no command.
  next.Enable(false);  // a disabled button does nothing
  EXPECT_TRUE(plat::QueueAccessAction(ref, 1000));
  plat::DispatchPending();
  EXPECT_EQ(page.commands.size(), 1u);

  // After Destroy the reference refuses new actions.
  page.Destroy();
  EXPECT_FALSE(plat::QueueAccessAction(ref, 1000));
}

}  // namespace
