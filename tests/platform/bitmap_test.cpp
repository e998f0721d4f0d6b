#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/picture_decoder.h"
#include "tests/support/temp_dir.h"

namespace {

// A 24-bit uncompressed BMP of width x rows whose pixel (x, y) is Colour(x, y),
// stored bottom-up or (negative height) top-down.
plat::Pixel Colour(int x, int y) {
  return static_cast<plat::Pixel>(0x10203 * (x + 1) + 0x70000 * y) & 0xFFFFFF;
}

std::vector<unsigned char> Bmp(int width, int rows, bool topDown) {
  const int stride = (width * 3 + 3) / 4 * 4;
  std::vector<unsigned char> b(54 + static_cast<std::size_t>(stride) * rows, 0);
  const auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(topDown ? -rows : rows), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < rows; ++y) {
    const std::size_t row = 54 + static_cast<std::size_t>(stride) * (topDown ? y : rows - 1 - y);
    for (int x = 0; x < width; ++x) put(row + 3 * static_cast<std::size_t>(x), Colour(x, y), 3);
  }
  return b;
}

TEST(Bitmap, PlainBmpsDecodeEveryPixelInPlace) {
  struct Case {
    int width, rows;
    bool topDown;
  };
  for (const Case c : {Case{3, 2, false}, Case{5, 3, true}, Case{4, 1, false}, Case{1, 4, true}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.rows << (c.topDown ? " top-down" : ""));
    const std::vector<unsigned char> bytes = Bmp(c.width, c.rows, c.topDown);
    plat::Bitmap out;
    ASSERT_EQ(plat::DecodePicture(bytes.data(), bytes.size(), out), plat::DecodeResult::kOk);
    ASSERT_EQ(out.width(), c.width);
    ASSERT_EQ(out.height(), c.rows);
    for (int y = 0; y < c.rows; ++y) {
      for (int x = 0; x < c.width; ++x) EXPECT_EQ(out.At(x, y), Colour(x, y)) << x << "," << y;
    }
    // Cut short by a byte: left to stb_image (which reads such a file), never
    // read past its end (the sanitizers watch).
    const std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 1);
    if (plat::DecodePicture(cut.data(), cut.size(), out) == plat::DecodeResult::kOk) {
      EXPECT_EQ(out.width(), c.width);
    }
  }
}

TEST(Bitmap, PngRoundTripKeepsEveryPixel) {
  testsupport::TempDir dir;
  plat::Bitmap picture(3, 2, 0x0000FF);
  picture.Set(0, 0, 0x123456);
  picture.Set(2, 1, 0xFEFDFC);
  const auto file = dir.path() / "p.png";
  ASSERT_TRUE(picture.SavePng(file));
  auto loaded = plat::Bitmap::Load(file);
  ASSERT_TRUE(loaded.has_value());
  ASSERT_EQ(loaded->width(), 3);
  ASSERT_EQ(loaded->height(), 2);
  EXPECT_EQ(loaded->At(0, 0), 0x123456u);
  EXPECT_EQ(loaded->At(1, 0), 0x0000FFu);
  EXPECT_EQ(loaded->At(2, 1), 0xFEFDFCu);
}

TEST(Bitmap, LoadRejectsWhatIsNotAPicture) {
  testsupport::TempDir dir;
  EXPECT_FALSE(plat::Bitmap::Load(dir.Write("t.txt", "not a picture")).has_value());
  EXPECT_FALSE(plat::Bitmap::Load(dir.path() / "missing.png").has_value());
}

}  // namespace
