// The plainest clipboard listener we can write, to tell what the system
// delivers from what a program makes of it:
//
//   clipwatch <log file> <seconds>
//
// writes "ready" to the log once it listens, then one line per
// WM_CLIPBOARDUPDATE: "<unix ms>\t<the Unicode text, first line, at most 200
// characters>" ("-" when the text cannot be read), and ends after the given
// seconds.
#include <windows.h>

#include <cstdio>
#include <string>

#include "unix_time.h"

namespace {

FILE* gLog = nullptr;

std::string FirstLine(HWND window) {
  bool open = false;
  for (int attempt = 0; attempt < 20 && !(open = OpenClipboard(window)); ++attempt) Sleep(5);
  if (!open) return "-";
  std::wstring text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      const std::size_t limit = GlobalSize(data) / sizeof(wchar_t);
      for (std::size_t i = 0; i < limit && i < 200 && chars[i] && chars[i] != L'\r' &&
                              chars[i] != L'\n';
           ++i)
        text += chars[i];
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  if (text.empty()) return "-";
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                      nullptr, nullptr);
  return utf8;
}

LRESULT CALLBACK Listen(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLIPBOARDUPDATE) {
    const long long when = UnixMilliseconds();
    std::fprintf(gLog, "%lld\t%s\n", when, FirstLine(window).c_str());
    std::fflush(gLog);
    return 0;
  }
  if (msg == WM_TIMER) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: clipwatch <log file> <seconds>\n");
    return 1;
  }
  gLog = _wfopen(argv[1], L"w");
  if (!gLog) return 2;
  WNDCLASSW cls{};
  cls.lpfnWndProc = Listen;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = L"clipwatch";
  RegisterClassW(&cls);
  HWND window = CreateWindowExW(0, L"clipwatch", L"clipwatch", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, cls.hInstance, nullptr);
  if (!window || !AddClipboardFormatListener(window)) return 3;
  SetTimer(window, 1, static_cast<UINT>(_wtoi(argv[2])) * 1000, nullptr);
  std::fprintf(gLog, "ready\n");
  std::fflush(gLog);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  RemoveClipboardFormatListener(window);
  DestroyWindow(window);
  std::fclose(gLog);
  return 0;
}
