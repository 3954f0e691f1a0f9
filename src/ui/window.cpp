/*
 * Ties a Win32 window to a C++ object and gathers helpers for controls, fonts, scrolling and
 * placing. Create passes the object's pointer to the system, Proc stores it with the window at
 * WM_NCCREATE, and later messages find it there and go to HandleMessage. Exceptions from that call
 * end in a message box. WM_NCDESTROY cuts the tie again.
 */
#include "ui/window.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <stdexcept>

#include "text/win/wide.h"
#include "ui/dialogs.h"
#include "ui/gdi.h"

namespace ui {

void ShowError(HWND owner, const std::string& message) {
  ShowMessage(owner, message, "Stashling", MB_OK | MB_ICONERROR);
}

// Rethrowing is how the type behind the pointer is found. The pointer must not be null.
std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

// Call it only from within a catch block, where there is a current exception.
void HandleCurrentException(HWND owner) { ShowError(owner, ErrorText(std::current_exception())); }

Window::~Window() { Destroy(); }

void Window::Destroy() {
  if (hwnd_) {
    HWND h = hwnd_;
    DestroyWindow(h);  // WM_NCDESTROY clears hwnd_
    hwnd_ = nullptr;
  }
}

void Window::Create(const wchar_t* className, DWORD exStyle, DWORD style,
                    const std::wstring& title, int x, int y, int width, int height, HWND parent,
                    HMENU menu, HICON icon, HBRUSH background) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  // Once a class name is registered, its first icon and background stay; those passed by later
  // calls are ignored.
  if (!GetClassInfoExW(instance, className, &wc)) {
    wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Window::Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.hbrBackground = background ? background : reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className;
    if (!RegisterClassExW(&wc)) throw std::runtime_error("Cannot register a window class");
  }
  // Proc sets hwnd_ from the last argument during this call, so Handle() already works in messages
  // sent while the window is being created.
  HWND hwnd = CreateWindowExW(exStyle, className, title.c_str(), style, x, y, width, height,
                              parent, menu, instance, this);
  if (!hwnd) throw std::runtime_error("Cannot create a window");
}

LRESULT CALLBACK Window::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* self = nullptr;
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    self = static_cast<Window*>(cs->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, when no object is known
  // yet.
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);

  if (msg == WM_NCDESTROY) {
    // The tie is cut before OnDestroyed runs, so nothing sent to this window afterwards reaches
    // the object.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->OnDestroyed();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  LRESULT result = 0;
  try {
    if (self->HandleMessage(msg, wParam, lParam, result)) return result;
  } catch (...) {
    HandleCurrentException(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND CreateChild(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                 HWND parent, int id) {
  HWND hwnd = CreateWindowExW(exStyle, className, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) throw std::runtime_error("Cannot create a control");
  return hwnd;
}

int FontHeight(int points) {
  ScreenDc screen;
  // 9 points at 96 dots per inch give 9 * 96 / 72 = 12, returned as -12.
  return -MulDiv(points, GetDeviceCaps(screen.Get(), LOGPIXELSY), 72);
}

void CopyFaceName(std::wstring_view face, wchar_t (&field)[LF_FACESIZE]) {
  const std::wstring_view cut = face.substr(0, LF_FACESIZE - 1);
  // Zeroing the whole field also ends the name, since at most LF_FACESIZE - 1 characters are
  // copied.
  std::fill(std::begin(field), std::end(field), L'\0');
  std::copy(cut.begin(), cut.end(), field);
}

UniqueFont MakeFont(const std::string& face, int points) {
  return UniqueFont(CreateFontW(FontHeight(points), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH, Widen(face).c_str()));
}

std::string WindowText(HWND hwnd) {
  // One extra place for the closing zero. The reported length may exceed the real one, so the text
  // is then cut to what was copied; empty or failed gives "".
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return Narrow(text);
}

RECT ClientRect(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return rc;
}

// Moves only the bar; scrolling the contents is left to the caller. The horizontal requests have
// the same values as the vertical ones, so one switch serves both.
bool ScrollBarRequest(HWND hwnd, int bar, WORD request, int line) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(hwnd, bar, &info);
  int pos = info.nPos;
  switch (request) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: pos += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = info.nMax; break;
    default: return false;
  }
  SetScrollPos(hwnd, bar, pos, TRUE);  // the system keeps it within the range
  return true;
}

void MoveTo(HWND hwnd, int x, int y, int width, int height) {
  // Layout sums may go below zero in a small window; such sizes become 0.
  MoveWindow(hwnd, x, y, width < 0 ? 0 : width, height < 0 ? 0 : height, TRUE);
}

void PlaceOver(HWND dialog, HWND owner) {
  RECT self{};
  GetWindowRect(dialog, &self);
  const int width = self.right - self.left, height = self.bottom - self.top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT screen = monitor.rcMonitor;
  // A hidden owner (the main window in the tray) has no place to centre on.
  RECT outer = screen;
  if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &outer)) outer = screen;
  // An owner from 100 to 900 and a dialog 300 wide: 100 + (800 - 300) / 2 = 350.
  int x = outer.left + ((outer.right - outer.left) - width) / 2;
  int y = outer.top + ((outer.bottom - outer.top) - height) / 2;
  // One edge outside is enough to recentre both axes. On a screen 1920 wide, a 300 wide dialog at
  // x 1750 would end at 2050, so x becomes 810.
  if (x < screen.left || y < screen.top || x + width > screen.right || y + height > screen.bottom) {
    x = screen.left + ((screen.right - screen.left) - width) / 2;
    y = screen.top + ((screen.bottom - screen.top) - height) / 2;
  }
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace ui
