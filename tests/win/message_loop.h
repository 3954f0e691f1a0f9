// Helpers of the Windows tests that run the message loop or change the
// clipboard as another program would.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace win_test {

// Runs the message loop until the condition holds or about two seconds pass.
template <typename Condition>
bool PumpUntil(Condition done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!done()) Sleep(10);
  }
  return done();
}

// Puts the text on the clipboard with no owner window.
inline void CopyText(const wchar_t* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
  memcpy(GlobalLock(mem), text, bytes);
  GlobalUnlock(mem);
  SetClipboardData(CF_UNICODETEXT, mem);
  CloseClipboard();
}

}  // namespace win_test
