// A small Windows program the end-to-end tests run as another program's
// window of a known colour, for pictures of the screen to be checked by:
//
//   colourwin <left> <top> <right> <bottom> <rrggbb>
//                                a borderless window on that rectangle of the screen,
//                                painted in the colour, shown without taking the
//                                foreground; prints "shown" and stays until it is ended
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

COLORREF colour = 0;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
    DeleteObject(brush);
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: colourwin <left> <top> <right> <bottom> <rrggbb>\n");
    return 1;
  }
  const int left = _wtoi(argv[1]), top = _wtoi(argv[2]);
  const int right = _wtoi(argv[3]), bottom = _wtoi(argv[4]);
  const unsigned long rgb = std::wcstoul(argv[5], nullptr, 16);
  colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);

  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ColourWindow";
  RegisterClassW(&wc);
  // An application window, as another program's is: Wine hands it to the
  // window manager, which stacks windows shown later above it (a window it
  // leaves unmanaged would lie over every managed one).
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, wc.lpszClassName, L"colour", WS_POPUP, left, top,
                              right - left, bottom - top, nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 2;
  ShowWindow(hwnd, SW_SHOWNA);
  UpdateWindow(hwnd);
  std::printf("shown\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
