/*
 * Activates a window, waits for it to take the focus, and finds one by title. MakeWindowActive
 * only asks for the foreground, so WaitUntilActive polls until the focus has arrived; it returns
 * nothing, and a timeout looks the same as success.
 */
#include "paste/win/window_focus.h"

#include "text/win/wide.h"

namespace paste::win {

void MakeWindowActive(HWND window, POINT& caret) {
  // Without a target there is nothing to activate.
  if (!window) return;
  // A minimized window is only restored, and caret keeps the caller's value.
  if (IsIconic(window)) {
    ShowWindow(window, SW_RESTORE);
    return;
  }
  const DWORD ownThread = GetCurrentThreadId();
  const DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE;
  if (foregroundThread == ownThread) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
    SetForegroundWindow(window);
    return;
  }
  // Sharing the foreground thread's input state lets us read its caret and
  // hand the foreground on.
  const bool attached = foregroundThread != 0 && AttachThreadInput(ownThread, foregroundThread, TRUE);
  POINT position{};
  if (GetCaretPos(&position)) {
    RECT focused{};
    if (HWND focus = GetFocus()) GetWindowRect(focus, &focused);
    caret = {position.x + focused.left, position.y + focused.top};
  }
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
  SetForegroundWindow(window);
  // Detaching comes last because GetCaretPos and GetFocus see the other thread's state only while
  // attached.
  if (attached) AttachThreadInput(ownThread, foregroundThread, FALSE);
}

void WaitUntilActive(HWND window, const std::function<void()>& pump) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  for (int waited = 0; waited < 1000; waited += 10) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Being in front is not enough: until a window of that thread has the focus, keys have no
    // control to go to.
    if (GetForegroundWindow() == window && GetGUIThreadInfo(thread, &info) &&
        info.hwndActive == window && info.hwndFocus)
      return;
    pump();
    Sleep(10);
  }
}

namespace {

struct TitleSearch {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK TestWindow(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<TitleSearch*>(lParam);
  if (!IsWindowVisible(window)) return TRUE;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) return TRUE;
  const int length = GetWindowTextLengthW(window);
  // Comparing lengths first avoids copying titles that cannot match.
  if (length != static_cast<int>(search->title.size())) return TRUE;
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  // The title can change between the two calls, so the string is cut to what was really copied.
  title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), length + 1)));
  if (title != search->title) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

HWND HandleFromTitle(const std::string& title) {
  // An empty title would match any visible untitled window of another program.
  if (title.empty()) return nullptr;
  TitleSearch search{Widen(title)};
  EnumWindows(&TestWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace paste::win
