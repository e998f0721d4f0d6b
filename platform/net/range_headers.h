#pragma once
// The request headers that ask for the rest of a body, shared by both HTTP
// implementations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// "Range: bytes=N-" and "If-Range: <validator>", one header a line, each
// ended by CR LF; nullopt for a validator with a control or non-ASCII byte.
std::optional<std::string> RangeRequestHeaders(std::uint64_t offset, std::string_view ifRange);

// The value of header name in a header block ("Name: value" lines), blanks
// around it trimmed; name matched ignoring case.
std::optional<std::string> HeaderValueIn(std::string_view block, std::string_view name);

}  // namespace plat
