// Where the program's small pop-up windows go on the screen: the
// PastePicker at the caret and the category chooser at the pointer, kept
// inside the work area of the monitor holding that point (the screen less
// its taskbar, whichever edge the taskbar is on).
#pragma once

namespace platform {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const ScreenRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// The window moved, keeping its size, so that it lies inside the area: up
// and left when it passes the bottom or right edge, down and right when it
// passes the top or left one. A window larger than the area keeps its
// top-left corner in it.
ScreenRect FitInArea(ScreenRect window, const ScreenRect& area);

// The PastePicker: its top-left corner at the caret.
ScreenRect PlaceAtCaret(ScreenPoint caret, int width, int height, const ScreenRect& workArea);

// The category chooser: its bottom-right corner at the pointer, which is on
// the taskbar when the tray menu opened it.
ScreenRect PlaceAtPointer(ScreenPoint pointer, int width, int height, const ScreenRect& workArea);

}  // namespace platform
