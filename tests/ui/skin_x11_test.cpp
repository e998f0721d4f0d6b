// The skinned dialog, a hover button and the message box on a real X server
// (the suite runs on an Xvfb of its own): the outline as the server holds it, the
// painted skin, a click, dragging, and a box answered with the pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/window/display.h"
#include "platform/window/x11/x11.h"
#include "tests/ui/ui_test_support.h"
#include "ui/hover_button.h"
#include "ui/msg_box.h"
#include "ui/skin_constants.h"
#include "ui/skin_dialog.h"
#include "util/message_box.h"
// Xlib last: it defines macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

namespace {

// The command id given to the button; the click test expects OnCommand to receive exactly this id,
// once.
constexpr int kNextId = 1000;

// A minimal skinned dialog with one hover button; it records the commands it receives instead of
// acting on them, so the tests can check clicks.
class Wizardish : public CSkinDialog {
 public:
  // The dialog's origin is (50, 40) in layout units; the pointer tests add this offset to
  // dialog-relative points to get screen points.
  Wizardish() : CSkinDialog(plat::Rect::FromSize(50, 40, kSkinSize.width, kSkinSize.height)) {}
  std::vector<int> commands;
  // Public so that the tests can read the button's state and bounds.
  ZNCHoverButton next{kNextId, {1080, 1079, 1078, 1081}, kSkinCaptionColours};

 protected:
  bool OnInitDialog() override {
    CSkinDialog::OnInitDialog();
    SetDialogIcon(kSkinIconId);
    // The skin folder comes from the source tree and is set before LoadSkin is called with a bare
    // file name.
    SetSkinFolder(testsupport::SourceDir().wstring() + L"\\dat\\");
    LoadSkin(0, 0, kSkinFileName, plat::kTransparentKey);
    SetDragRect(&kDragBand);
    // The paint callback draws the button's face over the skin; the test checks this by finding a
    // pixel inside the button that differs from the skin image.
    SetPaintCallback([this](plat::Canvas& dc) { next.Draw(dc, false); });
    SetMinimumSize(kSkinSize.width, kSkinSize.height);
    AllowShow();
    SetSkinSize(kSkinSize.width, kSkinSize.height, true);
    // The 1 x 1 rectangle gives only the position; the test later expects the button to be 220
    // wide.
    next.Attach(*this, plat::Rect::FromSize(200, 300, 1, 1));
    next.SetCaption(L"Next", CaptionColours::All(kSkinTextColour));
    return true;
  }
  void OnCommand(int id, int) override { commands.push_back(id); }
};

class SkinX11Test : public ::testing::Test {
 protected:
  // Besides the program's own display connection, a second Xlib connection (probe_) reads window
  // state from the server and injects input through XTest, so the checks see what the server holds
  // and not the program's own bookkeeping.
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr)
      GTEST_SKIP() << "no X display (run under tests/support/with_xvfb.sh)";
    std::string error;
    ASSERT_TRUE(plat::OpenDisplay(plat::DisplayKind::kX11, &error)) << error;
    probe_ = XOpenDisplay(nullptr);
    ASSERT_NE(probe_, nullptr);
    // TearDown resets the resource folder to empty so that later tests do not inherit it.
    SetResourceFolder(testsupport::SourceDir().wstring() + L"\\res\\");
  }
  void TearDown() override {
    SetResourceFolder(L"");
    plat::CloseDisplay();
    if (probe_ != nullptr) XCloseDisplay(probe_);
  }
  // IsViewable holds only when the window and all its ancestors are mapped, so this waits for the
  // dialog to really be on the screen, not only created.
  bool Viewable(const plat::Window& window) {
    XWindowAttributes a{};
    return XGetWindowAttributes(probe_, plat::x11::WindowId(window), &a) &&
           a.map_state == IsViewable;
  }
  // The pointer to a screen point, with the button pressed or released.
  void Pointer(plat::Point screen, int press = -1) {
    // Screen -1 makes XTest move the pointer on the screen it is already on.
    XTestFakeMotionEvent(probe_, -1, screen.x, screen.y, CurrentTime);
    // The default of -1 only moves the pointer; 1 presses and 0 releases button 1. XFlush sends
    // the events without waiting, so callers then pump the program's loop until it reacts.
    if (press >= 0) XTestFakeButtonEvent(probe_, 1, press ? True : False, CurrentTime);
    XFlush(probe_);
  }
  unsigned long ShownPixel(const plat::Window& window, plat::Point at) {
    XSync(probe_, False);
    XImage* image =
        XGetImage(probe_, plat::x11::WindowId(window), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    // All bits set cannot match a real pixel, because every pixel read here is masked to 24 bits.
    if (image == nullptr) return ~0ul;
    // Keeps only the low 24 bits so the value can be compared with the skin bitmap's pixels
    // whatever the window's depth.
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }
  Display* probe_ = nullptr;
};

