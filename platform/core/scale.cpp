/*
 * Scale keeps a clamped count of quarter steps; ToDevice multiplies by it and divides by four
 * rounding down, and ToLayout searches for the layout value whose device span holds a pixel, so
 * every rectangle form builds on these two.
 */
#include "platform/core/scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace plat {
namespace {

// Rounds toward minus infinity, where C++ truncates: -6 / 4 gives q = -1 with remainder -2, the
// signs differ, so -2.
int FloorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}

}  // namespace

Scale Scale::FromQuarters(int quarters) {
  return Scale(std::clamp(quarters, kMinQuarters, kMaxQuarters));
}

Scale Scale::Nearest(double factor) {
  if (!std::isfinite(factor)) return Scale();
  return FromQuarters(static_cast<int>(std::floor(std::clamp(factor, 0.0, 10.0) * 4.0 + 0.5)));
}

std::optional<Scale> Scale::Parse(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool percent = false;
  if (!text.empty() && text.back() == '%') {
    percent = true;
    text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  // The decimal point is always a dot, whatever the locale says.
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || stop != end) return std::nullopt;
  if (percent) value /= 100.0;
  // Written negated so that a NaN fails too; values from 0.5 up to 1 pass here and Nearest clamps
  // them to 1x.
  if (!(value >= 0.5 && value <= 10.0)) return std::nullopt;
  return Nearest(value);
}

int Scale::ToDevice(int layout) const {
  return FloorDiv(static_cast<long long>(layout) * quarters_, 4);
}

int Scale::ToLayout(int device) const {
  // At 1.5x (6 quarters), device 4 starts at floor(16 / 6) = 2, climbs to 3 since ToDevice(3) = 4,
  // then stops as ToDevice(4) = 6.
  int x = FloorDiv(static_cast<long long>(device) * 4, quarters_);
  while (ToDevice(x + 1) <= device) ++x;
  while (ToDevice(x) > device) --x;
  return x;
}

Rect Scale::EdgesToDevice(const Rect& r) const {
  return {ToDevice(r.left), ToDevice(r.top), ToDevice(r.right), ToDevice(r.bottom)};
}

Rect Scale::EdgesToLayout(const Rect& r) const {
  if (r.IsEmpty()) return {};
  // Right and bottom are exclusive, so the last device pixel is mapped and one added: at 1.5x
  // device [0, 4) becomes layout [0, 3).
  return {ToLayout(r.left), ToLayout(r.top), ToLayout(r.right - 1) + 1, ToLayout(r.bottom - 1) + 1};
}

Rect Scale::PlacementToDevice(const Rect& r) const {
  return Rect::FromSize(ToDevice(r.left), ToDevice(r.top), ToDevice(r.Width()),
                        ToDevice(r.Height()));
}

Rect Scale::PlacementToLayout(const Rect& r) const {
  return Rect::FromSize(ToLayout(r.left), ToLayout(r.top), ToLayout(r.Width()),
                        ToLayout(r.Height()));
}

}  // namespace plat
