/*
 * Reads the display's DPI. The newer user32 calls are looked up at run time; failing that, it
 * reads the screen's device context, and failing that, it uses 96.
 */
#include "platform/window/win32/win32_dpi.h"

namespace plat::detail {
namespace {

// Looks only in the already loaded user32 module, never loading it. The result is null when the
// module or the export is absent.
template <typename Function>
Function User32(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                : nullptr;
}

}  // namespace

UINT SystemDpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  // The static lookup is done once, on the first call.
  static const auto getDpiForSystem = User32<GetDpiForSystemFn>("GetDpiForSystem");
  if (getDpiForSystem) {
    // A zero result is taken as failure and falls through to the device context.
    if (const UINT dpi = getDpiForSystem(); dpi > 0) return dpi;
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

UINT DpiForWindow(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32<GetDpiForWindowFn>("GetDpiForWindow");
  if (getDpiForWindow && hwnd) {
    if (const UINT dpi = getDpiForWindow(hwnd); dpi > 0) return dpi;
  }
  // A null hwnd or a missing GetDpiForWindow falls back to the system DPI.
  return SystemDpi();
}

}  // namespace plat::detail
