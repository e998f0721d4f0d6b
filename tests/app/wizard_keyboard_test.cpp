// The wizard without a pointer: the focus on every screen, Tab and Shift+Tab,
// the arrows on the flags, Space as a click, Escape, the focus after a screen
// change, and the focus ring.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/wizard_zones.h"
#include "tests/app/wizard_fixture.h"
#include "tests/support/focus_ring.h"
#include "ui/skin_constants.h"

namespace {

using plat::Key;
using wizardtest::WizardTest;

constexpr int kFlag0 = kFirstFlagId;
constexpr plat::Pixel kRing = plat::ToPixel(kSkinFocusColour);

class WizardKeyboard : public WizardTest {
 protected:
  // Opens the wizard on `state`; the drive choice is reached through its
  // button, with drives E: and G: answering.
  CQuaysideDlg& OpenOn(int state) {
    SetDrives("E=" + Stick("e").string() + ",G=" + Stick("g").string());
    CQuaysideDlg& dlg = OpenWizard();
    if (state == WIZARD_STATE_CHOOSE_DRIVE) {
      dlg.SetState(WIZARD_STATE_CONNECT_PSP);
      Settle();
      ClickButton(IDC_SELECT);
      plat::DispatchUntil([] { return false; }, 300);  // the drive's sizes come in
    } else if (state != WIZARD_STATE_LANGUAGE) {
      dlg.SetState(state);
    }
    Settle();
    EXPECT_EQ(dlg.wizardState(), state);
    return dlg;
  }
  void Press(Key key, bool shift = false) {
    plat::headless::PressKey(wizard(), key, shift);
    Settle();
  }
  int Focused() {
    const plat::Control* focused = wizard().FocusedControl();
    return focused ? focused->id() : 0;
  }
  plat::Rect BoundsOf(int id) { return wizard().FindControl(id)->Bounds(); }
};

TEST_F(WizardKeyboard, EveryScreenStartsOnItsFirstControlAndTabsRoundInReadingOrder) {
  struct Case {
    int state;
    std::vector<int> order;  // from the focus a new screen gives, once round
    int afterEscape;
  };
  const Case cases[] = {
      {WIZARD_STATE_LANGUAGE,
       {kFlag0, kFlag0 + 1, kFlag0 + 2, kFlag0 + 3, kFlag0 + 4, kFlag0 + 5, IDC_MINIMISE, IDC_EXIT},
       WIZARD_STATE_LANGUAGE},
      {WIZARD_STATE_CHECKING_NET, {IDC_MINIMISE, IDC_EXIT}, WIZARD_STATE_CHECKING_NET},
      {WIZARD_STATE_NO_NET, {IDC_MINIMISE, IDC_EXIT}, WIZARD_STATE_NO_NET},
      {WIZARD_STATE_UPDATE_AVAILABLE,
       {IDC_NEXT, IDC_MINIMISE, IDC_EXIT},
       WIZARD_STATE_UPDATE_AVAILABLE},
      {WIZARD_STATE_CONNECT_PSP, {IDC_SELECT, IDC_MINIMISE, IDC_EXIT}, WIZARD_STATE_CONNECT_PSP},
      {WIZARD_STATE_PSP_FOUND,
       {IDC_NEXT, IDC_SELECT, IDC_MINIMISE, IDC_EXIT},
       WIZARD_STATE_PSP_FOUND},
      {WIZARD_STATE_CHOOSE_DRIVE,
       {IDC_SELECT, IDC_NEXT, IDC_CANCEL, IDC_MINIMISE, IDC_EXIT},
       WIZARD_STATE_CONNECT_PSP},  // Escape is the Cancel button there, and only there
      {WIZARD_STATE_INSTALLING, {IDC_MINIMISE, IDC_EXIT}, WIZARD_STATE_INSTALLING},
      {WIZARD_STATE_FINISHED, {IDC_NEXT, IDC_MINIMISE, IDC_EXIT}, WIZARD_STATE_FINISHED},
      {WIZARD_STATE_INSTALL_FAILED,
       {IDC_NEXT, IDC_MINIMISE, IDC_EXIT},
       WIZARD_STATE_INSTALL_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state));
    CQuaysideDlg& dlg = OpenOn(c.state);
    std::vector<int> forward{Focused()};
    for (std::size_t i = 0; i < c.order.size(); ++i) {
      Press(Key::kTab);
      forward.push_back(Focused());
    }
    std::vector<int> wanted = c.order;
    wanted.push_back(c.order.front());  // round again
    EXPECT_EQ(forward, wanted);
    Press(Key::kTab, true);  // Shift+Tab from the first goes round to the last
    EXPECT_EQ(Focused(), c.order.back());
    Press(Key::kTab);
    Press(Key::kEscape);
    EXPECT_EQ(dlg.wizardState(), c.afterEscape);
    EXPECT_FALSE(dlg.closing());
    CloseWizard();
  }
}

