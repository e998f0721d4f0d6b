// Shows the skinned window with its buttons and then a skinned message box,
// and saves a picture of each: the screenshots of the README's "Look"
// section. Usage: swaymo-look OUTPUT-FOLDER [--headless]
// On X11 (run it under Xvfb) the pictures are taken from the screen with
// ImageMagick's import; headless, from the simulated screen.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs/drive_table.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/window/display.h"
#include "platform/window/headless/headless.h"
#include "ui/hover_button.h"
#include "ui/msg_box.h"
#include "ui/resources.h"
#include "ui/skin_constants.h"
#include "ui/skin_dialog.h"
#include "ui/text_lines.h"
#include "util/message_box.h"

namespace {

// The colour used for the page text and for every button caption.
constexpr plat::ColorRef kText = kSkinTextColour;
constexpr int kMargin = 24;  // of desktop around a window in its picture

// Set once in main from the command line and read by SavePicture.
std::filesystem::path gOutput;
bool gHeadless = false;

// The screen around a window, saved as name.png (name-150.png at 1.5 and so
// on, when the display is scaled).
bool SavePicture(const plat::Window& window, const std::string& name) {
  // A predicate that never holds turns this into a fixed pump of events, so pending paints are
  // done before the picture is taken.
  plat::DispatchUntil([] { return false; }, 300);  // let everything paint
  const plat::Rect b = window.DeviceBounds();
  // Both the bounds and the margin are in device pixels, so at a scale of 1.5 the margin of 24
  // becomes 36.
  const int margin = window.scale().ToDevice(kMargin);
  const plat::Rect area{b.left - margin, b.top - margin, b.right + margin, b.bottom + margin};
  // Converts quarters to a percentage: 4 gives 100 and no suffix, 6 gives 150 and a file such as
  // look-dialog-150.png.
  const int percent = window.scale().quarters() * 25;
  const std::filesystem::path file =
      gOutput / (name + (percent == 100 ? "" : "-" + std::to_string(percent)) + ".png");
  if (gHeadless) {
    const plat::Bitmap screen = plat::headless::Screenshot();
    plat::Bitmap part(area.Width(), area.Height());
    // Shifting the screen by minus the area's corner puts that corner at (0, 0) of the cut-out.
    plat::Canvas(part).Copy({-area.left, -area.top}, screen);
    return part.SavePng(file);
  }
  // The crop geometry is WIDTHxHEIGHT+LEFT+TOP, and the output path is single-quoted so that
  // spaces in it survive the shell; any non-zero exit status counts as failure.
  const std::string command = "import -window root -crop " + std::to_string(area.Width()) + "x" +
                              std::to_string(area.Height()) + "+" + std::to_string(area.left) +
                              "+" + std::to_string(area.top) + " '" + file.string() + "'";
  return std::system(command.c_str()) == 0;
}

// The wizard's window as the user first meets it, with made-up texts.
class LookDialog : public CSkinDialog {
 public:
  // The window sits at (kMargin, kMargin), so the desktop margin around it in the picture stays on
  // the screen.
  LookDialog()
      : CSkinDialog(plat::Rect::FromSize(kMargin, kMargin, kSkinSize.width, kSkinSize.height)),
        next_(1000, {1080, 1079, 1078, 1081}, kSkinCaptionColours),
        minimise_(1005, {282, 287, 286}, kSkinCaptionColours),
        exit_(1003, {288, 290, 289}, kSkinCaptionColours),
        cancel_(1014, {243, 242, 241}, kSkinCaptionColours),
        heading_({L"Verdana", 18, 0, 700}),
        body_({L"Verdana", 13, 0, 400}) {}

