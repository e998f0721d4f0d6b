// Display scale: the mapping of layout units to device pixels, the scale a
// user writes, pictures redrawn for a scale, and canvases and windows at one.
#include <gtest/gtest.h>

#include "platform/core/scale.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/window/display.h"
#include "platform/window/headless/headless.h"
#include "tests/support/headless_display.h"

namespace {

using plat::Bitmap;
using plat::Pixel;
using plat::Point;
using plat::Rect;
using plat::Scale;

constexpr Pixel kKey = 0x0000FF;

TEST(ScaleTest, LayoutAndDeviceMapBothWays) {
  for (int quarters = Scale::kMinQuarters; quarters <= Scale::kMaxQuarters; ++quarters) {
    const Scale s = Scale::FromQuarters(quarters);
    for (int x = -50; x <= 700; ++x) {
      ASSERT_EQ(s.ToLayout(s.ToDevice(x)), x) << quarters << " " << x;
      ASSERT_LT(s.ToDevice(x), s.ToDevice(x + 1));  // every unit covers a pixel at least
      const int d = s.ToDevice(x) + (s.ToDevice(x + 1) - s.ToDevice(x)) - 1;
      ASSERT_EQ(s.ToLayout(d), x);  // every pixel of the span maps back
    }
    EXPECT_EQ(s.PlacementToDevice(Rect::FromSize(7, 3, 630, 440)).Width(), 630 * quarters / 4);
    EXPECT_EQ(s.PlacementToLayout(s.PlacementToDevice(Rect::FromSize(-9, 5, 631, 441))),
              Rect::FromSize(-9, 5, 631, 441));
  }
  const Scale half = Scale::FromQuarters(6);
  EXPECT_EQ(half.ToDevice(630), 945);
  EXPECT_EQ(half.ToDevice(440), 660);
  EXPECT_EQ(half.EdgesToLayout({1, 1, 4, 4}), (Rect{1, 1, 3, 3}));
}

TEST(ScaleTest, ParsesWhatAUserWrites) {
  struct Case {
    const char* text;
    int quarters;  // 0: refused
  } cases[] = {{"1", 4},    {"1.5", 6},  {"2", 8},    {"150%", 6}, {" 2.0 ", 8}, {"1.3", 5},
               {"1.37", 5}, {"1.38", 6}, {"0.5", 4},  {"4", 12},   {"10", 12},   {"", 0},
               {"abc", 0},  {"1,5", 0},  {"-2", 0},   {"0", 0},    {"nan", 0},   {"inf", 0},
               {"1e3", 0},  {"11", 0},   {"1.5x", 0}, {"%", 0}};
  for (const Case& c : cases) {
    const auto parsed = Scale::Parse(c.text);
    if (c.quarters == 0) {
      EXPECT_FALSE(parsed) << c.text;
    } else {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(parsed->quarters(), c.quarters) << c.text;
    }
  }
  EXPECT_EQ(Scale::Nearest(144 / 96.0).quarters(), 6);
  EXPECT_EQ(Scale::Nearest(120 / 96.0).quarters(), 5);
  EXPECT_EQ(Scale::Nearest(72 / 96.0).quarters(), 4);
}

// A picture with a round opaque blob on the key, in a colour far from blue,
// and its twice-size version drawn alike.
Bitmap Blob(int size, int factor) {
  Bitmap b(size * factor, size * factor, kKey);
  const double c = size * factor / 2.0;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const int lx = x / factor;
      const int ly = y / factor;
      const double dx = lx + 0.5 - size / 2.0;
      const double dy = ly + 0.5 - size / 2.0;
      if (dx * dx + dy * dy > (size / 2.0 - 1) * (size / 2.0 - 1)) continue;
      const double gx = (x + 0.5 - c) / c;
      b.Set(x, y, 0xC04020 + (static_cast<Pixel>(64 * (gx + 1)) << 8));
    }
  }
  return b;
}

bool Bluish(Pixel p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return b > r + 48 && b > g + 48;
}