TEST_F(SkinX11Test, SkinnedDialogAndButtonOnTheServer) {
  const auto skin = plat::Bitmap::Load(testsupport::SourceDir() / "dat" / kSkinFileNameUtf8);
  ASSERT_TRUE(skin.has_value());
  Wizardish dialog;
  ASSERT_TRUE(dialog.CreateModeless());
  ASSERT_TRUE(plat::DispatchUntil([&] { return Viewable(dialog); }, 10000));
  plat::DispatchPending();
  EXPECT_EQ(uitest::ShownBox(), nullptr);  // the outline was taken

  int count = 0, ordering = 0;
  // The bounding shape is the set of rectangles where the window exists on the server.
  XRectangle* shape =
      XShapeGetRectangles(probe_, plat::x11::WindowId(dialog), ShapeBounding, &count, &ordering);
  ASSERT_NE(shape, nullptr);
  const auto inShape = [&](int x, int y) {
    for (int i = 0; i < count; ++i) {
      const XRectangle& r = shape[i];
      if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
    }
    return false;
  };
  // The top-left corner is outside the shape while (315, 220) and (2, 100) are inside, so the
  // outline is not a plain rectangle.
  EXPECT_FALSE(inShape(0, 0));
  EXPECT_TRUE(inShape(315, 220));
  EXPECT_TRUE(inShape(2, 100));
  XFree(shape);

  // The skin is on the screen, and the button's face over it.
  EXPECT_EQ(ShownPixel(dialog, {315, 150}), skin->At(315, 150));
  const plat::Rect button = dialog.next.Bounds();
  EXPECT_EQ(button.Width(), 220);
  EXPECT_NE(ShownPixel(dialog, {button.left + 4, button.top + 12}),
            skin->At(button.left + 4, button.top + 12));

  // A click on the button.
  const plat::Point onButton{50 + button.left + 20, 40 + button.top + 10};
  Pointer(onButton);
  // Each step waits until the button reaches the state the next step needs, so a press is never
  // injected before the move has been handled.
  ASSERT_TRUE(plat::DispatchUntil([&] { return dialog.next.state() == 2; }, 10000));
  Pointer(onButton, 1);
  ASSERT_TRUE(plat::DispatchUntil([&] { return dialog.next.state() == 3; }, 10000));
  Pointer(onButton, 0);
  // The command arrives on release; comparing the whole vector also proves that it came only once.
  ASSERT_TRUE(plat::DispatchUntil([&] { return !dialog.commands.empty(); }, 10000));
  EXPECT_EQ(dialog.commands, std::vector<int>{kNextId});

  // Dragged by the title band.
  Pointer({50 + 200, 40 + 15});
  Pointer({50 + 200, 40 + 15}, 1);
  // A predicate that never holds makes DispatchUntil pump events for a fixed time, so the press is
  // handled before the move starts.
  plat::DispatchUntil([] { return false; }, 100);
  Pointer({50 + 260, 40 + 55});
  ASSERT_TRUE(plat::DispatchUntil(
      [&] { return dialog.Bounds() == plat::Rect::FromSize(110, 80, 630, 440); }, 10000));
  Pointer({50 + 260, 40 + 55}, 0);
  plat::DispatchUntil([] { return false; }, 100);
  // After the release, the dialog must have let go of the pointer.
  EXPECT_FALSE(dialog.HasCapture());
}

