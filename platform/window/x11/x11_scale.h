#pragma once
// Reading the desktop's DPI on X11: the Xft.dpi line of the root window's
// resource string, and Xft/DPI of the XSETTINGS manager. Internal.
#include <cstddef>
#include <optional>
#include <string_view>

namespace plat::detail {

// The value of "Xft.dpi" in an X resource string; nullopt when the string
// has none or it is not a positive number.
std::optional<double> XftDpiFromResources(std::string_view resources);
// The value of "Xft/DPI" (stored in 1024ths) in an _XSETTINGS_SETTINGS
// property; nullopt when absent or when the data is malformed.
std::optional<double> XftDpiFromXSettings(const unsigned char* data, std::size_t size);

}  // namespace plat::detail
