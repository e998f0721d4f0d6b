/*
 * Builds the two request header lines that resume a body from an offset, and finds one header's
 * value in a block of "Name: value" lines. Validators that are empty or hold a control or
 * non-ASCII byte are refused.
 */
#include "platform/net/range_headers.h"

#include <cctype>

namespace plat {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Only the end is stripped of CR and LF, since lines split at LF keep their CR.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::optional<std::string> RangeRequestHeaders(std::uint64_t offset, std::string_view ifRange) {
  if (ifRange.empty()) return std::nullopt;
  for (const char c : ifRange) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) return std::nullopt;
  }
  // Offset 1000 with validator "x1" gives "Range: bytes=1000-\r\nIf-Range: x1\r\n".
  return "Range: bytes=" + std::to_string(offset) + "-\r\nIf-Range: " + std::string(ifRange) +
         "\r\n";
}

std::optional<std::string> HeaderValueIn(std::string_view block, std::string_view name) {
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    const std::string_view line = block.substr(0, end);
    // A last line with no LF empties the block, ending the loop after it.
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 1);
    const std::size_t colon = line.find(':');
    // The first match wins for a repeated header; lines with no colon, such as a status line, are
    // skipped.
    if (colon != std::string_view::npos && EqualsIgnoringCase(Trim(line.substr(0, colon)), name)) {
      return std::string(Trim(line.substr(colon + 1)));
    }
  }
  return std::nullopt;
}

}  // namespace plat