TEST_F(WizardKeyboard, SpaceDoesWhatAClickDoes) {
  struct Case {
    const char* name;
    int state;
    std::vector<std::pair<plat::Key, bool>> keys;  // before Space
    int control;                                   // that the keys focus
  };
  const Case cases[] = {
      {"the first flag", WIZARD_STATE_LANGUAGE, {}, kFlag0},
      {"a flag by the arrows",
       WIZARD_STATE_LANGUAGE,
       {{Key::kRight, false}, {Key::kRight, false}, {Key::kLeft, false}, {Key::kRight, false}},
       kFlag0 + 2},
      {"the last flag, round to the left",
       WIZARD_STATE_LANGUAGE,
       {{Key::kLeft, false}},
       kFlag0 + 5},
      {"I'll choose the drive", WIZARD_STATE_CONNECT_PSP, {}, IDC_SELECT},
      {"yes, this drive", WIZARD_STATE_CHOOSE_DRIVE, {}, IDC_SELECT},
      {"the next drive", WIZARD_STATE_CHOOSE_DRIVE, {{Key::kTab, false}}, IDC_NEXT},
      {"cancel",
       WIZARD_STATE_CHOOSE_DRIVE,
       {{Key::kTab, true}, {Key::kTab, true}, {Key::kTab, true}},
       IDC_CANCEL},
      {"close", WIZARD_STATE_FINISHED, {}, IDC_NEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Outcome {
      int state;
      int language;
      wchar_t drive;
      bool closing;
      bool operator==(const Outcome&) const = default;
    };
    Outcome outcomes[2];
    for (int byKeyboard = 0; byKeyboard < 2; ++byKeyboard) {
      CQuaysideDlg& dlg = OpenOn(c.state);
      for (const auto& [key, shift] : c.keys) Press(key, shift);
      ASSERT_EQ(Focused(), c.control);
      if (byKeyboard) {
        Press(Key::kSpace);
      } else {
        const plat::Rect r = BoundsOf(c.control);
        ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      }
      outcomes[byKeyboard] = {dlg.wizardState(), dlg.languageIndex(), dlg.driveLetter(),
                              dlg.closing()};
      CloseWizard();
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_TRUE(outcomes[1].state != c.state || outcomes[1].closing ||
                outcomes[1].drive != L'E');  // it did something
  }
}

TEST_F(WizardKeyboard, FocusAfterTheWorkerChangesTheScreenAndOnTheSameScreen) {
  CQuaysideDlg& dlg = OpenOn(WIZARD_STATE_PSP_FOUND);
  ASSERT_EQ(Focused(), IDC_NEXT);  // "Yes, use this drive"
  // The PSP is unplugged: the worker shows the search again.
  std::thread worker([&] { dlg.SetState(WIZARD_STATE_CONNECT_PSP); });
  plat::DispatchUntil([&] { return dlg.wizardState() == WIZARD_STATE_CONNECT_PSP; }, 5000);
  worker.join();
  Settle();
  EXPECT_EQ(Focused(), IDC_SELECT);

  // The drive choice shown again for the next letter keeps the focus on Next;
  // a held Space (its repeats) moves on one letter only.
  CloseWizard();
  CQuaysideDlg& choose = OpenOn(WIZARD_STATE_CHOOSE_DRIVE);
  ASSERT_EQ(choose.driveLetter(), L'E');
  Press(Key::kTab);
  plat::KeyEvent space{Key::kSpace};
  plat::headless::SendKey(choose, space);
  space.repeat = true;
  plat::headless::SendKey(choose, space);
  plat::headless::SendKey(choose, space);
  space.pressed = false;
  space.repeat = false;
  plat::headless::SendKey(choose, space);
  Settle();
  EXPECT_EQ(choose.wizardState(), WIZARD_STATE_CHOOSE_DRIVE);
  EXPECT_EQ(choose.driveLetter(), L'G');
  EXPECT_EQ(Focused(), IDC_NEXT);
}

TEST_F(WizardKeyboard, RingShowsFromTheFirstKeyAndHidesOnAClick) {
  OpenOn(WIZARD_STATE_PSP_FOUND);
  const plat::Rect yes = BoundsOf(IDC_NEXT);
  const plat::Rect select = BoundsOf(IDC_SELECT);
  EXPECT_TRUE(testsupport::ShowsNoFocusRing(Frame(), yes, kRing));  // a mouse user's screen
  Press(Key::kTab);
  EXPECT_TRUE(testsupport::ShowsFocusRing(Frame(), select, kRing));
  EXPECT_TRUE(testsupport::ShowsNoFocusRing(Frame(), yes, kRing));
  ClickAt({315, 300});  // on the page, on nothing
  EXPECT_TRUE(testsupport::ShowsNoFocusRing(Frame(), select, kRing));
  EXPECT_EQ(Focused(), IDC_SELECT);
  CloseWizard();

  // The flags, on the language picture.
  OpenOn(WIZARD_STATE_LANGUAGE);
  Press(Key::kRight);
  EXPECT_TRUE(testsupport::ShowsFocusRing(Frame(), kLanguageFlags[1].rect, kRing));
  EXPECT_TRUE(testsupport::ShowsNoFocusRing(Frame(), kLanguageFlags[0].rect, kRing));
}

}  // namespace
