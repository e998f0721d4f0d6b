/*
 * Reads the desktop DPI from two forms: the text of the root window's resource string, scanned
 * line by line, and the binary XSETTINGS property, walked entry by entry. Both return nullopt, not
 * an error, for missing or malformed input.
 */
#include "platform/window/x11/x11_scale.h"

#include <charconv>
#include <cstdint>

namespace plat::detail {
namespace {

// Strips spaces and tabs at both ends, and a trailing carriage return from CRLF lines.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<double> XftDpiFromResources(std::string_view resources) {
  std::optional<double> found;
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    // A final line with no newline is still handled, after which the loop ends.
    resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
    const std::size_t colon = line.find(':');
    // Only a name exactly "Xft.dpi" after trimming counts; wildcard names such as "*dpi" are not
    // matched.
    if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "Xft.dpi") continue;
    const std::string_view value = Trim(line.substr(colon + 1));
    double dpi = 0;
    // The fixed format accepts no exponent, and the whole trimmed value must parse, so "96x" is
    // skipped.
    const auto [stop, error] =
        std::from_chars(value.data(), value.data() + value.size(), dpi, std::chars_format::fixed);
    // The last line of a name wins, as in the resource database.
    if (error == std::errc() && stop == value.data() + value.size() && dpi > 0) found = dpi;
  }
  return found;
}

std::optional<double> XftDpiFromXSettings(const unsigned char* data, std::size_t size) {
  // The header is 12 bytes: the byte order at 0, a serial at 4 and the entry count at 8.
  if (!data || size < 12) return std::nullopt;
  const bool bigEndian = data[0] == 1;  // MSBFirst
  const auto card16 = [&](std::size_t at) -> std::uint32_t {
    return bigEndian ? (data[at] << 8) | data[at + 1] : data[at] | (data[at + 1] << 8);
  };
  const auto card32 = [&](std::size_t at) -> std::uint32_t {
    return bigEndian ? (std::uint32_t{data[at]} << 24) | (data[at + 1] << 16) |
                           (data[at + 2] << 8) | data[at + 3]
                     : data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                           (std::uint32_t{data[at + 3]} << 24);
  };
  // Rounds up to a multiple of 4; for example, 7 becomes 8.
  const auto padded = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
  const std::uint32_t count = card32(8);
  std::size_t at = 12;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each check keeps at no larger than size, so size - at cannot wrap around.
    if (size - at < 4) return std::nullopt;
    const unsigned type = data[at];
    const std::size_t nameLength = card16(at + 2);
    at += 4;
    // For example, "Xft/DPI" has length 7, padded to 8, plus 4 bytes of serial.
    if (size - at < padded(nameLength) + 4) return std::nullopt;
    const std::string_view name(reinterpret_cast<const char*>(data + at), nameLength);
    at += padded(nameLength) + 4;  // the name, then the serial of its last change
    switch (type) {
      case 0: {  // integer
        if (size - at < 4) return std::nullopt;
        const auto value = static_cast<std::int32_t>(card32(at));
        at += 4;
        if (name == "Xft/DPI") {
          if (value <= 0) return std::nullopt;
          // For example, 147456 / 1024 = 144.
          return value / 1024.0;
        }
        break;
      }
      case 1: {  // string
        if (size - at < 4) return std::nullopt;
        const std::size_t length = card32(at);
        at += 4;
        if (size - at < padded(length)) return std::nullopt;
        at += padded(length);
        break;
      }
      case 2:  // colour: four 16-bit values
        if (size - at < 8) return std::nullopt;
        at += 8;
        break;
      default:
        return std::nullopt;
    }
  }
  // Every entry was read and none was Xft/DPI.
  return std::nullopt;
}

}  // namespace plat::detail
