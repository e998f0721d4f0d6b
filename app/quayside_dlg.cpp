/*
 * Runs the wizard's single skinned window. It loads a language table, lays out the buttons and
 * flag targets, shows the language screen and starts the setup worker. Button, key and mouse
 * handlers move the wizard from state to state through SetState, which any thread may call. Drive
 * sizes are measured off the window's thread and come back as posted calls. The close sequence
 * tells the worker and the settings fetch to stop, keeps dispatching while they end, and then ends
 * the dialog with a private message; Shutdown covers the case where the dialog goes without a
 * close.
 */
#include "app/quayside_dlg.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "app/app_folders.h"
#include "app/download_bar.h"
#include "app/quayside_app.h"
#include "app/support_page.h"
#include "app/wizard_zones.h"
#include "online/download_progress.h"
#include "online/znxml.h"
#include "platform/core/wide_text.h"
#include "platform/fs/drive_pin.h"
#include "platform/fs/drive_table.h"
#include "platform/fs/files.h"
#include "platform/window/display.h"
#include "ui/skin_constants.h"
#include "util/app_flags.h"
#include "util/folders.h"
#include "util/message_box.h"
#include "util/style_tables.h"

namespace {

constexpr int kWizardWidth = kSkinSize.width;
constexpr int kWizardHeight = kSkinSize.height;

// Budget for stopping the setup worker when the dialog goes without a close.
constexpr int kDestroyStopSeconds = 4;
// The same four-second budget as kDestroyStopSeconds, in milliseconds, for the settings fetch.
constexpr unsigned kDestroyStopSettingsMs = 4000;
// What the close sequence waits for the worker and the settings fetch, which
// are told to stop at once: the process ends within 2 s in every state.
constexpr unsigned kCloseWaitMs = 1200;

constexpr int kStaticPictureId = 1088;  // clicks on the page picture do nothing

const wchar_t kNoTablesMessage[] =
    L"The setup wizard cannot start: none of its language files (dat/EnglishStrings.dat and "
    L"the others beside the program) can be read. Please install the wizard again.";

}  // namespace

CQuaysideDlg::CQuaysideDlg()
    : CSkinDialog(plat::Rect{0, 0, kWizardWidth, kWizardHeight}),
      m_nextButton(IDC_NEXT, {1009, 1008, 1007, 1010}, kSkinCaptionColours),
      m_selectButton(IDC_SELECT, kSelectFaces, kSkinCaptionColours),
      m_cancelButton(IDC_CANCEL, {243, 242, 241}, kSkinCaptionColours),
      m_minimiseButton(IDC_MINIMISE, {282, 287, 286}, kSkinCaptionColours),
      m_exitButton(IDC_EXIT, {288, 290, 289}, kSkinCaptionColours) {}

// Shutdown comes first so the worker stops before any member it uses is destroyed. Its guard makes
// this call a no-op if the owner already called it.
CQuaysideDlg::~CQuaysideDlg() {
  Shutdown();
  // The window goes before the controls it holds, while this class's own
  // handlers (the accessible description) can still be asked.
  Destroy();
  DeleteStyleFonts();
}

void CQuaysideDlg::Shutdown() {
  // Runs once: the second caller, usually the destructor after the owner, returns here.
  if (m_shutDown) return;
  m_shutDown = true;
  // The worker goes first: it uses the locator, the lines and the tables.
  // After a close sequence it has had its time: one that still runs is left
  // to the end of the process.
  StopThread(m_workerThread.load(), m_closing ? -1 : kDestroyStopSeconds);
  // The cache folder is only removed when a data folder is known; with an empty one the path would
  // point at a root-level folder.
  if (!g_dataFolder.empty()) DeleteFolderTree(g_dataFolder + L"\\SaveTxtFilesCache", true);
  // After a close sequence the fetch was already told to stop, so it gets no more wait here.
  SettingsDocument().Stop(m_closing ? 0 : kDestroyStopSettingsMs);
}

