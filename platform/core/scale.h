#pragma once
// A display scale in quarter steps from 1 to 3, and how it maps layout units
// (the pixels of a window at 1x) to device pixels and back.
#include <optional>
#include <string_view>

#include "platform/core/geometry.h"

namespace plat {

class Scale {
 public:
  static constexpr int kMinQuarters = 4;   // 1x
  static constexpr int kMaxQuarters = 12;  // 3x

  constexpr Scale() = default;
  // Clamped into 1..3.
  static Scale FromQuarters(int quarters);
  // The nearest quarter step (0.5 rounds up), clamped into 1..3.
  static Scale Nearest(double factor);
  // "1.5", "2" or "150%"; nullopt for anything else or a value outside 0.5..10.
  static std::optional<Scale> Parse(std::string_view text);

  int quarters() const { return quarters_; }
  double factor() const { return quarters_ / 4.0; }
  bool IsOne() const { return quarters_ == kMinQuarters; }

  // Layout coordinate x covers the device pixels [ToDevice(x), ToDevice(x + 1)).
  int ToDevice(int layout) const;
  // The layout coordinate whose device span holds the device pixel; the
  // inverse of ToDevice on every value ToDevice gives.
  int ToLayout(int device) const;

  Point ToDevice(Point p) const { return {ToDevice(p.x), ToDevice(p.y)}; }
  Point ToLayout(Point p) const { return {ToLayout(p.x), ToLayout(p.y)}; }
  Size ToDevice(Size s) const { return {ToDevice(s.width), ToDevice(s.height)}; }
  Size ToLayout(Size s) const { return {ToLayout(s.width), ToLayout(s.height)}; }
  // Areas inside one window: each edge mapped, so neighbouring areas meet.
  Rect EdgesToDevice(const Rect& r) const;
  // The layout area whose device pixels cover the device area.
  Rect EdgesToLayout(const Rect& r) const;
  // Windows on the screen: the top-left corner and the size each mapped, so
  // a window of layout size W is ToDevice(W) wide wherever it stands.
  Rect PlacementToDevice(const Rect& r) const;
  Rect PlacementToLayout(const Rect& r) const;

  friend bool operator==(const Scale&, const Scale&) = default;

 private:
  constexpr explicit Scale(int quarters) : quarters_(quarters) {}
  int quarters_ = kMinQuarters;
};

}  // namespace plat
