#pragma once
// Redraws a picture for another display scale (Bitmap::AtScale).
#include "platform/gfx/bitmap.h"

namespace plat {

// The picture at `scale`: the nearest larger version of it (itself or its
// twice-size version) resampled with a bicubic filter that never takes a
// key-coloured pixel into account, then cut hard: a device pixel is the key
// exactly when its layout pixel is.
Bitmap ResampleForScale(const Bitmap& picture, Scale scale, Pixel key);

}  // namespace plat
