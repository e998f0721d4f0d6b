// The wizard as a screen reader is told, on the headless display: every
// screen's tree in English and Chinese, and what a listener hears as the
// wizard moves on, its status line changes and the download progresses.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/wizard_access.h"
#include "online/download_progress.h"
#include "platform/core/wide_text.h"
#include "platform/window/access/access_events.h"
#include "tests/app/wizard_fixture.h"
#include "ui/msg_box.h"
#include "ui/spoken_text.h"

namespace {

using plat::AccessChange;
using plat::AccessRole;
using wizardtest::WizardTest;

// Registers in the constructor and removes itself in the destructor, storing every event as its
// change and node key in arrival order.
class Recorder : public plat::AccessListener {
 public:
  std::vector<std::pair<AccessChange, int>> heard;
  Recorder() { plat::AddAccessListener(this); }
  ~Recorder() { plat::RemoveAccessListener(this); }
  void OnAccessEvent(const plat::Window&, const plat::AccessEvent& event) override {
    heard.emplace_back(event.change, event.key);
  }
  // True when any recorded event matches both the change and the key.
  bool Heard(AccessChange change, int key) const {
    return std::find(heard.begin(), heard.end(), std::make_pair(change, key)) != heard.end();
  }
};

// Expected names are the UTF-8 of a string key's text with its markup removed.
std::string Utf8(const char* key) {
  return plat::EncodeUtf8(SpokenText(TextOfKey(key)));
}

// All ten wizard states; the tree test walks them in this order for each language.
const int kStates[] = {WIZARD_STATE_LANGUAGE,     WIZARD_STATE_CHECKING_NET,
                       WIZARD_STATE_NO_NET,       WIZARD_STATE_UPDATE_AVAILABLE,
                       WIZARD_STATE_CONNECT_PSP,  WIZARD_STATE_PSP_FOUND,
                       WIZARD_STATE_CHOOSE_DRIVE, WIZARD_STATE_INSTALLING,
                       WIZARD_STATE_FINISHED,     WIZARD_STATE_INSTALL_FAILED};

TEST_F(WizardTest, EveryScreensTreeInEnglishAndChinese) {
  // One stick behind a drive letter, so the drive-choice screen has a drive to show.
  SetDrives("E=" + Stick("e").string() + ":1G");
  CQuaysideDlg& dlg = OpenWizard();
  for (const int flag : {0, 5}) {  // English, then Chinese
    SCOPED_TRACE(flag);
    if (flag == 5) ClickAt({559, 187});  // the Chinese flag
    for (const int state : kStates) {
      SCOPED_TRACE(state);
      dlg.SetState(state);
      Settle();
      const plat::AccessTree& tree = dlg.Accessible();
      EXPECT_EQ(tree.window.role, AccessRole::kFrame);
      EXPECT_EQ(tree.window.name, Utf8("IDS_MAINFRAME"));
      EXPECT_EQ(tree.window.bounds, dlg.Bounds());

      // The lines: a heading, texts, the status line last, live.
      const std::wstring line0 = SpokenText(dlg.GetLine(0));
      // The first line's node has key kLineKeyBase; it must exist exactly when that line speaks
      // something, and then come first among the children.
      const plat::AccessNode* heading = tree.Find(kLineKeyBase);
      EXPECT_EQ(heading != nullptr, !line0.empty());
      if (heading) {
        EXPECT_EQ(heading->role, AccessRole::kHeading);
        EXPECT_EQ(heading->name, plat::EncodeUtf8(line0));
        EXPECT_EQ(&tree.children.front(), heading);
      }
      // The status line, when present, is announced politely when it changes and comes last.
      if (const plat::AccessNode* status = tree.Find(kLineKeyBase + kStatusLine)) {
        EXPECT_EQ(status->role, AccessRole::kStatusBar);
        EXPECT_EQ(status->live, plat::AccessLive::kPolite);
        EXPECT_EQ(&tree.children.back(), status);
      }
      for (const plat::AccessNode& node : tree.children) {
        // Markup codes start with a backslash, so none may reach a spoken name.
        EXPECT_EQ(node.name.find('\\'), std::string::npos) << node.name;  // no markup
        if (node.role != AccessRole::kProgressBar) {
          EXPECT_FALSE(node.name.empty()) << node.key;
        }
        // Intersecting a node's bounds with the dialog's must change nothing, so every node lies
        // inside the dialog.
        EXPECT_TRUE(dlg.Bounds().Intersect(node.bounds) == node.bounds) << node.key;
      }

      // Every visible button by its caption, the small ones by their names.
      for (const int id : {IDC_NEXT, IDC_SELECT, IDC_CANCEL}) {
        const plat::AccessNode* node = tree.Find(id);
        // A button's node exists exactly when the button is visible, and is named by its caption.
        EXPECT_EQ(node != nullptr, Button(id).IsVisible()) << id;
        if (!node) continue;
        EXPECT_EQ(node->role, AccessRole::kPushButton);
        EXPECT_EQ(node->name, plat::EncodeUtf8(Button(id).caption()));
        EXPECT_TRUE(node->clickable);
      }
      ASSERT_NE(tree.Find(IDC_MINIMISE), nullptr);
      EXPECT_EQ(tree.Find(IDC_MINIMISE)->name, Utf8("IDS_MINIMIZE"));
      ASSERT_NE(tree.Find(IDC_EXIT), nullptr);

      // The flags, named in their own languages, on the first screen only.
      std::vector<std::string> flags;
      // Every flag key is probed, so a flag node on any screen but the first shows up as a
      // non-empty list.
      for (int entry = 0; entry < 6; ++entry) {
        if (const plat::AccessNode* f = tree.Find(kFlagKeyBase + entry)) flags.push_back(f->name);
      }
      if (state == WIZARD_STATE_LANGUAGE) {
        EXPECT_EQ(flags, (std::vector<std::string>{"English", "Français", "Deutsch", "Español",
                                                   "Italiano", "中文"}));
      } else {
        EXPECT_TRUE(flags.empty());
      }

      // The progress bar while installing, 0..100.
      const plat::AccessNode* bar = tree.Find(kProgressKey);
      EXPECT_EQ(bar != nullptr, state == WIZARD_STATE_INSTALLING);
      if (bar) {
        EXPECT_EQ(bar->role, AccessRole::kProgressBar);
        EXPECT_EQ(*bar->value, (plat::AccessValue{0, 0, 100}));
      }

      // The controls that take the focus, in the Tab order.
      std::vector<int> focusable;
      // Collected in child order, which must equal the ids in the dialog's focus order: the tree
      // order is the Tab order.
      for (const plat::AccessNode& node : tree.children) {
        if (node.focusable) focusable.push_back(node.key);
      }
      std::vector<int> order;
      for (const plat::Control* control : dlg.FocusOrder()) order.push_back(control->id());
      EXPECT_EQ(focusable, order);
    }
  }
}

TEST_F(WizardTest, ListenersHearNewScreensStatusChangesAndProgress) {
  CQuaysideDlg& dlg = OpenWizard();
  // The tree is built once before the recorder starts listening.
  dlg.Accessible();
  Recorder recorder;
  dlg.SetState(WIZARD_STATE_CHECKING_NET);
  Settle();
  ASSERT_FALSE(recorder.heard.empty());
  // The first event after the state change is a new-screen event with key 0.
  EXPECT_EQ(recorder.heard.front(), std::make_pair(AccessChange::kNewScreen, 0));

  // The worker's retries build the same screen again: nothing new to hear.
  dlg.SetState(WIZARD_STATE_NO_NET);
  Settle();
  recorder.heard.clear();
  // Setting NO_NET again, after a settle and a clear, must produce no event at all.
  dlg.SetState(WIZARD_STATE_NO_NET);
  Settle();
  EXPECT_TRUE(recorder.heard.empty());

  // The worker writes the status line: heard as a change of its name.
  recorder.heard.clear();
  dlg.SetLine(kStatusLine, TextOfKey("IDS_CONNECTING_TO_SERVER"));
  // The name change is heard only after the repaint is asked for and the loop settles, and it is
  // the only event.
  dlg.InvalidateAll();
  Settle();
  EXPECT_EQ(recorder.heard,
            (decltype(recorder.heard){{AccessChange::kName, kLineKeyBase + kStatusLine}}));

  // The search's dots only grow: heard once.
  recorder.heard.clear();
  dlg.SetState(WIZARD_STATE_CONNECT_PSP);
  // Each dots string sits between single spaces after a \fs4 code; SpokenText reduces all six
  // frames to the same plain text, so the name changes once.
  for (const wchar_t* dots : {L"", L".", L"..", L"...", L"", L"."}) {
    const std::wstring frame = L" " + std::wstring(dots) + L" ";
    dlg.SetLine(kStatusLine, L"\\fs4" + frame + TextOfKey("IDS_SEARCHING_FOR_PSP") + frame);
    dlg.InvalidateAll();
    Settle();
  }
  EXPECT_EQ(std::count(recorder.heard.begin(), recorder.heard.end(),
                       std::make_pair(AccessChange::kName, kLineKeyBase + kStatusLine)),
            1);
  EXPECT_EQ(dlg.Accessible().Find(kLineKeyBase + kStatusLine)->name, Utf8("IDS_SEARCHING_FOR_PSP"));

  // Progress: the value at each whole percent, the amount at most every 5 s
  // or at each tenth.
  dlg.SetState(WIZARD_STATE_INSTALLING);
  Settle();
  dlg.m_expectedBytes = 1000000;
  // Posts a snapshot from another thread as a download worker would, joins it, then settles so the
  // dialog handles the post on its own thread; the pair says whether a value change and a
  // description change were heard.
  auto progress = [&](int bytes, int seconds) {
    recorder.heard.clear();
    std::thread poster([&] {
      auto snapshot = std::make_unique<FetchProgress>();
      snapshot->bytesReceived = bytes;
      snapshot->elapsedSeconds = seconds;
      dlg.PostProgress(WM_DOWNLOAD_PROGRESS, std::move(snapshot));
    });
    poster.join();
    Settle();
    return std::make_pair(recorder.Heard(AccessChange::kValue, kProgressKey),
                          recorder.Heard(AccessChange::kDescription, kProgressKey));
  };
  // With 1000000 expected bytes: 12 % at 1 s is the first report, so both; 15 % at 2 s is a new
  // percent but only 1 s later in the same tenth; 150500 is still 15 %; 21 % at 4 s enters a new
  // tenth, so the amount is heard though under 5 s passed.
  EXPECT_EQ(progress(120000, 1), std::make_pair(true, true));    // 12 %: the first amount
  EXPECT_EQ(progress(150000, 2), std::make_pair(true, false));   // 15 %: too soon
  EXPECT_EQ(progress(150500, 3), std::make_pair(false, false));  // the same percent
  EXPECT_EQ(progress(210000, 4), std::make_pair(true, true));    // 21 %: a new tenth
  EXPECT_EQ(dlg.Accessible().Find(kProgressKey)->value->current, 21);
  // The description must be the text built from the bytes, the expected size and the dialog's
  // measured speed.
  EXPECT_EQ(dlg.Accessible().Find(kProgressKey)->description,
            plat::EncodeUtf8(DownloadProgressText(210000, 1000000, dlg.m_progressSpeed)));
}

TEST_F(WizardTest, AMessageBoxIsAnAlertWithItsTextAndButtons) {
  CQuaysideDlg& dlg = OpenWizard();
  // The \fs2 code in the message must vanish from the description and the label.
  CMsgBox box(&dlg, MB_OKCANCEL, L"The stick is \\fs2full.");
  ASSERT_TRUE(box.CreateModeless());
  const plat::AccessTree& tree = box.Accessible();
  EXPECT_EQ(tree.window.role, AccessRole::kAlert);
  EXPECT_EQ(tree.window.name, dlg.title());
  EXPECT_EQ(tree.window.description, "The stick is full.");
  // A label for the text, then one node per button in face order.
  ASSERT_EQ(tree.children.size(), 3u);
  EXPECT_EQ(tree.children[0].role, AccessRole::kLabel);
  EXPECT_EQ(tree.children[0].name, "The stick is full.");
  EXPECT_EQ(tree.children[1].name, "OK");
  EXPECT_EQ(tree.children[2].name, "Cancel");

  CMsgBox three(&dlg, MB_YESNOCANCEL, L"?");  // faces without captions still have names
  ASSERT_TRUE(three.CreateModeless());
  std::vector<std::string> names;
  for (const plat::AccessNode& node : three.Accessible().children) names.push_back(node.name);
  EXPECT_EQ(names, (std::vector<std::string>{"?", "Yes", "No", "Cancel"}));
}

TEST(SpokenText, LeavesOutCodesAndTheDotsOfAnAnimation) {
  // Dots framed by spaces are dropped, so are trailing dots after a word ("Connecting..."), but a
  // single sentence period stays; codes such as \fs1, \fc2 and \vr204 vanish, an escaped backslash
  // becomes one, and line breaks and doubled spaces become one space.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"\\fs4 . Searching for your PSP . ", L"Searching for your PSP"},
      {L"\\fs4 ... Searching for your PSP ... ", L"Searching for your PSP"},
      {L"\\fs4  Searching for your PSP  ", L"Searching for your PSP"},
      {L"Connecting...", L"Connecting"},
      {L"Done. ", L"Done."},
      {L"Finished.", L"Finished."},
      {L"\\fs1Drive\\fc2 E:\r\nis  free", L"Drive E: is free"},
      {L"A \\\\ backslash", L"A \\ backslash"},
      {L"\\vr204 new", L"new"},
      {L"", L""},
  };
  // Each markup string is printed on failure to tell the cases apart.
  for (const auto& [markup, spoken] : cases) EXPECT_EQ(SpokenText(markup), spoken) << markup;
}

}  // namespace