bool CQuaysideDlg::OnInitDialog() {
  SetDialogIcon(kSkinIconId);
  CSkinDialog::OnInitDialog();
  SetNamedProperty(kApplicationName);

  // English is only the first choice; LoadLanguageTable may replace the index with a fallback.
  m_languageIndex = LANGUAGE_ENGLISH;
  // The table must be loaded before TextOfKey is used for the title and the system menu below.
  if (!LoadLanguageTable()) {
    FailWithoutTables();
    // The dialog has been ended by FailWithoutTables; true just completes initialisation.
    return true;
  }

  // Folder and skin first: the buttons' picture sizes used below come from the loaded skin.
  SetSkinFolder(g_programFolder + L"\\dat\\");
  LoadSkin(0, 0, kSkinFileName, plat::kTransparentKey);
  SetTitle(plat::EncodeUtf8(TextOfKey("IDS_MAINFRAME")));
  SetDragRect(&kDragBand);
  SetPaintCallback([this](plat::Canvas& dc) { PaintScreen(dc); });
  SetSystemMenu(plat::EncodeUtf8(TextOfKey("IDS_RESTORE")),
                plat::EncodeUtf8(TextOfKey("IDS_MINIMIZE")));

  // The buttons take their places on the window; the layout puts them right.
  for (ZNCHoverButton* button :
       {&m_nextButton, &m_selectButton, &m_cancelButton, &m_minimiseButton, &m_exitButton}) {
    // Real positions come later from ResetLayout; here each button only gets its picture's size.
    const plat::Size size = button->pictureSize();
    button->Attach(*this, plat::Rect::FromSize(0, 0, size.width, size.height));
  }
  // The two small buttons show no caption: a screen reader names them.
  m_minimiseButton.SetAccessibleName(TextOfKey("IDS_MINIMIZE"));
  m_exitButton.SetAccessibleName(L"Exit");
  for (std::size_t i = 0; i < m_flagTargets.size(); ++i) {
    // Flag i gets the id kFirstFlagId + i, which OnCommand maps back to flag i.
    m_flagTargets[i].Create(*this, kFirstFlagId + static_cast<int>(i), kLanguageFlags[i].rect);
  }

  SetMinimumSize(kWizardWidth, kWizardHeight);
  SetSkinSize(kWizardWidth, kWizardHeight, true);
  SetMinimumSize(kWizardWidth, kWizardHeight);
  int left = 0;
  int top = 0;
  int right = kWizardWidth;
  int bottom = kWizardHeight;
  // If the fit leaves the corner at 0,0, the window is centred in the work area instead. For
  // example, a work area of 1920 by 1040 at 0,0 and a 600 by 400 skin give left 660 and top 320.
  FitRectToWorkArea(&left, &top, &right, &bottom);
  SetSkinSize(right - left, bottom - top, false);
  if (left == 0 && top == 0) {
    const plat::Rect work = plat::WorkArea();
    left = work.left + (work.Width() - GetSkinWidth()) / 2;
    top = work.top + (work.Height() - GetSkinHeight()) / 2;
  }
  SetBounds(plat::Rect::FromSize(left, top, GetSkinWidth(), GetSkinHeight()));
  Raise();

  // Layout and first screen come before the worker starts, so the worker's first SetState finds a
  // built window.
  ResetLayout();
  m_cancelButton.Show(false);
  SetState(WIZARD_STATE_LANGUAGE);

  LaunchThread(m_workerThread, this, kJobSetupWorker);

  const std::wstring leftover = g_programFolder + L"\\upgrade.exe";
  // Only a plain file of that name is removed; a folder with that name is left.
  if (plat::KindOfPath(leftover) == plat::EntryKind::kFile) plat::RemoveFile(leftover);
  Focus();

  SettingsDocument().StartThread();
  // The document is the process's: its keys are registered once.
  static std::once_flag keysRegistered;
  // The dialog may be created more than once, but the document lives for the whole process, so its
  // keys are registered only on the first initialisation.
  std::call_once(keysRegistered, [] { RegisterSettingsKeys(SettingsDocument()); });

  plat::FontSpec text = plat::StockFontSpec();
  text.face = L"Verdana";
  text.height = 13;
  text.weight = 700;
  m_textFont = std::make_unique<plat::Font>(text);
  m_nextButton.SetButtonFont(L"Verdana", 15, 0, 16, false);
  CreateStyleFonts({{{L"Verdana", 18, 700},
                     {L"Verdana", 16, 400},
                     {L"Verdana", 13, 400},
                     {L"Verdana", 12, 400},
                     {L"Verdana", 10, 400}}});
  SetStyleColours({kWizardTextColour, kWizardTextColour, kWizardTextColour, kWizardTextColour,
                   kWizardTextColour});

  LoadImageFile(g_programFolder + L"\\dat\\Searching.png", m_searchingPicture);
  LoadImageFile(g_programFolder + L"\\dat\\Finished.png", m_finishedPicture);
  LoadImageFile(g_programFolder + L"\\dat\\language.png", m_languagePicture);

  // Shown only now, after the fonts and pictures that PaintScreen needs are in place.
  AllowShow();
  return true;
}

