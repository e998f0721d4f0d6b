// The wizard at display scales 1, 1.5 and 2: the window's size and outline,
// art without a key-coloured or blue-tinged pixel at its edges, text and
// buttons where the layout puts them, scaled; at 2x the art drawn at 2x.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/wizard_fixture.h"

namespace {

using plat::Pixel;
using plat::Point;
using plat::Rect;
using plat::Scale;
using wizardtest::WizardTest;

constexpr Pixel kKey = 0x0000FF;

bool Bluish(Pixel p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return b > r + 48 && b > g + 48;
}

// The box of the caption-coloured pixels inside a device area of the frame.
Rect TextBox(const plat::Bitmap& frame, const Rect& area) {
  Rect box;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const Pixel p = frame.At(x, y);
      if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) {
        box = box.Union(Rect::FromSize(x, y, 1, 1));
      }
    }
  }
  return box;
}

TEST_F(WizardTest, DrawnSharpAndInPlaceAtEveryScale) {
  const auto skin = plat::Bitmap::Load(testsupport::SourceDir() / "dat" / "Dialog Graphic.bmp");
  ASSERT_TRUE(skin);
  struct Seen {
    int quarters;
    Rect text;  // the status line's text, device pixels
  };
  std::vector<Seen> seen;
  for (int quarters : {4, 6, 8}) {
    SCOPED_TRACE(quarters);
    const Scale s = Scale::FromQuarters(quarters);
    plat::headless::SetScale(s);
    CQuaysideDlg& dlg = OpenWizard();
    dlg.SetState(WIZARD_STATE_CHECKING_NET);
    Settle();

    // Size and outline: the screen shows exactly the skin's opaque pixels.
    const Rect device = dlg.DeviceBounds();
    ASSERT_EQ(device.Width(), s.ToDevice(630));
    ASSERT_EQ(device.Height(), s.ToDevice(440));
    const plat::Bitmap& frame = dlg.frame();
    ASSERT_EQ(frame.width(), device.Width());
    const plat::Bitmap screen = plat::headless::Screenshot();
    int edges = 0;
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        const auto keyAt = [&](int dx, int dy) {
          return skin->At(s.ToLayout(dx), s.ToLayout(dy)) == kKey;
        };
        const bool key = keyAt(x, y);
        ASSERT_EQ(screen.At(device.left + x, device.top + y), key ? 0 : frame.At(x, y))
            << x << "," << y;
        if (key) continue;
        // Art next to the key: neither the key nor a blend with it.
        const bool edge = (x > 0 && keyAt(x - 1, y)) ||
                          (x + 1 < frame.width() && keyAt(x + 1, y)) ||
                          (y > 0 && keyAt(x, y - 1)) || (y + 1 < frame.height() && keyAt(x, y + 1));
        if (!edge) continue;
        ++edges;
        ASSERT_NE(frame.At(x, y), kKey) << x << "," << y;
        ASSERT_FALSE(Bluish(frame.At(x, y))) << x << "," << y << " " << std::hex << frame.At(x, y);
      }
    }
    EXPECT_GT(edges, 20);

    // The status line: its text inside its rectangle, scaled.
    const Rect line3 = s.EdgesToDevice({15, 440 - 32, 630 - 15, 440 - 8});
    const Rect text = TextBox(frame, line3);
    ASSERT_FALSE(text.IsEmpty());
    seen.push_back({quarters, text});

    // Buttons: hit exactly at their scaled rectangles, and told to screen
    // readers there, in device pixels of the screen.
    dlg.SetState(WIZARD_STATE_FINISHED);
    Settle();
    const plat::AccessTree& tree = dlg.Accessible();
    EXPECT_EQ(tree.window.bounds, dlg.DeviceBounds());
    const auto next = std::find_if(tree.children.begin(), tree.children.end(),
                                   [](const plat::AccessNode& n) { return n.key == IDC_NEXT; });
    ASSERT_NE(next, tree.children.end());
    EXPECT_EQ(next->bounds, dlg.ClientToDevice(Button(IDC_NEXT).Bounds()));
    for (int id : {IDC_NEXT, IDC_EXIT, IDC_MINIMISE}) {
      SCOPED_TRACE(id);
      ZNCHoverButton& button = Button(id);
      ASSERT_TRUE(button.IsVisible());
      const Rect r = s.EdgesToDevice(button.Bounds());
      plat::headless::MovePointerToDevice(dlg, {r.right - 1, r.bottom - 1});
      Settle();
      EXPECT_EQ(button.state(), ZNCHoverButton::kHover);
      plat::headless::MovePointerToDevice(dlg, {r.left, r.bottom});
      Settle();
      EXPECT_NE(button.state(), ZNCHoverButton::kHover);
      plat::headless::MovePointerToDevice(dlg, {r.left, r.top});
      Settle();
      EXPECT_EQ(button.state(), ZNCHoverButton::kHover);
      plat::headless::MovePointerToDevice(dlg, {r.left - 1, r.top});
      Settle();
      EXPECT_NE(button.state(), ZNCHoverButton::kHover);
    }
    CloseWizard();
  }
  plat::headless::SetScale(Scale());
  ASSERT_EQ(seen.size(), 3u);
  const Rect one = seen[0].text;
  for (const Seen& at : seen) {
    const double f = at.quarters / 4.0;
    // Rasterised at the scaled size: as tall and as wide as the 1x text times
    // the scale (a pixel or two of hinting aside), centred where it was.
    EXPECT_NEAR(at.text.Height(), one.Height() * f, 2 + f) << at.quarters;
    EXPECT_NEAR(at.text.Width(), one.Width() * f, one.Width() * f * 0.06 + 2) << at.quarters;
    EXPECT_NEAR((at.text.left + at.text.right) / 2.0, (one.left + one.right) / 2.0 * f, 3 * f)
        << at.quarters;
  }
}

TEST_F(WizardTest, AtScaleTwoTheArtDrawnAtTwiceTheSizeIsShown) {
  const auto dat = testsupport::SourceDir() / "dat";
  const auto once = plat::Bitmap::Load(dat / "Dialog Graphic.bmp");
  const auto twice = plat::Bitmap::Load(dat / "Dialog Graphic@2x.bmp");
  ASSERT_TRUE(once && twice);
  plat::headless::SetScale(Scale::FromQuarters(8));
  CQuaysideDlg& dlg = OpenWizard();
  dlg.SetState(WIZARD_STATE_CHECKING_NET);
  Settle();
  // The title band with the emblem and the name, where nothing else is drawn:
  // the 2x skin pixel for pixel, which the 1x skin enlarged is not.
  const plat::Bitmap& frame = dlg.frame();
  int enlargedDiffers = 0;
  for (int y = 4; y < 68; ++y) {
    for (int x = 40; x < 400; ++x) {
      ASSERT_EQ(frame.At(x, y), twice->At(x, y)) << x << "," << y;
      enlargedDiffers += once->At(x / 2, y / 2) != twice->At(x, y);
    }
  }
  EXPECT_GT(enlargedDiffers, 1000);
  CloseWizard();
  plat::headless::SetScale(Scale());
}

}  // namespace
