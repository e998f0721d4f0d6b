/*
 * Registers the program's window class and creates windows of it, each message reaching the
 * Win32Window whose pointer is kept in the window's user data. It also drains the thread's message
 * queue in bounded rounds. Open registers the class, or reuses one already registered, before any
 * backend exists. The destructor unregisters the class and undoes COM only when starting it
 * succeeded. RaiseWindowWithProperty finds a top-level window by a property that
 * Win32Window::SetNamedProperty sets, and brings it to the front.
 */
#include "platform/window/win32/win32_backend.h"

#include <objbase.h>

#include "platform/window/screen_backend.h"

#include "platform/core/wide_text.h"
#include "platform/window/display.h"
#include "platform/window/display_scale.h"
#include "platform/window/win32/win32_dpi.h"

namespace plat::detail {
namespace {

constexpr wchar_t kClassName[] = L"SwaymoSetupWindow";
// Messages handled per round, so the layer's own queue is not starved.
constexpr int kMessagesPerRound = 64;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Win32Window passes itself as CreateWindowExW's last argument, so WM_NCCREATE is the first
  // place its pointer can be stored for later messages.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages sent while the window is being made or destroyed find none.
  if (window && window->hwnd() == hwnd) return window->Handle(message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct PropertySearch {
  const wchar_t* name;
  HWND found = nullptr;
};

// Returning FALSE stops EnumWindows at the first window carrying the property.
BOOL CALLBACK FindWithProperty(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<PropertySearch*>(param);
  if (!GetPropW(hwnd, search->name)) return TRUE;
  search->found = hwnd;
  return FALSE;
}

}  // namespace

std::unique_ptr<Win32Backend> Win32Backend::Open(std::string* error) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  // No background brush and no class cursor: the back buffer paints every
  // pixel and the window sets its own cursor.
  ATOM atom = RegisterClassExW(&windowClass);
  // GetClassInfoExW returns the class atom on success, so an already registered class is reused
  // rather than treated as a failure.
  if (!atom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
    atom = static_cast<ATOM>(GetClassInfoExW(instance, kClassName, &windowClass));
  }
  if (!atom) {
    if (error)
      *error = "cannot register the window class (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  return std::unique_ptr<Win32Backend>(new Win32Backend(instance, atom));
}

Win32Backend::Win32Backend(HINSTANCE instance, ATOM windowClass)
    : instance_(instance), class_(windowClass) {
  // S_FALSE also counts as started, and it needs the matching CoUninitialize too. A failure, such
  // as a thread already in another apartment, leaves comStarted_ false.
  comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

Win32Backend::~Win32Backend() {
  UnregisterClassW(kClassName, instance_);
  if (comStarted_) CoUninitialize();
}

std::unique_ptr<NativeWindow> Win32Backend::CreateNativeWindow(NativeEvents& events,
                                                               const Rect& bounds,
                                                               NativeWindow* owner) {
  auto window =
      std::make_unique<Win32Window>(*this, events, bounds, static_cast<Win32Window*>(owner));
  // A failed CreateWindowExW leaves hwnd_ null; the half-made object is dropped and the caller
  // gets null.
  if (!window->created()) return nullptr;
  return window;
}

Rect Win32Backend::WorkArea() {
  RECT area{};
  // On failure, the whole primary screen is used as edges: a 1920x1080 screen gives {0, 0, 1920,
  // 1080}.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return {area.left, area.top, area.right, area.bottom};
}

Scale Win32Backend::DisplayScale() {
  if (const auto forced = ScaleOverride()) return *forced;
  // For example, 144 DPI gives Scale::Nearest(1.5).
  return Scale::Nearest(SystemDpi() / 96.0);
}

bool Win32Backend::RaiseWindowWithProperty(const std::string& name) {
  const std::wstring wide = DecodeUtf8(name);
  PropertySearch search{wide.c_str()};
  // EnumWindows visits top-level windows in Z order, so the frontmost match is found.
  EnumWindows(FindWithProperty, reinterpret_cast<LPARAM>(&search));  // front to back
  if (!search.found) return false;
  // The window is restored first, so SetWindowPos brings it back at its normal place rather than
  // as an icon.
  if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
  SetWindowPos(search.found, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(search.found);
  return true;
}

bool Win32Backend::DispatchNativeEvents() {
  MSG message;
  int handled = 0;
  // At most kMessagesPerRound messages per call. The result is true if any were taken, which tells
  // the caller to come back for more.
  while (handled < kMessagesPerRound && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ++handled;
    // WM_QUIT is removed and counted, but never dispatched.
    if (message.message == WM_QUIT) continue;  // the layer ends its loops itself
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return handled > 0;
}

int Win32Backend::PrepareToWait() {
  // The high word of GetQueueStatus lists the kinds of messages now waiting. Any queued input
  // gives -2; an empty queue gives 0.
  return HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0 ? -2 : 0;
}

std::unique_ptr<Backend> CreateScreenBackend(std::string* error) {
  return Win32Backend::Open(error);
}

}  // namespace plat::detail