TEST_F(SkinX11Test, MessageBoxAnsweredWithThePointer) {
  plat::Window owner;
  ASSERT_TRUE(owner.Create(plat::Rect::FromSize(30, 20, 630, 440)));
  owner.Show();
  CMsgBox box(&owner, MB_OKCANCEL, L"Try again?");
  // The box is created and shown inside DoModal's loop, so the answer posts itself again until the
  // server reports the box viewable, and only then clicks button(1), which the test expects to
  // give IDCANCEL.
  std::function<void()> answer = [&] {
    if (!Viewable(box)) {
      // The lambda captures the std::function by reference so it can post itself again; the
      // function lives until the end of the test, past DoModal.
      owner.ref().PostCall(answer);
      return;
    }
    const plat::Rect cancel = box.button(1).Bounds();
    // The button's bounds are relative to the box, so the box's screen origin is added, and (10,
    // 10) moves the click inside the button.
    const plat::Point at{box.Bounds().left + cancel.left + 10, box.Bounds().top + cancel.top + 10};
    Pointer(at);
    Pointer(at, 1);
    Pointer(at, 0);
  };
  // Posted before DoModal so that it runs inside the box's modal loop.
  owner.ref().PostCall(answer);
  EXPECT_EQ(box.DoModal(), IDCANCEL);
  owner.Destroy();
}

// Xft.dpi 144 on the root window: the skinned window is 945 x 660 and shaped
// at 1.5; a new value set while it runs rescales it.
TEST_F(SkinX11Test, ScaleFromTheRootResourcesAndItsChanges) {
  // Replaces the root window's RESOURCE_MANAGER property, where the Xft.dpi resource is read.
  const auto setDpi = [&](const char* resources) {
    XChangeProperty(probe_, DefaultRootWindow(probe_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources),
                    static_cast<int>(strlen(resources)));
    XSync(probe_, False);
  };
  // Deletes the property on every way out of the test, failed ASSERTs included, so later tests do
  // not start at a scaled DPI.
  struct Restore {
    Display* probe;
    ~Restore() {
      XDeleteProperty(probe, DefaultRootWindow(probe), XA_RESOURCE_MANAGER);
      XSync(probe, False);
    }
  } restore{probe_};
  // The display is closed and opened again so that the new DPI is in place when the program
  // connects: 144 gives a scale of 1.5 and 192 gives 2, both measured against 96.
  plat::CloseDisplay();
  setDpi("Xft.antialias:\t1\nXft.dpi:\t144\n");
  std::string error;
  ASSERT_TRUE(plat::OpenDisplay(plat::DisplayKind::kX11, &error)) << error;

  Wizardish dialog;
  ASSERT_TRUE(dialog.CreateModeless());
  ASSERT_TRUE(plat::DispatchUntil([&] { return Viewable(dialog); }, 10000));
  plat::DispatchPending();
  const auto size = [&] {
    XSync(probe_, False);
    XWindowAttributes a{};
    XGetWindowAttributes(probe_, plat::x11::WindowId(dialog), &a);
    return plat::Size{a.width, a.height};
  };
  // 630 x 1.5 = 945 and 440 x 1.5 = 660.
  EXPECT_EQ(size(), (plat::Size{945, 660}));
  EXPECT_EQ(dialog.Bounds().Width(), 630);  // the layout keeps its units
  const auto shapeExtent = [&] {
    int count = 0, ordering = 0;
    XRectangle* shape =
        XShapeGetRectangles(probe_, plat::x11::WindowId(dialog), ShapeBounding, &count, &ordering);
    plat::Rect extent;
    for (int i = 0; i < count; ++i) {
      extent = extent.Union(
          plat::Rect::FromSize(shape[i].x, shape[i].y, shape[i].width, shape[i].height));
    }
    if (shape) XFree(shape);
    return std::pair{count, extent};
  };
  const auto [count, extent] = shapeExtent();
  EXPECT_GT(count, 1);  // shaped, not a plain rectangle
  // The bounds leave a few pixels of slack at the edges, but the shape must still reach nearly the
  // whole 945 x 660 window and never go beyond its right edge.
  EXPECT_GE(extent.Width(), 940);
  EXPECT_LE(extent.right, 945);
  EXPECT_GE(extent.Height(), 655);

  // The desktop's DPI changes while the program runs.
  setDpi("Xft.dpi:\t192\n");
  ASSERT_TRUE(plat::DispatchUntil(
      [&] {
        // 630 x 2 = 1260 and 440 x 2 = 880.
        return size() == plat::Size{1260, 880};
      },
      10000))
      << size().width << "x" << size().height;
  // Eight quarters is a scale of 2, matching 192 against 96.
  EXPECT_EQ(dialog.scale().quarters(), 8);
  EXPECT_LE(shapeExtent().second.right, 1260);
  EXPECT_GE(shapeExtent().second.Width(), 1250);
}

}  // namespace