bool CQuaysideDlg::LoadLanguageTable() {
  // Load takes an int by reference and may replace the index with a fallback; a plain copy is
  // needed because the member is atomic.
  int index = m_languageIndex;
  const bool loaded = m_languageTables.Load(index);
  m_languageIndex = index;
  return loaded;
}

void CQuaysideDlg::FailWithoutTables() {
  std::fprintf(stderr, "swaymo-setup: %ls\n", kNoTablesMessage);
  // Set before the message box so any SetState that arrives meanwhile does nothing, and so
  // Shutdown will not wait for the worker.
  m_closing = true;
  ShowMessageBox(kNoTablesMessage, MB_OK);
  EndDialog(kWizardFailed);
}

std::wstring CQuaysideDlg::GetLine(int index) const {
  std::lock_guard lock(m_linesLock);
  // at() throws for an index outside 0..kLineCount-1 instead of reading past the array.
  return m_lines.at(index);
}

void CQuaysideDlg::SetLine(int index, std::wstring text) {
  std::lock_guard lock(m_linesLock);
  m_lines.at(index) = std::move(text);
}

std::wstring CQuaysideDlg::LookupText(const wchar_t* key) {
  std::string ascii;
  // Only the low seven bits of each wide character are kept, so a key is treated as ASCII. A null
  // key gives an empty key.
  for (; key != nullptr && *key != 0; ++key) ascii.push_back(static_cast<char>(*key & 0x7F));
  return TextOfKey(ascii.c_str());
}

void CQuaysideDlg::InvalidateAll() {
  ref().Invalidate(true);
}

plat::Rect CQuaysideDlg::ProgressRect() const {
  return m_progressRect;
}

void CQuaysideDlg::DisableCancelButton() {
  // Off the window's thread, the call is carried over with SendCall and waited for. There it takes
  // the direct branch below.
  if (!plat::IsWindowThread()) {
    ref().SendCall([this] {
      DisableCancelButton();
      return std::intptr_t{0};
    });
    return;
  }
  m_cancelButton.Enable(false);
}

void CQuaysideDlg::DrawProgressNow() {
  // Drawn over what the window shows, in the next paint of the progress
  // rectangle, made at once; the background is not composed again.
  m_drawProgressNow = true;
  // The bar is drawn into the frame as it stands; false leaves the background out of the repaint.
  InvalidateRect(m_progressRect, false);
  UpdateNow();
  // OnPaint draws the bar only while this flag is up, so other paints do not draw it through this
  // path.
  m_drawProgressNow = false;
}

