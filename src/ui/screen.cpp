/*
 * Finds the usable desktop area around a point and moves windows by position only.
 */
#include "ui/screen.h"

namespace ui {

platform::ScreenRect WorkAreaAt(POINT point) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info)) {
    // Without monitor data, the primary monitor's work area stands in for it.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
  }
  return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

void MoveWindowTo(HWND window, const platform::ScreenRect& rect) {
  SetWindowPos(window, nullptr, rect.left, rect.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace ui
