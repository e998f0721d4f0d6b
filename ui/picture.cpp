/*
 * Reads picture files from the program's data folder up to a size cap and decodes them into
 * bitmaps, each with a deferred loader for its "@2x" companion. LoadImageFile maps the decoder's
 * result to its own codes. The companion is read only when the bitmap calls the loader, and is
 * kept only at exactly twice the size. The file also draws pictures with a transparent key colour
 * and draws a four-edge frame.
 */
#include "ui/picture.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/fs/program_data.h"
#include "platform/gfx/picture_decoder.h"

namespace {

// Far beyond any picture of the program (its skin has 0.8 MB).
constexpr std::size_t kMaxPictureBytes = 64u << 20;

// The path of a picture file's name@2x version; empty when it has no type.
std::wstring TwicePath(std::wstring_view path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring_view::npos || (slash != std::wstring_view::npos && dot < slash)) {
    return {};
  }
  return std::wstring(path.substr(0, dot)) + L"@2x" + std::wstring(path.substr(dot));
}

// The name@2x version of a picture file, when there is one of twice its size.
std::shared_ptr<const plat::Bitmap> LoadTwice(const std::wstring& twicePath, plat::Size once) {
  if (twicePath.empty()) return nullptr;
  std::vector<unsigned char> bytes;
  if (!plat::ReadProgramData(twicePath, bytes, kMaxPictureBytes)) return nullptr;
  auto twice = std::make_shared<plat::Bitmap>();
  // Example: a 100x50 picture with a 200x101 companion is refused, and the loader returns null.
  if (plat::DecodePicture(bytes.data(), bytes.size(), *twice) != plat::DecodeResult::kOk ||
      twice->width() != 2 * once.width || twice->height() != 2 * once.height) {
    return nullptr;
  }
  return twice;
}

}  // namespace

int LoadImageFile(std::wstring_view path, Picture& out) {
  // Reset first, so every failure leaves out null.
  out.reset();
  std::vector<unsigned char> bytes;
  if (path.empty() || !plat::ReadProgramData(path, bytes, kMaxPictureBytes))
    return kImageCannotOpen;
  auto picture = std::make_unique<plat::Bitmap>();
  switch (plat::DecodePicture(bytes.data(), bytes.size(), *picture)) {
    case plat::DecodeResult::kOk:
      // Read when first drawn above 1x.
      picture->SetTwiceLoader(
          [twicePath = TwicePath(path), once = plat::Size{picture->width(), picture->height()}] {
            return LoadTwice(twicePath, once);
          });
      out = std::move(picture);
      return kImageLoaded;
    case plat::DecodeResult::kUnknownType:
      return kImageUnknownType;
    case plat::DecodeResult::kUndecodable:
      break;
  }
  // Undecodable data, and any result not listed above, ends here.
  return kImageUndecodable;
}

void DrawImageAt(plat::Canvas& dc, int x, int y, const plat::Bitmap* picture) {
  if (!picture) return;
  dc.CopyTransparent({x, y}, *picture, plat::kTransparentKey);
}

void DrawFrame(plat::Canvas& dc, int left, int top, int right, int bottom, int style,
               plat::ColorRef topColour, plat::ColorRef bottomColour, plat::ColorRef leftColour,
               plat::ColorRef rightColour) {
  // Any style other than 12 draws nothing.
  if (style != 12) return;
  dc.FillRect({left, top, right, top + 1}, topColour);
  dc.FillRect({left, bottom - 1, right, bottom}, bottomColour);
  dc.FillRect({left, top, left + 1, bottom}, leftColour);
  dc.FillRect({right - 1, top, right + 1, bottom}, rightColour);
}