void CQuaysideDlg::OnPaint(plat::Bitmap& frame, const plat::Rect& /*area*/) {
  if (!m_drawProgressNow) return;
  plat::Canvas dc(frame);
  DrawDownloadBar(*this, dc);
}

void CQuaysideDlg::PostProgress(unsigned message, std::unique_ptr<FetchProgress> snapshot) {
  if (message != WM_DOWNLOAD_PROGRESS || !snapshot) return;
  // Dropped with the snapshot when the window has gone.
  std::shared_ptr<FetchProgress> shared(std::move(snapshot));
  ref().PostCall(
      [this, shared] { OnDownloadProgress(*this, std::make_unique<FetchProgress>(*shared)); });
}

void CQuaysideDlg::SetState(int state) {
  // Checked on every thread: after the close sequence starts, no screen is built.
  if (m_closing) return;
  if (!plat::IsWindowThread()) {
    // Dropped when the window has gone; the state no longer matters then.
    ref().SendCall([this, state] {
      ChangeState(state);
      return std::intptr_t{0};
    });
    return;
  }
  ChangeState(state);
}

bool CQuaysideDlg::FindNextDrive() {
  // Only the table is read here: asking a drive's file system could hang.
  const plat::DriveTable drives = plat::DriveTable::Current();
  for (wchar_t letter = m_driveLetter;; ++letter) {
    // L'[' is the character after L'Z', so the search ends after Z. A start of 0 ends it at once
    // and returns false.
    if (letter < L'A' || letter >= L'[') {
      m_driveLetter = 0;
      return false;
    }
    const auto sizes = m_driveSizes.Find(letter);
    // The letter is skipped when it is not in the table, or when it was measured and found not to
    // answer. A letter with no entry yet, or one still being measured, may be taken.
    if (drives.Find(letter) == nullptr || (sizes && !sizes->answered)) continue;
    m_driveLetter = letter;
    // The callback may run on any thread; it posts the result, so OnDriveMeasured always runs on
    // the window's thread.
    m_driveSizes.MeasureLater(letter, [window = ref(), this](wchar_t measured) {
      window.PostCall([this, measured] { OnDriveMeasured(measured); });
    });
    return true;
  }
}

void CQuaysideDlg::OnDriveMeasured(wchar_t letter) {
  // A late result is dropped if the user has left the drive choice or moved on to another letter
  // meanwhile.
  if (m_closing || m_wizardState != WIZARD_STATE_CHOOSE_DRIVE || m_driveLetter != letter) return;
  const auto sizes = m_driveSizes.Find(letter);
  if (!sizes) return;
  if (sizes->answered) {
    // Same state again: ChangeState keeps the focus and rebuilds the screen with the measured
    // sizes.
    SetState(WIZARD_STATE_CHOOSE_DRIVE);  // now with its sizes
  } else {
    OnNext();  // no file system answers there
  }
}

void CQuaysideDlg::AcceptDrive(wchar_t letter) {
  m_stickNotKept = false;
  // A pin failure leads straight to the failed screen; no step that writes is tried.
  SetState(plat::PinDrive(letter) ? WIZARD_STATE_INSTALLING : WIZARD_STATE_INSTALL_FAILED);
}

void CQuaysideDlg::OnLeftDown(const plat::MouseEvent& event) {
  if (m_wizardState == WIZARD_STATE_LANGUAGE) {
    const int flag = FlagAt(event.at);
    // FlagAt returns a negative value outside every flag; the base handler still gets every click.
    if (flag >= 0) ChooseLanguage(flag);
  }
  CSkinDialog::OnLeftDown(event);
}

void CQuaysideDlg::ChooseLanguage(int flag) {
  m_languageIndex = kLanguageFlags[flag].languageIndex;
  if (LoadLanguageTable()) {
    SetState(WIZARD_STATE_CHECKING_NET);
  } else {
    FailWithoutTables();
  }
}

