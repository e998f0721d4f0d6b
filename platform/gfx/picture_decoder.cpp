/*
 * Decodes PNG or BMP bytes into a Bitmap whose pixels are 0x00RRGGBB. A file is read to its end
 * into memory and handed to the byte decoder. An uncompressed 24-bit BMP is read directly; every
 * other BMP, and every PNG, goes through stb_image, which is asked for three channels. out is
 * replaced only on success, so on any failure the caller's bitmap is left as it was.
 */
#include "platform/gfx/picture_decoder.h"

#include <stb_image.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {
namespace {

// Frees stb_image's buffer on every return path.
struct StbiDeleter {
  void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

// Reads from the file's current position in 16 KiB blocks; a read error ends the data just as the
// end of the file does.
std::vector<unsigned char> ReadRest(std::FILE* file) {
  std::vector<unsigned char> bytes;
  unsigned char block[16384];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0)
    bytes.insert(bytes.end(), block, block + n);
  return bytes;
}

// The size check comes first, so a buffer shorter than the magic is never read past its end.
bool StartsWith(const unsigned char* data, std::size_t size, std::string_view magic) {
  return size >= magic.size() &&
         std::string_view(reinterpret_cast<const char*>(data), magic.size()) == magic;
}

// BMP fields are little-endian.
std::uint32_t Read32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// An uncompressed 24-bit BMP (what the program's art is), read straight into
// the picture; false for any other kind, which stb_image reads.
bool DecodePlainBmp(const unsigned char* data, std::size_t size, Bitmap& out) {
  // 54 bytes are the 14-byte file header plus the smallest, 40-byte, info header that is accepted.
  if (size < 54) return false;
  const std::uint32_t offset = Read32(data + 10);
  const std::uint32_t headerSize = Read32(data + 14);
  const auto width = static_cast<std::int32_t>(Read32(data + 18));
  const auto height = static_cast<std::int32_t>(Read32(data + 22));
  const unsigned planes = data[26] | (data[27] << 8);
  const unsigned bits = data[28] | (data[29] << 8);
  // The field at byte 30 is the compression, which must be zero. A negative height means rows
  // stored top-down; INT32_MIN is refused because its magnitude does not fit the int row count.
  if (headerSize < 40 || planes != 1 || bits != 24 || Read32(data + 30) != 0 || width <= 0 ||
      height == 0 || height == INT32_MIN) {
    return false;
  }
  const std::int64_t rows = std::llabs(static_cast<std::int64_t>(height));
  // Each row is padded up to a multiple of four bytes: a width of 5 is 15 bytes and gives a stride
  // of 16.
  const std::int64_t stride = (static_cast<std::int64_t>(width) * 3 + 3) / 4 * 4;
  // The bound is computed in 64 bits, so a huge offset or stride cannot wrap past the check.
  if (offset < 14 + headerSize || offset + stride * rows > static_cast<std::int64_t>(size))
    return false;
  Bitmap picture(width, static_cast<int>(rows));
  for (std::int64_t y = 0; y < rows; ++y) {
    // With a positive height the last stored row is the top of the picture.
    const unsigned char* src = data + offset + stride * (height > 0 ? rows - 1 - y : y);
    Pixel* dst = picture.Row(static_cast<int>(y));
    for (int x = 0; x < width; ++x, src += 3)
      dst[x] = (Pixel{src[2]} << 16) | (Pixel{src[1]} << 8) | src[0];
  }
  out = std::move(picture);
  return true;
}

}  // namespace

DecodeResult DecodePicture(std::FILE* file, Bitmap& out) {
  if (!file) return DecodeResult::kUnknownType;
  const std::vector<unsigned char> bytes = ReadRest(file);
  return DecodePicture(bytes.data(), bytes.size(), out);
}

DecodeResult DecodePicture(const unsigned char* data, std::size_t size, Bitmap& out) {
  // stb_image takes its length as an int.
  if (size > static_cast<std::size_t>(INT_MAX)) return DecodeResult::kUndecodable;
  using namespace std::string_view_literals;
  if (!StartsWith(data, size, "\x89PNG\r\n\x1a\n"sv) && !StartsWith(data, size, "BM"sv))
    return DecodeResult::kUnknownType;
  // A BMP that the plain reader refuses still gets a try with stb_image.
  if (StartsWith(data, size, "BM"sv) && DecodePlainBmp(data, size, out)) return DecodeResult::kOk;
  int width = 0, height = 0, channels = 0;
  const std::unique_ptr<unsigned char, StbiDeleter> rgb(
      stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 3));
  if (!rgb || width <= 0 || height <= 0) return DecodeResult::kUndecodable;
  Bitmap picture(width, height);
  const unsigned char* src = rgb.get();
  for (int y = 0; y < height; ++y) {
    Pixel* dst = picture.Row(y);
    for (int x = 0; x < width; ++x, src += 3)
      dst[x] = (Pixel{src[0]} << 16) | (Pixel{src[1]} << 8) | src[2];
  }
  out = std::move(picture);
  return DecodeResult::kOk;
}

}  // namespace plat
