/*
 * Turns mouse drags on a thin child window into positions in its parent. A press stores the grab
 * point and takes the capture; each move while captured goes to the callback, and the bar never
 * moves itself.
 */
#include "ui/splitter.h"

#include <windowsx.h>

namespace ui {

Splitter::Splitter(HWND parent, Orientation orientation, std::function<void(int)> onDrag)
    : orientation_(orientation), onDrag_(std::move(onDrag)) {
  Create(orientation == Orientation::Vertical ? L"StashlingVSplitter" : L"StashlingHSplitter", 0,
         WS_CHILD | WS_VISIBLE, L"", 0, 0, 0, 0, parent, nullptr);
  HCURSOR cursor = LoadCursorW(nullptr, orientation == Orientation::Vertical ? IDC_SIZEWE : IDC_SIZENS);
  // The cursor is set on the window class, so each orientation needs its own class name.
  SetClassLongPtrW(Handle(), GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
}

bool Splitter::HandleMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
  bool vertical = orientation_ == Orientation::Vertical;
  switch (msg) {
    case WM_LBUTTONDOWN:
      grabOffset_ = vertical ? GET_X_LPARAM(lParam) : GET_Y_LPARAM(lParam);
      SetCapture(Handle());
      result = 0;
      return true;
    case WM_MOUSEMOVE:
      if (GetCapture() == Handle()) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        MapWindowPoints(Handle(), GetParent(Handle()), &pt, 1);
        // Bar at 200, grabbed at 2, mouse now at 212 in the parent: the callback gets 210.
        onDrag_((vertical ? pt.x : pt.y) - grabOffset_);
      }
      result = 0;
      return true;
    case WM_LBUTTONUP:
      if (GetCapture() == Handle()) ReleaseCapture();
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace ui