void CQuaysideDlg::OnMouseMove(const plat::MouseEvent& event) {
  if (m_wizardState == WIZARD_STATE_LANGUAGE) {
    const int flag = FlagAt(event.at);
    if (flag >= 0) {
      // The frame rectangle is refreshed on every move over a flag. Only a change of flag
      // repaints, and -1 means no flag is under the mouse.
      m_flagFrame = kLanguageFlags[flag].rect;
      if (m_hoverFlag != flag) {
        m_hoverFlag = flag;
        Invalidate(true);
      }
    } else if (m_hoverFlag != -1) {
      m_hoverFlag = -1;
      Invalidate(true);
    }
  }
  CSkinDialog::OnMouseMove(event);
}

void CQuaysideDlg::OnLeftDoubleClick(const plat::MouseEvent& event) {
  switch (DoubleClickZone(event.at)) {
    case BandZone::kClose:
      CloseSequence();
      break;
    case BandZone::kToggleMaximise:
      // m_sizeState comes from the last OnSize, so the toggle follows the window's real size
      // state.
      if (m_sizeState == plat::SizeType::kMaximised) {
        Restore();
      } else {
        Maximise();
      }
      break;
    case BandZone::kQuiet:
    case BandZone::kNone:
      break;
  }
}

void CQuaysideDlg::OnSize(plat::SizeType type, plat::Size size) {
  if (type == plat::SizeType::kRestored &&
      (size.width != GetSkinWidth() || size.height != GetSkinHeight())) {
    SetSkinSize(size.width, size.height, true);
  } else if (type == plat::SizeType::kMaximised) {
    // A maximised height is capped at the bottom of the work area.
    SetSkinSize(size.width, std::min(size.height, plat::WorkArea().bottom), true);
  }
  m_sizeState = type;
  CSkinDialog::OnSize(type, size);
}

void CQuaysideDlg::OnClose() {
  CloseSequence();
}

bool CQuaysideDlg::OnKeyDown(plat::Key key) {
  // Escape is the Cancel button where one is shown (the drive choice).
  if (key == plat::Key::kEscape && m_wizardState == WIZARD_STATE_CHOOSE_DRIVE &&
      m_cancelButton.IsVisible() && m_cancelButton.IsEnabled()) {
    // The same path as clicking the button, so both are checked for being shown and enabled first.
    OnCommand(IDC_CANCEL, kButtonClicked);
    return true;
  }
  // Enter never presses anything in the wizard.
  return key == plat::Key::kEnter;
}

void CQuaysideDlg::OnCommand(int id, int /*notification*/) {
  // Flag ids take precedence over the button ids. For example, kFirstFlagId + 2 gives flag 2,
  // which is chosen only on the language screen and ignored elsewhere.
  const int flag = id - kFirstFlagId;
  if (flag >= 0 && flag < static_cast<int>(kLanguageFlags.size())) {
    if (m_wizardState == WIZARD_STATE_LANGUAGE) ChooseLanguage(flag);
    return;
  }
  switch (id) {
    case IDC_NEXT:
      OnNext();
      break;
    case IDC_SELECT:
      OnSelect();
      break;
    case IDC_CANCEL:
      OnCancel();
      break;
    case IDC_EXIT:
      CloseSequence();
      break;
    case IDC_MINIMISE:
      Minimise();
      break;
    case kStaticPictureId:
    default:
      break;
  }
}

std::intptr_t CQuaysideDlg::OnPrivateMessage(unsigned message, std::intptr_t, std::intptr_t) {
  // Sent by CloseSequence once everything has been told to stop.
  if (message == kEndWizardMessage) EndDialog(IDOK);
  return 0;
}

