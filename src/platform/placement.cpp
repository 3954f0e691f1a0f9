/*
 * Moves a rectangle into an area without resizing it, each axis worked out alone.
 */
#include "platform/placement.h"

namespace platform {
namespace {

// The shift that brings [low, high) inside [areaLow, areaHigh), the low edge winning.
int Shift(int low, int high, int areaLow, int areaHigh) {
  int shift = 0;
  if (high > areaHigh) shift = areaHigh - high;
  // Tested second so that the low edge wins: for 900 to 2100 in an area of 0 to 1000, the first
  // test gives -1100, which puts low at -200, and this one makes it -900, so low lands on 0.
  if (low + shift < areaLow) shift = areaLow - low;
  return shift;
}

}  // namespace

ScreenRect FitInArea(ScreenRect window, const ScreenRect& area) {
  const int dx = Shift(window.left, window.right, area.left, area.right);
  const int dy = Shift(window.top, window.bottom, area.top, area.bottom);
  return {window.left + dx, window.top + dy, window.right + dx, window.bottom + dy};
}

ScreenRect PlaceAtCaret(ScreenPoint caret, int width, int height, const ScreenRect& workArea) {
  return FitInArea({caret.x, caret.y, caret.x + width, caret.y + height}, workArea);
}

ScreenRect PlaceAtPointer(ScreenPoint pointer, int width, int height, const ScreenRect& workArea) {
  return FitInArea({pointer.x - width, pointer.y - height, pointer.x, pointer.y}, workArea);
}

}  // namespace platform
