#pragma once
// What a screen reader says for a line drawn with markup (formatted_text.h).
#include <string>
#include <string_view>

// The text without its codes, blanks collapsed. Full stops at either end
// (" .. Searching .. ", an animation; "Connecting...") are left out, so a
// line whose dots only grow reads the same on every pass.
std::wstring SpokenText(std::wstring_view markup);
