#pragma once
// A 32-bit picture in memory, 0x00RRGGBB per pixel, top row first
// (stands in for a DIB section / CBitmap).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/colour.h"
#include "platform/core/geometry.h"
#include "platform/core/scale.h"

namespace plat {

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, Pixel fill = 0);
  // A picture drawn for a display scale: its pixels are device pixels, its
  // size and what is drawn on it are in layout units. origin places it inside
  // a larger picture of the same scale (a control inside its window's frame)
  // so that both map layout units to the same device pixels.
  static Bitmap ForScale(Size layout, Scale scale, Point origin = {}, Pixel fill = 0);

  // Decodes a BMP or PNG file; nullopt when it cannot.
  static std::optional<Bitmap> Load(const std::filesystem::path& file);
  // Writes the picture as PNG; false on failure.
  bool SavePng(const std::filesystem::path& file) const;

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_; }  // in pixels
  bool empty() const { return width_ == 0 || height_ == 0; }

  // Device pixels per layout unit; 1 for a picture as loaded.
  Scale scale() const { return scale_; }
  Size layoutSize() const { return layoutSize_; }
  // Layout units of this picture to its own device pixels.
  int ToDeviceX(int x) const { return scale_.ToDevice(x + origin_.x) - scale_.ToDevice(origin_.x); }
  int ToDeviceY(int y) const { return scale_.ToDevice(y + origin_.y) - scale_.ToDevice(origin_.y); }
  Point ToDevice(Point p) const { return {ToDeviceX(p.x), ToDeviceY(p.y)}; }
  Rect ToDevice(const Rect& r) const {
    return {ToDeviceX(r.left), ToDeviceY(r.top), ToDeviceX(r.right), ToDeviceY(r.bottom)};
  }

  // The same picture at twice the size (its name@2x file), drawn in its
  // place at scales above 1. A loader runs when twice() is first asked for,
  // so a picture only ever drawn at 1x never reads its twice-size file.
  using TwiceLoader = std::function<std::shared_ptr<const Bitmap>()>;
  void SetTwice(std::shared_ptr<const Bitmap> twice);
  void SetTwiceLoader(TwiceLoader load);
  const Bitmap* twice() const;
  // The picture as drawn at a scale: itself at its own scale; otherwise the
  // nearest larger version resampled, with every pixel whose layout pixel is
  // the key colour set to the key and no other pixel holding it or blended
  // with it. The last one made is kept.
  const Bitmap& AtScale(Scale scale, Pixel key) const;

  Pixel* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const Pixel* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  Pixel At(int x, int y) const { return Row(y)[x]; }
  void Set(int x, int y, Pixel p) { Row(y)[x] = p; }
  Pixel* data() { return pixels_.data(); }
  const Pixel* data() const { return pixels_.data(); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> pixels_;
  Scale scale_;
  Size layoutSize_;
  Point origin_;
  mutable std::shared_ptr<const Bitmap> twice_;
  mutable TwiceLoader twiceLoader_;
  mutable std::shared_ptr<const Bitmap> rendition_;
  mutable Pixel renditionKey_ = 0;
};

}  // namespace plat
