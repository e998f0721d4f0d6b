#pragma once
// Where a window's display scale comes from, before what the system says:
// SWAYMO_SCALE ("1.5", "2", "150%") overrides every backend.
#include <optional>

#include "platform/core/scale.h"

namespace plat::detail {

// The scale SWAYMO_SCALE names; nullopt when unset or not a scale.
std::optional<Scale> ScaleOverride();

}  // namespace plat::detail
