/*
 * Checks the picture helpers: the result codes and pixels from LoadImageFile, the "@2x" companion
 * that may come with a loaded picture and is read only when first drawn above 1x, DrawImageAt
 * skipping pure blue, and the edges DrawFrame paints for style 12. The fixture writes PNGs into a
 * temporary folder with plat::Bitmap::SavePng and reads them back through LoadImageFile. The
 * drawing tests paint onto white bitmaps through plat::Canvas and compare the result pixel by
 * pixel.
 */
#include "ui/picture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace {

// The background of every drawing test, so any pixel that differs from it counts as drawn.
constexpr plat::Pixel kWhite = 0xFFFFFF;

// LoadImageFile takes wide paths, so each filesystem path is converted before the call.
std::wstring Wide(const std::filesystem::path& p) {
  return p.wstring();
}

class LoadImageFileTest : public ::testing::Test {
 protected:
  // A failed save is recorded as a non-fatal expectation, and the path is returned either way so
  // the rest of the test still runs.
  std::filesystem::path SavePng(const plat::Bitmap& b, const char* name) {
    const auto file = dir_.path() / name;
    EXPECT_TRUE(b.SavePng(file));
    return file;
  }
  // Every file the tests write goes under this folder.
  testsupport::TempDir dir_;
};

TEST_F(LoadImageFileTest, ResultCodes) {
  plat::Bitmap source(3, 2, 0x0000FF);
  source.Set(1, 1, 0x123456);
  const auto png = SavePng(source, "good.png");

  std::ifstream in(png, std::ios::binary);
  // Reads the whole valid PNG into memory so that a shortened copy can be written from it.
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Keeping only the first 40 bytes keeps the 8-byte PNG signature but not the image data, which
  // the table expects to give kImageUndecodable rather than kImageUnknownType.
  const auto truncated = dir_.Write("cut.png", bytes.substr(0, 40));

  struct Case {
    std::wstring path;
    int result;
  };
  // An empty path, a missing file and a folder all count as unopenable; readable files that are
  // not pictures, including a zero-byte one, count as an unknown type.
  const Case cases[] = {
      {L"", kImageCannotOpen},
      {Wide(dir_.path() / "missing.png"), kImageCannotOpen},
      {Wide(dir_.path()), kImageCannotOpen},  // a folder
      {Wide(dir_.Write("text.png", "just some text, not a picture")), kImageUnknownType},
      {Wide(dir_.Write("empty.bin", "")), kImageUnknownType},
      {Wide(truncated), kImageUndecodable},
      {Wide(png), kImageLoaded},
  };
  for (const Case& c : cases) {
    Picture out = std::make_unique<plat::Bitmap>(1, 1);  // a failure leaves it null
    // The message narrows the wide path one character at a time, which is enough to name the
    // failing case for these ASCII temporary paths.
    EXPECT_EQ(LoadImageFile(c.path, out), c.result) << std::string(c.path.begin(), c.path.end());
    // The picture must be set exactly when the result is kImageLoaded, and cleared on every
    // failure.
    EXPECT_EQ(out != nullptr, c.result == kImageLoaded);
  }

  // A fresh load checks the size and two different pixels: (1, 1) was set to 0x123456 and the rest
  // stayed 0x0000FF.
  Picture out;
  ASSERT_EQ(LoadImageFile(Wide(png), out), kImageLoaded);
  ASSERT_EQ(out->width(), 3);
  ASSERT_EQ(out->height(), 2);
  EXPECT_EQ(out->At(0, 0), 0x0000FFu);
  EXPECT_EQ(out->At(1, 1), 0x123456u);
}

// art@2x is 6 x 4, exactly twice 3 x 2, so it is kept; odd@2x is 5 x 4, so it is not.
TEST_F(LoadImageFileTest, TheTwiceSizeVersionComesAlongWhenItFits) {
  SavePng(plat::Bitmap(3, 2, 0x102030), "art.png");
  SavePng(plat::Bitmap(6, 4, 0x405060), "art@2x.png");
  SavePng(plat::Bitmap(3, 2, 0x102030), "odd.png");
  SavePng(plat::Bitmap(5, 4, 0x405060), "odd@2x.png");  // not twice the size: ignored
  Picture out;
  ASSERT_EQ(LoadImageFile(Wide(dir_.path() / "art.png"), out), kImageLoaded);
  ASSERT_NE(out->twice(), nullptr);
  // (5, 3) is the bottom-right pixel of the 6 x 4 companion.
  EXPECT_EQ(out->twice()->At(5, 3), 0x405060u);
  // At 2x the canvas draws the twice-size pixels, at 1x its own.
  plat::Bitmap frame = plat::Bitmap::ForScale({3, 2}, plat::Scale::FromQuarters(8));
  plat::Canvas(frame).Copy({0, 0}, *out);
  EXPECT_EQ(frame.At(5, 3), 0x405060u);
  // Loading into the same Picture replaces the earlier picture together with its companion.
  ASSERT_EQ(LoadImageFile(Wide(dir_.path() / "odd.png"), out), kImageLoaded);
  EXPECT_EQ(out->twice(), nullptr);
}

