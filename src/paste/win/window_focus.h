// Finding and activating another program's window for a paste.
#pragma once

#include <windows.h>

#include <string>

namespace paste::win {

// Brings the window to the foreground. caret receives the caret position
// of the window that had the focus (screen coordinates) when it can be read.
void MakeWindowActive(HWND window, POINT& caret);

// The first visible top-level window, in the system's order, whose title is
// exactly this text (letter case counts), leaving out this program's own
// windows; null when there is none.
HWND HandleFromTitle(const std::string& title);

}  // namespace paste::win
