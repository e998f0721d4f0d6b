/*
 * Implements Bitmap, which holds the pixels together with their layout size, scale and origin. It
 * adds a twice-size version, either set directly or loaded on first use, and a kept rendition for
 * another scale. Loading and PNG saving go through a FILE stream.
 */
#include "platform/gfx/bitmap.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>

#include "platform/fs/files.h"
#include "platform/gfx/picture_decoder.h"
#include "platform/gfx/resample.h"

namespace plat {
namespace {

File OpenPath(const std::filesystem::path& file, bool write) {
#ifdef _WIN32
  // The path's native string is wide on Windows, so _wfopen is used there.
  return File(_wfopen(file.c_str(), write ? L"wb" : L"rb"));
#else
  return File(std::fopen(file.c_str(), write ? "wb" : "rb"));
#endif
}

}  // namespace

// Negative sizes are clamped to 0 before the pixel vector is sized.
Bitmap::Bitmap(int width, int height, Pixel fill)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * height_, fill),
      layoutSize_{width_, height_} {}

Bitmap Bitmap::ForScale(Size layout, Scale scale, Point origin, Pixel fill) {
  // The device size is the mapped far edge minus the mapped near edge, so the picture covers
  // exactly the device pixels its region covers in a larger picture of the same scale.
  const int width = scale.ToDevice(origin.x + layout.width) - scale.ToDevice(origin.x);
  const int height = scale.ToDevice(origin.y + layout.height) - scale.ToDevice(origin.y);
  Bitmap out(width, height, fill);
  out.scale_ = scale;
  out.layoutSize_ = {std::max(0, layout.width), std::max(0, layout.height)};
  out.origin_ = origin;
  return out;
}

void Bitmap::SetTwice(std::shared_ptr<const Bitmap> twice) {
  twice_ = std::move(twice);
  twiceLoader_ = nullptr;
}

void Bitmap::SetTwiceLoader(TwiceLoader load) {
  twice_.reset();
  twiceLoader_ = std::move(load);
}

const Bitmap* Bitmap::twice() const {
  if (twiceLoader_) {
    // The loader runs on the first call only and is then dropped, so later calls return what it
    // gave, null included.
    twice_ = twiceLoader_();
    twiceLoader_ = nullptr;
  }
  return twice_.get();
}

const Bitmap& Bitmap::AtScale(Scale scale, Pixel key) const {
  if (scale == scale_) return *this;
  // Drops the top byte, so keys that differ only there share one rendition.
  key &= 0xFFFFFF;
  // The kept rendition is rebuilt when the scale or the key changes. A reference returned earlier
  // stays valid only until such a rebuild.
  if (!rendition_ || rendition_->scale_ != scale || renditionKey_ != key) {
    rendition_ = std::make_shared<const Bitmap>(ResampleForScale(*this, scale, key));
    renditionKey_ = key;
  }
  return *rendition_;
}

std::optional<Bitmap> Bitmap::Load(const std::filesystem::path& file) {
  const File stream = OpenPath(file, false);
  if (!stream) return std::nullopt;
  Bitmap out;
  if (DecodePicture(stream.get(), out) != DecodeResult::kOk) return std::nullopt;
  return out;
}

bool Bitmap::SavePng(const std::filesystem::path& file) const {
  if (empty()) return false;
  std::vector<unsigned char> rgb;
  rgb.reserve(pixels_.size() * 3);
  for (const Pixel p : pixels_) {
    // Splits 0x00RRGGBB into red, green and blue bytes, three per pixel.
    rgb.push_back(static_cast<unsigned char>(p >> 16));
    rgb.push_back(static_cast<unsigned char>(p >> 8));
    rgb.push_back(static_cast<unsigned char>(p));
  }
  const File out = OpenPath(file, true);
  if (!out) return false;
  bool written = true;
  struct Sink {
    std::FILE* file;
    bool* ok;
  } sink{out.get(), &written};
  // The writer callback returns nothing, so a short fwrite is recorded through the sink's flag.
  const auto write = [](void* context, void* data, int size) {
    auto* s = static_cast<Sink*>(context);
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), s->file) !=
        static_cast<std::size_t>(size))
      *s->ok = false;
  };
  const bool encoded =
      stbi_write_png_to_func(write, &sink, width_, height_, 3, rgb.data(), width_ * 3) != 0;
  // The flush is checked too, because buffered bytes may first fail to write there.
  return encoded && written && std::fflush(out.get()) == 0;
}

}  // namespace plat
