/*
 * Reads SWAYMO_SCALE on each call; unset or empty means no override, anything else goes to
 * Scale::Parse.
 */
#include "platform/window/display_scale.h"

#include <cstdlib>

namespace plat::detail {

std::optional<Scale> ScaleOverride() {
  const char* value = std::getenv("SWAYMO_SCALE");
  if (!value || !*value) return std::nullopt;
  return Scale::Parse(value);
}

}  // namespace plat::detail
