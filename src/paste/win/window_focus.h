// Finding and activating another program's window for a paste.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace paste::win {

// Brings the window to the foreground. caret receives the caret position
// of the window that had the focus (screen coordinates) when it can be read.
void MakeWindowActive(HWND window, POINT& caret);

// Waits, at most a second and running `pump` meanwhile, until the window's
// thread has made it the active window with the keyboard focus inside it.
void WaitUntilActive(HWND window, const std::function<void()>& pump);

// The first visible top-level window, in the system's order, whose title is
// exactly this text (letter case counts), leaving out this program's own
// windows; null when there is none.
HWND HandleFromTitle(const std::string& title);

}  // namespace paste::win