TEST(DrawImageAt, PureBlueIsTransparentAndNothingElse) {
  plat::Bitmap picture(3, 2, 0x0000FF);
  picture.Set(1, 0, 0x0000FE);  // (0, 0, 254)
  picture.Set(2, 1, 0x000000);
  plat::Bitmap target(6, 4, kWhite);
  plat::Canvas dc(target);
  // The picture's top-left lands at (2, 1), so its pixel (1, 0) appears at (3, 1) and its pixel
  // (2, 1) at (4, 2); every blue pixel leaves the white showing.
  DrawImageAt(dc, 2, 1, &picture);
  // A null picture draws nothing and must not fail.
  DrawImageAt(dc, 0, 0, nullptr);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      plat::Pixel want = kWhite;
      if (x == 3 && y == 1) want = 0x0000FE;
      if (x == 4 && y == 2) want = 0x000000;
      EXPECT_EQ(target.At(x, y), want) << x << "," << y;
    }
  }

  // An all-blue picture drawn over the earlier output changes nothing, including the 0x0000FE
  // pixel at (3, 1) that it covers.
  plat::Bitmap allBlue(4, 4, 0x0000FF);
  DrawImageAt(dc, 0, 0, &allBlue);
  EXPECT_EQ(target.At(0, 0), kWhite);
  EXPECT_EQ(target.At(3, 1), 0x0000FEu);
}

TEST(DrawFrame, StyleTwelveEdges) {
  const plat::ColorRef top = plat::Rgb(1, 0, 0), bottom = plat::Rgb(2, 0, 0),
                       left = plat::Rgb(3, 0, 0), right = plat::Rgb(4, 0, 0);
  plat::Bitmap b(30, 30, kWhite);
  plat::Canvas dc(b);
  // The frame spans x and y from 10 to 20; the probes show that the left edge owns the (10, 10)
  // corner and the right edge owns columns 19 and 20 from top to bottom.
  DrawFrame(dc, 10, 10, 20, 20, 12, top, bottom, left, right);

  struct Probe {
    int x, y;
    plat::ColorRef colour;
  };
  const Probe probes[] = {
      {15, 10, top},   {11, 10, top},   {18, 10, top},   {15, 19, bottom}, {11, 19, bottom},
      {10, 15, left},  {10, 10, left},  {10, 19, left},  {19, 15, right},  {20, 15, right},
      {19, 10, right}, {20, 10, right}, {19, 19, right}, {20, 19, right},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(b.At(p.x, p.y), plat::ToPixel(p.colour)) << p.x << "," << p.y;
  int inked = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) inked += b.At(x, y) != kWhite;
  // Column 10 gives 10 pixels, columns 19 and 20 give 20, and the top and bottom rows add 8 each
  // for x 11 to 18: 10 + 20 + 8 + 8 = 46.
  EXPECT_EQ(inked, 46);  // two rows of 10, column 10, columns 19 and 20: nothing more
  // Row 20 and column 21 stay white, and so do (15, 11) and (18, 18), which shows the inside is
  // not filled.
  for (const plat::Point outside :
       {plat::Point{9, 15}, {21, 15}, {15, 9}, {15, 20}, {20, 20}, {21, 10}, {15, 11}, {18, 18}})
    EXPECT_EQ(b.At(outside.x, outside.y), kWhite) << outside.x << "," << outside.y;

  plat::Bitmap other(30, 30, kWhite);
  plat::Canvas otherDc(other);
  DrawFrame(otherDc, 10, 10, 20, 20, 3, top, bottom, left, right);
  EXPECT_EQ(other.At(15, 10), kWhite);  // other styles draw nothing
}

// Removing the companion after a 1x draw shows it was never read at load time or at 1x.
TEST_F(LoadImageFileTest, TheTwiceSizeVersionIsReadOnlyWhenFirstDrawnAboveOneX) {
  SavePng(plat::Bitmap(3, 2, 0x102030), "art.png");
  const auto twice = SavePng(plat::Bitmap(6, 4, 0x405060), "art@2x.png");
  Picture out;
  ASSERT_EQ(LoadImageFile(Wide(dir_.path() / "art.png"), out), kImageLoaded);
  plat::Bitmap one(3, 2);
  plat::Canvas(one).Copy({0, 0}, *out);
  std::filesystem::remove(twice);  // loaded and drawn at 1x: not read yet
  plat::Bitmap frame = plat::Bitmap::ForScale({3, 2}, plat::Scale::FromQuarters(8));
  plat::Canvas(frame).Copy({0, 0}, *out);
  // With the companion file gone, the 2x draw shows the 1x colour, and the picture still has no
  // companion afterwards.
  EXPECT_EQ(frame.At(5, 3), 0x102030u);
  EXPECT_EQ(out->twice(), nullptr);
}

}  // namespace
