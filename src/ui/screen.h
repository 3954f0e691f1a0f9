// The screen as the placement of small pop-up windows sees it.
#pragma once

#include <windows.h>

#include "platform/placement.h"

namespace ui {

// The work area (the monitor less its taskbar) of the monitor that holds
// the point, or of the nearest one.
platform::ScreenRect WorkAreaAt(POINT point);

// Moves the window (no size change, no activation) to the rectangle's top-left.
void MoveWindowTo(HWND window, const platform::ScreenRect& rect);

}  // namespace ui