void CQuaysideDlg::OnNext() {
  switch (m_wizardState) {
    case WIZARD_STATE_UPDATE_AVAILABLE:
      OpenSupportPage();
      ref().PostClose();
      break;
    case WIZARD_STATE_CHOOSE_DRIVE:
      // Steps one letter past the current drive. When no later letter qualifies, the search wraps
      // to D; if D finds none either, the drive choice is left as Cancel would.
      m_driveLetter = static_cast<wchar_t>(m_driveLetter + 1);
      if (FindNextDrive()) {
        SetState(WIZARD_STATE_CHOOSE_DRIVE);
        break;
      }
      m_driveLetter = L'D';
      if (FindNextDrive()) {
        SetState(WIZARD_STATE_CHOOSE_DRIVE);
      } else {
        OnCancel();
      }
      break;
    case WIZARD_STATE_PSP_FOUND:
      // A drive is accepted only when the locator found one or the user confirmed one by hand.
      // Otherwise Next does nothing.
      if (m_locator.IsFound() || (m_manualMode && m_manualConfirmed)) {
        AcceptDrive(m_offeredLetter);
      }
      break;
    case WIZARD_STATE_FINISHED:
    case WIZARD_STATE_INSTALL_FAILED:
      CloseSequence();
      break;
    default:
      break;
  }
}

void CQuaysideDlg::OnSelect() {
  switch (m_wizardState) {
    case WIZARD_STATE_CHOOSE_DRIVE:
      // The shown letter becomes the user's confirmed choice, which the found screen names.
      m_manualConfirmed = true;
      m_manualMode = true;
      m_cancelButton.Show(false);
      AcceptDrive(m_driveLetter);
      break;
    case WIZARD_STATE_CONNECT_PSP:
    case WIZARD_STATE_PSP_FOUND:
      // A new choice: the last one no longer counts, and every drive may
      // answer again.
      m_manualConfirmed = false;
      m_manualMode = false;
      m_driveSizes.Clear();
      m_driveLetter = L'D';
      // With no drive to offer, the current screen stays as it is.
      if (FindNextDrive()) SetState(WIZARD_STATE_CHOOSE_DRIVE);
      break;
    default:
      break;
  }
}

void CQuaysideDlg::OnCancel() {
  if (m_wizardState == WIZARD_STATE_CHOOSE_DRIVE) {
    // On the drive choice, Cancel drops the choice made by hand and returns to the connect screen.
    m_manualConfirmed = false;
    m_manualMode = false;
    m_cancelButton.Show(false);
    SetState(WIZARD_STATE_CONNECT_PSP);
    return;
  }
  // In every other state, Cancel stops the download and the button stays disabled.
  m_download.SetCancelled();
  m_cancelButton.Enable(false);
  m_cancelButton.Invalidate();
}

void CQuaysideDlg::CloseSequence() {
  // exchange makes the sequence run only once, even when Exit, a close and a double-click all
  // arrive.
  if (m_closing.exchange(true)) return;
  g_applicationClosing = true;
  // m_closing is already set, so a state change from OnCancel is dropped and only its other
  // effects remain.
  OnCancel();
  // Everything is told to stop at once; while they end, the window keeps
  // serving the worker and painting.
  StopThread(m_workerThread.load(), -1);
  SettingsDocument().Stop(0);
  // Dispatching keeps serving the worker's SendCalls, so a worker waiting on a state change can
  // still finish. The wait ends after kCloseWaitMs even if something still runs.
  plat::DispatchUntil([this] { return WorkerEnded() && !SettingsDocument().ThreadRunning(); },
                      kCloseWaitMs);
  m_exitButton.SetForcedState(ZNCHoverButton::kPressed);
  // Ends the dialog through OnPrivateMessage with IDOK.
  Send(kEndWizardMessage);
}

void CQuaysideDlg::OpenSupportPage() {
  std::wstring address;
  // The address comes from the online settings document; OpenWebPageOrSite gets whatever GetValue
  // leaves in it.
  SettingsDocument().GetValue(L"CUSTOMER_SUPPORT_URL", address);
  OpenWebPageOrSite(address);
}
