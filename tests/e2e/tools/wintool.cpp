// A small Windows program the end-to-end tests run inside the test prefix to
// see what a user sees: the top-level windows, and where a menu item is on
// screen so that the test can click it.
//
//   wintool windows                 one line per top-level window:
//                                   hwnd<TAB>pid<TAB>visible<TAB>left,top,right,bottom<TAB>class<TAB>title
//   wintool menukeys <n>            presses Down n times in the open pop-up menu, then Enter
//   wintool texts <hwnd>            class<TAB>text of every child window (a message box's text)
//   wintool syscommand <hwnd> <minimize|close>
//                                   what the caption buttons send
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

BOOL CALLBACK PrintWindow(HWND hwnd, LPARAM) {
  wchar_t cls[256] = L"", title[512] = L"";
  GetClassNameW(hwnd, cls, 256);
  InternalGetWindowText(hwnd, title, 512);  // sends no message: a hung window cannot block us
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  RECT r{};
  GetWindowRect(hwnd, &r);
  std::printf("%llu\t%lu\t%d\t%ld,%ld,%ld,%ld\t%s\t%s\n",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)), pid,
              IsWindowVisible(hwnd) ? 1 : 0, r.left, r.top, r.right, r.bottom,
              Utf8(cls).c_str(), Utf8(title).c_str());
  return TRUE;
}

// Menus cannot be read from another process under Wine, so the test walks
// the open pop-up menu with the keyboard, as a user without a mouse would:
// `downs` presses of Down from the top, then Enter.
int MenuKeys(int downs) {
  HWND menuWindow = nullptr;
  while ((menuWindow = FindWindowExW(nullptr, menuWindow, L"#32768", nullptr)) != nullptr)
    if (IsWindowVisible(menuWindow)) break;
  if (!menuWindow) return 2;
  auto press = [&](WPARAM key) {
    PostMessageW(menuWindow, WM_KEYDOWN, key, 1);
    PostMessageW(menuWindow, WM_KEYUP, key, 0xC0000001);
  };
  for (int i = 0; i < downs; ++i) press(VK_DOWN);
  press(VK_RETURN);
  return 0;
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM) {
  wchar_t cls[256] = L"", text[2048] = L"";
  GetClassNameW(hwnd, cls, 256);
  InternalGetWindowText(hwnd, text, 2048);
  std::printf("%s\t%s\n", Utf8(cls).c_str(), Utf8(text).c_str());
  return TRUE;
}

HWND ParseHwnd(const wchar_t* s) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(s, nullptr, 10)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && std::wcscmp(argv[1], L"windows") == 0) {
    EnumWindows(PrintWindow, 0);
    return 0;
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"menukeys") == 0) return MenuKeys(_wtoi(argv[2]));
  if (argc >= 3 && std::wcscmp(argv[1], L"texts") == 0) {
    EnumChildWindows(ParseHwnd(argv[2]), PrintChild, 0);
    return 0;
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"syscommand") == 0) {
    HWND hwnd = ParseHwnd(argv[2]);
    WPARAM cmd = std::wcscmp(argv[3], L"close") == 0 ? SC_CLOSE : SC_MINIMIZE;
    PostMessageW(hwnd, WM_SYSCOMMAND, cmd, 0);
    return 0;
  }
  std::fprintf(stderr, "usage: wintool windows | menukeys <n> | texts <hwnd> | syscommand <hwnd> <minimize|close>\n");
  return 1;
}
