#pragma once
// The display's DPI on Windows. The calls newer than Windows 7 are looked up
// at run time, each with a fallback, so the program still starts there.
// Internal.
#include <windows.h>

namespace plat::detail {

// The DPI of the screen the window is on (GetDpiForWindow), else the
// system's.
UINT DpiForWindow(HWND hwnd);
// GetDpiForSystem, else the screen's LOGPIXELSX.
UINT SystemDpi();

}  // namespace plat::detail
