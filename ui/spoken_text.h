#pragma once
// What a screen reader says for a line drawn with markup (formatted_text.h).
#include <string>
#include <string_view>

// The text without its codes, blanks collapsed. The dots of an animation
// (" .. Searching .. ") and a closing ellipsis ("Connecting...") are left
// out, so a line whose dots only grow reads the same on every pass; a
// closing full stop stays.
std::wstring SpokenText(std::wstring_view markup);
