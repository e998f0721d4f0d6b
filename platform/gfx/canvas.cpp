/*
 * Implements the canvas drawing calls on its target bitmap. Every drawing call maps its layout
 * coordinates to device pixels with the target's ToDevice and keeps only what lies in DrawArea,
 * the bitmap's bounds cut by the clip when one is set. Copies first take the source at the
 * target's scale through AtScale, then move pixels row by row in CopyPixels, which trims both the
 * source part and the target area. Text goes through the selected font, or the stock font when
 * none is selected, and is measured in layout units. Each setter returns the previous value
 * through std::exchange so a caller can put it back.
 */
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace plat {
namespace {

// Copies the device pixels of `part` of source to the device point dest of
// target, within area (target's device pixels); skip, when given, is left out.
void CopyPixels(Bitmap& target, Point dest, const Bitmap& source, Rect part, const Rect& area,
                std::optional<Pixel> skip) {
  // The part is cut to the source's bounds first, so rows and columns outside the source are never
  // read.
  const Rect inside = part.Intersect({0, 0, source.width(), source.height()});
  if (inside.IsEmpty()) return;
  // Whatever was trimmed off the left or top of part moves the destination by as much: part.left
  // of -3 trimmed to 0 moves dest.x right by 3.
  dest.x += inside.left - part.left;
  dest.y += inside.top - part.top;
  const Rect to = Rect::FromSize(dest.x, dest.y, inside.Width(), inside.Height()).Intersect(area);
  if (to.IsEmpty()) return;
  // The source point that matches the clipped target's top-left corner, so trimming by the area
  // also skips the same source pixels.
  const Point from{inside.left + to.left - dest.x, inside.top + to.top - dest.y};
  for (int y = 0; y < to.Height(); ++y) {
    const Pixel* in = source.Row(from.y + y) + from.x;
    Pixel* out = target.Row(to.top + y) + to.left;
    if (!skip) {
      // memmove copes with rows that overlap, as when source and target share pixels.
      std::memmove(out, in, static_cast<std::size_t>(to.Width()) * sizeof(Pixel));
      continue;
    }
    for (int x = 0; x < to.Width(); ++x) {
      // Only the low 24 bits of the source pixel are compared, so bits above the colour cannot
      // stop a match.
      if ((in[x] & 0xFFFFFF) != *skip) out[x] = in[x];
    }
  }
}

}  // namespace

Rect Canvas::DrawArea() const {
  const Rect whole{0, 0, target_.width(), target_.height()};
  // The clip is held in layout units and is mapped to device pixels here, at every call.
  return state_.clip ? whole.Intersect(target_.ToDevice(*state_.clip)) : whole;
}

void Canvas::FillRect(const Rect& rect, ColorRef colour) {
  const Rect to = target_.ToDevice(rect).Intersect(DrawArea());
  const Pixel pixel = ToPixel(colour);
  for (int y = to.top; y < to.bottom; ++y) std::fill_n(target_.Row(y) + to.left, to.Width(), pixel);
}

void Canvas::Copy(Point dest, const Bitmap& source) {
  const Size size = source.layoutSize();
  Copy(dest, source, {0, 0, size.width, size.height});
}

void Canvas::Copy(Point dest, const Bitmap& source, const Rect& part) {
  // The transparent key is passed so that resampling keeps key pixels exact.
  const Bitmap& drawn = source.AtScale(target_.scale(), ToPixel(kTransparentKey));
  CopyPixels(target_, target_.ToDevice(dest), drawn, drawn.ToDevice(part), DrawArea(),
             std::nullopt);
}

void Canvas::CopyTransparent(Point dest, const Bitmap& source, ColorRef key) {
  const Size size = source.layoutSize();
  CopyTransparent(dest, source, {0, 0, size.width, size.height}, key);
}

void Canvas::CopyTransparent(Point dest, const Bitmap& source, const Rect& part, ColorRef key) {
  const Pixel skip = ToPixel(key);
  // The same key goes to the resampler and to the copy, so key pixels stay exact at every scale
  // and are then left out.
  const Bitmap& drawn = source.AtScale(target_.scale(), skip);
  CopyPixels(target_, target_.ToDevice(dest), drawn, drawn.ToDevice(part), DrawArea(), skip);
}

void Canvas::Restore() {
  // With nothing saved, the current state stays as it is.
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
}

Canvas::Background Canvas::SetBackgroundMode(Background mode) {
  return std::exchange(state_.background, mode);
}

ColorRef Canvas::SetBackgroundColour(ColorRef colour) {
  return std::exchange(state_.backgroundColour, colour);
}

ColorRef Canvas::SetTextColour(ColorRef colour) {
  return std::exchange(state_.textColour, colour);
}

const Font* Canvas::SelectFont(const Font* font) {
  return std::exchange(state_.font, font);
}

void Canvas::TextOut(Point at, std::wstring_view text) {
  if (state_.background == Background::kOpaque) {
    const Size extent = TextExtent(text);
    // The background cell is in layout units, and FillRect maps it and clips it like any fill.
    FillRect(Rect::FromSize(at.x, at.y, extent.width, extent.height), state_.backgroundColour);
  }
  font().Draw(target_, DrawArea(), target_.ToDevice(at), text, ToPixel(state_.textColour),
              target_.scale());
}

Size Canvas::TextExtent(std::wstring_view text) const {
  return {font().TextWidth(text), font().height()};
}

Size Canvas::TabbedTextExtent(std::wstring_view text) const {
  return {font().TextWidth(text, TabStop()), font().height()};
}

std::size_t Canvas::FittingLength(std::wstring_view text, int maximum, bool expandTabs) const {
  return font().FittingLength(text, maximum, expandTabs ? TabStop() : 0);
}

int Canvas::TabStop() const {
  // An average character width of 6 gives a tab stop every 48 units.
  return 8 * font().averageCharWidth();
}

}  // namespace plat
