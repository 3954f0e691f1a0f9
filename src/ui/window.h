// Our small widget layer over Win32: a window class whose messages go to a
// C++ object, RAII for handles, and the general error handler that every
// message handler runs under.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace ui {

// Owns a handle and releases it with Close on every path; movable only.
template <typename Handle, typename Traits>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle h) : h_(h) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Handle{})) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) Reset(std::exchange(o.h_, Handle{}));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle Get() const { return h_; }
  explicit operator bool() const { return h_ != Handle{}; }
  Handle Release() { return std::exchange(h_, Handle{}); }
  void Reset(Handle h = Handle{}) {
    if (h_ != Handle{}) Traits::Close(h_);
    h_ = h;
  }

 private:
  Handle h_{};
};

struct GdiTraits {
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};
struct KernelTraits {
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct IconTraits {
  static void Close(HICON h) { DestroyIcon(h); }
};
struct MenuTraits {
  static void Close(HMENU h) { DestroyMenu(h); }
};
struct AccelTraits {
  static void Close(HACCEL h) { DestroyAcceleratorTable(h); }
};
struct WindowTraits {
  static void Close(HWND h) { DestroyWindow(h); }
};

using UniqueFont = UniqueHandle<HFONT, GdiTraits>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiTraits>;
using UniqueBrush = UniqueHandle<HBRUSH, GdiTraits>;
using UniquePen = UniqueHandle<HPEN, GdiTraits>;
using UniqueKernelHandle = UniqueHandle<HANDLE, KernelTraits>;
using UniqueIcon = UniqueHandle<HICON, IconTraits>;
using UniqueMenu = UniqueHandle<HMENU, MenuTraits>;
using UniqueAccel = UniqueHandle<HACCEL, AccelTraits>;
using UniqueWindow = UniqueHandle<HWND, WindowTraits>;

// Sets a flag for the life of the scope, then gives it back its old value.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// The general error handler: shows the error's text in a message box with the
// program's title, and the program goes on.
void ShowError(HWND owner, const std::string& message);
// The text the general error handler shows for an error.
std::string ErrorText(const std::exception_ptr& error);
// Runs inside every window procedure; exceptions never cross system frames.
void HandleCurrentException(HWND owner);

// A window whose messages are handled by a C++ object. The object outlives
// its HWND: Destroy() or the destructor destroys the window.
class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const { return hwnd_; }
  void Destroy();

 protected:
  // Registers the class once per process and creates the window.
  void Create(const wchar_t* className, DWORD exStyle, DWORD style, const std::wstring& title,
              int x, int y, int width, int height, HWND parent, HMENU menu,
              HICON icon = nullptr, HBRUSH background = nullptr);
  // Return true and set result when the message was handled.
  virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
  // Called when WM_NCDESTROY arrives; the handle is already gone from the object.
  virtual void OnDestroyed() {}

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};

// Convenience for child controls: a child window of a system class.
HWND CreateChild(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                 HWND parent, int id);

// A normal-weight font of the face at the point size, on the screen's resolution.
UniqueFont MakeFont(const std::string& face, int points);
// The LOGFONT height (negative: the character height) of a point size on the screen.
int FontHeight(int points);
// Puts the face name into a LOGFONT or CHARFORMAT face field, cut to fit.
void CopyFaceName(std::wstring_view face, wchar_t (&field)[LF_FACESIZE]);

// The window's text as UTF-8.
std::string WindowText(HWND hwnd);

// Client rectangle helpers.
RECT ClientRect(HWND hwnd);
void MoveTo(HWND hwnd, int x, int y, int width, int height);

// Moves the window's own scroll bar (SB_HORZ or SB_VERT) as a scroll-bar
// request asks (a line is `line` pixels, a page the bar's page). False for a
// request that moves nothing (SB_ENDSCROLL).
bool ScrollBarRequest(HWND hwnd, int bar, WORD request, int line);

// Centres a dialog over its owner; centred on the owner's screen instead
// when the owner is hidden or that would put an edge off it.
void PlaceOver(HWND dialog, HWND owner);

}  // namespace ui
