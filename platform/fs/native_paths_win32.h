#pragma once
// Inside platform/fs on Windows: how the file functions see a path.
#include <string>
#include <string_view>

namespace plat::fsdetail {

// Whether path starts with a drive letter and a colon.
bool HasLetter(std::wstring_view path);
// The path to hand to the system: empty when its letter is no drive.
std::wstring Native(std::wstring_view path);
// Whether a folder on the way to path (beneath its drive root), or path
// itself, is a reparse point (a link or junction that could lead off it).
bool PassesReparsePoint(const std::wstring& path);

}  // namespace plat::fsdetail
