// What fonts do alike on every system.
#include "platform/gfx/font.h"

#include <cmath>
#include <mutex>

namespace plat {
namespace {

std::mutex gTwinMutex;

int Scaled(int pixels, Scale scale) {
  return static_cast<int>(std::lround(pixels * scale.factor()));
}

}  // namespace

struct Font::ScaledTwin {
  Scale scale;
  std::shared_ptr<const Font> font;
};

const FontSpec& StockFontSpec() {
  static const FontSpec spec{L"MS Sans Serif", 13, 0, 400};
  return spec;
}

const Font& StockFont() {
  static const Font font(StockFontSpec());
  return font;
}

int Font::TextWidth(std::wstring_view text, int tabStop) const {
  return Advance(text, tabStop, std::nullopt).width;
}

std::size_t Font::FittingLength(std::wstring_view text, int maximum, int tabStop) const {
  return Advance(text, tabStop, maximum).length;
}

}  // namespace plat

namespace plat {

void Font::Draw(Bitmap& target, const Rect& clip, Point origin, std::wstring_view text,
                Pixel colour, Scale scale) const {
  if (scale.IsOne()) {
    Draw(target, clip, origin, text, colour);
    return;
  }
  std::shared_ptr<const Font> font;
  {
    const std::lock_guard lock(gTwinMutex);
    if (!twin_ || twin_->scale != scale) {
      FontSpec spec = spec_;
      spec.height = Scaled(spec.height == 0 ? StockFontSpec().height : spec.height, scale);
      spec.width = spec.width > 0 ? Scaled(spec.width, scale) : spec.width;
      twin_ = std::make_shared<ScaledTwin>(ScaledTwin{scale, std::make_shared<const Font>(spec)});
    }
    font = twin_->font;
  }
  // Each character stands where the layout put it, so the text takes the
  // room it was measured to take at 1x and nothing is cut off at a clip.
  int pen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    font->Draw(target, clip, {origin.x + scale.ToDevice(pen), origin.y}, text.substr(i, 1), colour);
    pen += TextWidth(text.substr(i, 1));
  }
}

}  // namespace plat