 protected:
  bool OnInitDialog() override {
    CSkinDialog::OnInitDialog();
    SetDialogIcon(kSkinIconId);
    SetSkinFolder(plat::ProgramFolder() + L"\\dat\\");
    LoadSkin(0, 0, kSkinFileName, plat::kTransparentKey);
    SetDragRect(&kDragBand);
    SetPaintCallback([this](plat::Canvas& dc) { Paint(dc); });
    SetMinimumSize(kSkinSize.width, kSkinSize.height);
    SetSkinSize(kSkinSize.width, kSkinSize.height, true);

    // The button layout below reads the skin size after the first SetSkinSize call.
    const int w = GetSkinWidth(), h = GetSkinHeight();
    const int exitWidth = exit_.pictureSize().width;
    // Minimise and exit are both laid out with the exit picture's width: with a width of 630 and a
    // 20-wide picture, minimise goes at 578 and exit at 601, ending 9 short of the right edge.
    const int minimiseX = w - 12 - 2 * exitWidth;
    Place(minimise_, {minimiseX, 8});
    Place(exit_, {minimiseX + exitWidth + 3, 8});
    // w - w / 2 rounds the centre up for odd widths (631 gives 316); half of each picture's width
    // is taken off to centre it, with Next 102 above the bottom and Cancel 50 above it.
    Place(next_, {w - w / 2 - next_.pictureSize().width / 2, h - 102});
    Place(cancel_, {w - w / 2 - cancel_.pictureSize().width / 2, h - 50});
    next_.SetCaption(L"Next", CaptionColours::All(kText));
    next_.SetButtonFont(L"Verdana", 15, 0, 16, false);
    cancel_.SetCaption(L"Cancel", CaptionColours::All(kText));
    AllowShow();
    SetSkinSize(kSkinSize.width, kSkinSize.height, true);
    return true;
  }

 private:
  // Each button is attached with exactly its picture's size at the given point.
  void Place(ZNCHoverButton& button, plat::Point at) {
    button.Attach(*this, plat::Rect::FromSize(at.x, at.y, button.pictureSize().width,
                                              button.pictureSize().height));
  }
  // A transparent background lets the skin show behind the text; the heading font is scoped to its
  // own block so the body font takes over after it; the buttons are drawn last, over the text.
  void Paint(plat::Canvas& dc) {
    dc.SetBackgroundMode(plat::Canvas::Background::kTransparent);
    dc.SetTextColour(kText);
    // The braces hold left, top, right and bottom, so the text column runs from x 90 to 540, 450
    // wide, over the skin's full height.
    const plat::Rect page{90, 0, 540, kSkinSize.height};
    {
      plat::FontScope font(dc, &heading_);
      DrawCenteredText(0, dc, page, 120, L"Connect your PSP", 0, 0);
    }
    plat::FontScope font(dc, &body_);
    TextLayout layout;
    layout.centred = true;
    DrawWrappedText(0, dc, page, 0, 170,
                    L"Plug the PSP into a USB port of this computer and choose "
                    L"\"USB Connection\" in its Settings menu.",
                    layout, nullptr, nullptr, nullptr);
    for (ZNCHoverButton* button : {&exit_, &minimise_, &next_, &cancel_}) button->Draw(dc, false);
  }

  ZNCHoverButton next_, minimise_, exit_, cancel_;
  plat::Font heading_, body_;
};

}  // namespace

// Exits with 2 on bad usage, and with 1 when the display or the dialog cannot be made or any
// picture fails to save.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: swaymo-look OUTPUT-FOLDER [--headless]\n");
    return 2;
  }
  gOutput = argv[1];
  // Only an exact "--headless" as the second argument picks the simulated screen.
  gHeadless = argc > 2 && std::string(argv[2]) == "--headless";
  std::string error;
  if (!plat::OpenDisplay(gHeadless ? plat::DisplayKind::kHeadless : plat::DisplayKind::kX11,
                         &error)) {
    std::fprintf(stderr, "swaymo-look: %s\n", error.c_str());
    return 1;
  }
  // Creates the output folder and any missing parent folders.
  std::filesystem::create_directories(gOutput);

  int failures = 0;
  LookDialog dialog;
  if (!dialog.CreateModeless()) return 1;
  failures += !SavePicture(dialog, "look-dialog");

  CMsgBox box(&dialog, MB_OKCANCEL,
              L"The memory stick has too little free space for Swaymo.\n"
              L"Free at least 24 MB on it, then press OK to try again.");
  // Posted to the dialog's queue before DoModal, so it runs inside the box's modal loop once the
  // box is up; EndDialog(IDOK) then ends that loop after the picture is taken.
  dialog.ref().PostCall([&] {
    failures += !SavePicture(box, "look-message-box");
    box.EndDialog(IDOK);
  });
  box.DoModal();
  dialog.Destroy();
  plat::CloseDisplay();
  // Each failed picture added one to the count, so any failure gives exit status 1.
  return failures == 0 ? 0 : 1;
}
