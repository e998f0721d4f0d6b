#include "platform/gfx/resample.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace plat {
namespace {

// Catmull-Rom: sharp, and exact on pixel centres.
float Cubic(float x) {
  x = std::fabs(x);
  if (x < 1.0f) return (1.5f * x - 2.5f) * x * x + 1.0f;
  if (x < 2.0f) return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
  return 0.0f;
}

// The taps of one output coordinate along one axis.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Taps> MakeTaps(int from, int to) {
  std::vector<Taps> out(static_cast<std::size_t>(std::max(0, to)));
  const float ratio = static_cast<float>(from) / static_cast<float>(to);
  const float stretch = std::max(1.0f, ratio);  // widened when shrinking
  const float support = 2.0f * stretch;
  for (int i = 0; i < to; ++i) {
    const float centre = (static_cast<float>(i) + 0.5f) * ratio - 0.5f;
    const int first = std::max(0, static_cast<int>(std::ceil(centre - support)));
    const int last = std::min(from - 1, static_cast<int>(std::floor(centre + support)));
    Taps& taps = out[static_cast<std::size_t>(i)];
    taps.first = first;
    for (int s = first; s <= last; ++s) taps.weights.push_back(Cubic((s - centre) / stretch));
  }
  return out;
}

// Colour channels times coverage, and the coverage (1 for a pixel that is not
// the key, 0 for one that is).
struct Premultiplied {
  float r = 0, g = 0, b = 0, a = 0;
};

Pixel Clamped(const Premultiplied& p) {
  const auto channel = [&](float v) {
    return static_cast<Pixel>(std::clamp(static_cast<int>(std::lround(v / p.a)), 0, 255));
  };
  return (channel(p.r) << 16) | (channel(p.g) << 8) | channel(p.b);
}

// Runs body(first, last) over [0, count) in bands, one per processor (at most
// four): a window's pictures are redrawn before its first frame.
template <typename Body>
void InBands(int count, const Body& body) {
  const int bands = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  if (bands == 1 || count < 64) {
    body(0, count);
    return;
  }
  std::vector<std::thread> helpers;
  const int step = (count + bands - 1) / bands;
  for (int first = step; first < count; first += step) {
    helpers.emplace_back(
        [&body, first, last = std::min(count, first + step)] { body(first, last); });
  }
  body(0, std::min(count, step));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

Bitmap ResampleForScale(const Bitmap& picture, Scale scale, Pixel key) {
  key &= 0xFFFFFF;
  const Size layout = picture.layoutSize();
  Bitmap out = Bitmap::ForScale(layout, scale);
  if (out.empty() || picture.empty()) return out;
  const Bitmap* twice = picture.twice();
  const bool useTwice = twice && !twice->empty() && scale.quarters() > picture.scale().quarters();
  const Bitmap& source = useTwice ? *twice : picture;
  const int w = out.width();
  const int h = out.height();
  // Where each output pixel's layout pixel lies in the picture, found once
  // per column and once per row.
  std::vector<int> ownX(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) {
    ownX[static_cast<std::size_t>(x)] =
        std::clamp(picture.ToDeviceX(scale.ToLayout(x)), 0, picture.width() - 1);
  }

  // Twice-size art at exactly its own size needs no filter, only the cut.
  const bool direct = source.width() == w && source.height() == h;
  std::vector<Taps> across;
  std::vector<Taps> down;
  std::vector<Premultiplied> rows;  // the source filtered across, row by row
  if (!direct) {
    across = MakeTaps(source.width(), w);
    down = MakeTaps(source.height(), h);
    rows.resize(static_cast<std::size_t>(source.height()) * w);
    InBands(source.height(), [&](int firstRow, int lastRow) {
      for (int y = firstRow; y < lastRow; ++y) {
        const Pixel* in = source.Row(y);
        Premultiplied* line = rows.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
          const Taps& taps = across[static_cast<std::size_t>(x)];
          Premultiplied sum;
          for (std::size_t i = 0; i < taps.weights.size(); ++i) {
            const Pixel p = in[taps.first + static_cast<int>(i)] & 0xFFFFFF;
            if (p == key) continue;
            const float weight = taps.weights[i];
            sum.r += weight * static_cast<float>(p >> 16);
            sum.g += weight * static_cast<float>((p >> 8) & 0xFF);
            sum.b += weight * static_cast<float>(p & 0xFF);
            sum.a += weight;
          }
          line[x] = sum;
        }
      }
    });
  }

  InBands(h, [&](int firstRow, int lastRow) {
    for (int y = firstRow; y < lastRow; ++y) {
      const Pixel* ownRow =
          picture.Row(std::clamp(picture.ToDeviceY(scale.ToLayout(y)), 0, picture.height() - 1));
      const Pixel* sourceRow = direct ? source.Row(y) : nullptr;
      Pixel* row = out.Row(y);
      for (int x = 0; x < w; ++x) {
        const Pixel own = ownRow[ownX[static_cast<std::size_t>(x)]] & 0xFFFFFF;
        if (own == key) {
          row[x] = key;
          continue;
        }
        Pixel p = own;
        if (direct) {
          const Pixel s = sourceRow[x] & 0xFFFFFF;
          if (s != key) p = s;
        } else {
          const Taps& taps = down[static_cast<std::size_t>(y)];
          Premultiplied sum;
          for (std::size_t i = 0; i < taps.weights.size(); ++i) {
            const Premultiplied& q =
                rows[static_cast<std::size_t>(taps.first + static_cast<int>(i)) * w + x];
            const float weight = taps.weights[i];
            sum.r += weight * q.r;
            sum.g += weight * q.g;
            sum.b += weight * q.b;
            sum.a += weight * q.a;
          }
          // Mostly key around it: the picture's own pixel is the honest colour.
          if (sum.a > 0.25f) p = Clamped(sum);
        }
        row[x] = p == key ? (key ^ 1) : p;
      }
    }
  });
  return out;
}

}  // namespace plat
