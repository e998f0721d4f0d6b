#pragma once
// Reading a focus ring off a window's frame in tests: whether its whole band
// shows, and its contrast with the pixels either side of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/colour.h"
#include "platform/gfx/bitmap.h"
#include "platform/window/window.h"

namespace testsupport {

// The pixels of the band `inset` pixels in from the edge of `outer` (0: its
// outermost row and column), one pixel wide, inside the frame.
inline std::vector<plat::Pixel> BandPixels(const plat::Bitmap& frame, const plat::Rect& outer,
                                           int inset) {
  const plat::Rect r{outer.left + inset, outer.top + inset, outer.right - inset,
                     outer.bottom - inset};
  std::vector<plat::Pixel> pixels;
  const auto take = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < frame.width() && y < frame.height())
      pixels.push_back(frame.At(x, y));
  };
  for (int x = r.left; x < r.right; ++x) {
    take(x, r.top);
    take(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    take(r.left, y);
    take(r.right - 1, y);
  }
  return pixels;
}

// WCAG's relative luminance and contrast ratio.
inline double Luminance(plat::Pixel p) {
  const auto channel = [](unsigned v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((p >> 16) & 0xFF) + 0.7152 * channel((p >> 8) & 0xFF) +
         0.0722 * channel(p & 0xFF);
}
inline double Contrast(plat::Pixel a, plat::Pixel b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of the ring's band around `bounds` have `colour`, of how many.
struct RingCount {
  int coloured = 0;
  int total = 0;
};
inline RingCount CountRing(const plat::Bitmap& frame, const plat::Rect& bounds,
                           plat::Pixel colour) {
  const plat::Rect area = plat::Window::FocusRingArea(bounds);
  RingCount count;
  for (int inset = 0; inset < plat::Window::kFocusRingWidth; ++inset) {
    for (plat::Pixel p : BandPixels(frame, area, inset)) {
      ++count.total;
      if (p == colour) ++count.coloured;
    }
  }
  return count;
}

// The whole ring shows in `colour`, at least 3:1 against every pixel next to
// it, outside and in the gap inside.
inline ::testing::AssertionResult ShowsFocusRing(const plat::Bitmap& frame,
                                                 const plat::Rect& bounds, plat::Pixel colour) {
  const RingCount count = CountRing(frame, bounds, colour);
  if (count.total == 0 || count.coloured != count.total)
    return ::testing::AssertionFailure()
           << count.coloured << " of " << count.total << " ring pixels in the ring's colour";
  const plat::Rect area = plat::Window::FocusRingArea(bounds);
  std::vector<plat::Pixel> next = BandPixels(frame, area, -1);
  const std::vector<plat::Pixel> gap = BandPixels(frame, area, plat::Window::kFocusRingWidth);
  next.insert(next.end(), gap.begin(), gap.end());
  double least = 21;
  for (plat::Pixel p : next) least = std::min(least, Contrast(p, colour));
  if (least < 3.0) return ::testing::AssertionFailure() << "contrast only " << least << ":1";
  return ::testing::AssertionSuccess() << "contrast at least " << least << ":1";
}

inline bool ShowsNoFocusRing(const plat::Bitmap& frame, const plat::Rect& bounds,
                             plat::Pixel colour) {
  return CountRing(frame, bounds, colour).coloured == 0;
}

}  // namespace testsupport