TEST(ScaleTest, PicturesAtAScaleKeepTheKeyHardAndNoBlueFringe) {
  Bitmap picture = Blob(40, 1);
  picture.SetTwice(std::make_shared<const Bitmap>(Blob(40, 2)));
  Bitmap plain = Blob(40, 1);  // no twice-size version: drawn up from 1x
  for (const Bitmap* source : {&picture, &plain}) {
    for (int quarters : {5, 6, 7, 8, 10, 12}) {
      const Scale s = Scale::FromQuarters(quarters);
      const Bitmap& drawn = source->AtScale(s, kKey);
      ASSERT_EQ(drawn.width(), s.ToDevice(40));
      for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
          const bool key = source->At(s.ToLayout(x), s.ToLayout(y)) == kKey;
          const Pixel p = drawn.At(x, y);
          ASSERT_EQ(p == kKey, key) << quarters << " at " << x << "," << y;
          if (!key) {
            ASSERT_FALSE(Bluish(p)) << quarters << " at " << x << "," << y << " " << p;
          }
        }
      }
    }
  }
  // The twice-size art is what 2x shows, pixel for pixel inside the outline.
  const Bitmap& twice = picture.AtScale(Scale::FromQuarters(8), kKey);
  EXPECT_EQ(twice.At(40, 40), picture.twice()->At(40, 40));
  EXPECT_EQ(twice.At(41, 40), picture.twice()->At(41, 40));
}

TEST(ScaleTest, CanvasDrawsLayoutUnitsInDevicePixels) {
  Bitmap frame = Bitmap::ForScale({20, 10}, Scale::FromQuarters(6));
  ASSERT_EQ(frame.width(), 30);
  ASSERT_EQ(frame.height(), 15);
  plat::Canvas canvas(frame);
  canvas.FillRect({2, 2, 4, 4}, 0x000000FF);  // red, as a COLORREF
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 3 && x < 6 && y >= 3 && y < 6;
      ASSERT_EQ(frame.At(x, y) == 0xFF0000, inside) << x << "," << y;
    }
  }
  // A clip in layout units clips device pixels.
  canvas.SetClip({0, 0, 3, 10});
  canvas.FillRect({0, 0, 20, 1}, 0x0000FF00);
  EXPECT_EQ(frame.At(3, 0), 0x00FF00u);
  EXPECT_EQ(frame.At(4, 0), 0x000000u);
}

class ScaledWindowTest : public testsupport::HeadlessDisplayTest {};

class Probe : public plat::Window {
 public:
  Point lastDown{-1, -1};

 protected:
  void OnLeftDown(const plat::MouseEvent& e) override { lastDown = e.at; }
};

TEST_F(ScaledWindowTest, WindowMapsPlacementShapeAndInputAtItsScale) {
  plat::headless::SetScale(Scale::FromQuarters(6));
  Probe window;
  ASSERT_TRUE(window.Create(Rect::FromSize(10, 20, 100, 50)));
  EXPECT_EQ(window.Bounds(), Rect::FromSize(10, 20, 100, 50));
  EXPECT_EQ(window.DeviceBounds(), Rect::FromSize(15, 30, 150, 75));
  EXPECT_EQ(window.frame().width(), 150);
  EXPECT_EQ(window.ClientToDevice(Point{2, 2}), (Point{18, 33}));
  EXPECT_EQ(window.DeviceToClient(Point{18, 33}), (Point{2, 2}));
  EXPECT_EQ(window.ClientToDevice(Rect{0, 0, 3, 3}), (Rect{15, 30, 19, 34}));
  ASSERT_TRUE(window.SetShape({{0, 0, 100, 25}}));
  window.Show();
  plat::DispatchPending();
  const Bitmap screen = plat::headless::Screenshot();
  EXPECT_NE(screen.At(15 + 149, 30 + 36), 0u);  // the shape's last device row
  EXPECT_EQ(screen.At(15 + 149, 30 + 38), 0u);  // below it: nothing shown

  // Input arrives in layout units.
  plat::headless::Click(window, {40, 10});
  plat::DispatchPending();
  EXPECT_EQ(window.lastDown, (Point{40, 10}));

  // A change of scale keeps the top-left corner on the screen and the layout
  // size, and redraws at the new scale.
  plat::headless::ChangeScale(window, Scale::FromQuarters(8));
  EXPECT_EQ(window.scale(), Scale::FromQuarters(8));
  EXPECT_EQ(window.DeviceBounds(), Rect::FromSize(14, 30, 200, 100));
  EXPECT_EQ(window.Bounds().Width(), 100);
  EXPECT_EQ(window.frame().width(), 200);
  const Rect suggested = Rect::FromSize(300, 200, 250, 125);
  plat::headless::ChangeScale(window, Scale::FromQuarters(10), &suggested);
  EXPECT_EQ(window.DeviceBounds(), suggested);
  EXPECT_EQ(window.Bounds(), Rect::FromSize(120, 80, 100, 50));
  // The work area is the display's, at the display's scale.
  EXPECT_EQ(plat::WorkArea(), Rect::FromSize(0, 0, 1280, 693));  // 1920 x 1040 at 1.5
}

}  // namespace
