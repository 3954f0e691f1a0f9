#include "ui/dpi.h"

#include <commctrl.h>

#include "ui/gdi.h"

namespace ui {

Dpi Dpi::Of(HWND window) {
  // Windows 10 and later; earlier systems have one DPI for every window.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow && window) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi > 0) return Dpi(static_cast<int>(dpi));
  }
  return System();
}

Dpi Dpi::System() {
  ScreenDc screen;
  return Dpi(GetDeviceCaps(screen.Get(), LOGPIXELSX));
}

void LoadToolbarImages(HWND toolbar, const Dpi& dpi, WPARAM smallSet) {
  // Each large set follows its small one: IDB_STD_LARGE_COLOR is
  // IDB_STD_SMALL_COLOR + 1, and so on.
  const WPARAM set = dpi.ToolbarImageSize() > 16 ? smallSet + 1 : smallSet;
  SendMessageW(toolbar, TB_LOADIMAGES, set, reinterpret_cast<LPARAM>(HINST_COMMCTRL));
}

ScaledDrawing::ScaledDrawing(HDC dc, int designed, int pixels)
    : dc_(dc), oldMode_(SetMapMode(dc, MM_ANISOTROPIC)) {
  SetWindowExtEx(dc_, designed, designed, &oldWindow_);
  SetViewportExtEx(dc_, pixels, pixels, &oldViewport_);
}

ScaledDrawing::~ScaledDrawing() {
  SetViewportExtEx(dc_, oldViewport_.cx, oldViewport_.cy, nullptr);
  SetWindowExtEx(dc_, oldWindow_.cx, oldWindow_.cy, nullptr);
  SetMapMode(dc_, oldMode_);
}

}  // namespace ui
