#include "capture/win/screen_capture.h"

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "capture/screen_area.h"
#include "paste/win/clipboard_writer.h"
#include "ui/gdi.h"

namespace capture::win {

namespace {

constexpr UINT_PTR kDelayTimer = 1;
constexpr UINT_PTR kMarchTimer = 2;
constexpr UINT kMarchMs = 100;
constexpr UINT kAreaChosenMessage = WM_APP + 1;

// On a palette display the picture is an 8-bit DIB section holding the
// system palette, which then goes on the clipboard with it.
HBITMAP ScreenBitmap(HDC screen, int width, int height) {
  if (!(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE))
    return CreateCompatibleBitmap(screen, width, height);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  PALETTEENTRY entries[256];
  const UINT count = GetSystemPaletteEntries(screen, 0, 256, entries);
  for (UINT i = 0; i < count; ++i) {
    info.colours[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  }
  info.header.biSize = sizeof info.header;
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biClrUsed = count;
  void* bits = nullptr;
  return CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                          nullptr, 0);
}

// A piece of the picture copied into a bitmap of its own.
ui::UniqueBitmap CopyPart(HDC from, int left, int top, int width, int height,
                          const BitmapMaker& make) {
  ui::ScreenDc screen;
  ui::UniqueBitmap copy(make(screen.Get(), width, height));
  if (!copy) {
    throw std::runtime_error("Not enough memory for a picture of the screen (" +
                             std::to_string(width) + " x " + std::to_string(height) + " pixels).");
  }
  ui::BitmapDc to(copy.Get());
  if (!to.Ready() || !BitBlt(to.Get(), 0, 0, width, height, from, left, top, SRCCOPY | CAPTUREBLT))
    throw std::runtime_error("The screen cannot be read.");
  return copy;
}

// The 8 x 8 diagonal stripes the frame is drawn with; moving the brush
// origin makes them march along the edges.
ui::UniqueBrush StripeBrush() {
  WORD rows[8];
  for (int y = 0; y < 8; ++y) {
    WORD bits = 0;
    for (int x = 0; x < 8; ++x) {
      if ((x + y) % 8 >= 4) bits |= static_cast<WORD>(0x80 >> x);
    }
    rows[y] = bits;
  }
  ui::UniqueBitmap pattern(CreateBitmap(8, 8, 1, 1, rows));
  return ui::UniqueBrush(CreatePatternBrush(pattern.Get()));  // the brush keeps its own copy
}

BOOL CALLBACK AddIfVisible(HWND window, LPARAM list) {
  if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

platform::ScreenRect VirtualDesktop() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
          top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

ui::UniqueBitmap CopyScreen(const platform::ScreenRect& rect, const BitmapMaker& make) {
  ui::ScreenDc screen;
  return CopyPart(screen.Get(), rect.left, rect.top, rect.Width(), rect.Height(), make);
}

// The borderless, stay-on-top window over the whole virtual desktop that
// shows the still image; a left-button drag on it chooses the area, shown by
// a marching dotted frame. Releasing the button, Esc, or a click without a
// drag ends the choice; the window then tells `controller`.
class AreaOverlay : public ui::Window {
 public:
  AreaOverlay(HWND controller, const platform::ScreenRect& desktop, HBITMAP image)
      : controller_(controller), desktop_(desktop), image_(image), stripes_(StripeBrush()) {
    // Not a tool window: under Wine a tool window is left to no window
    // manager, which then never gives it the keyboard, and Esc would not reach it.
    Create(L"StashlingScreenArea", WS_EX_TOPMOST, WS_POPUP, L"", desktop.left,
           desktop.top, desktop.Width(), desktop.Height(), nullptr, nullptr, nullptr,
           static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    SetFocus(Handle());
  }

  // The area taken; nothing when the choice was abandoned.
  const std::optional<platform::ScreenRect>& Chosen() const { return chosen_; }

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (msg) {
      case WM_ERASEBKGND:
        result = 1;
        return true;
      case WM_PAINT:
        Paint();
        return true;
      case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_CROSS));
        result = TRUE;
        return true;
      case WM_LBUTTONDOWN:
        if (done_) return true;
        from_ = to_ = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        dragging_ = true;
        SetCapture(Handle());
        SetTimer(Handle(), kMarchTimer, kMarchMs, nullptr);
        return true;
      case WM_MOUSEMOVE:
        if (dragging_) MoveFrame({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
      case WM_LBUTTONUP:
        if (!dragging_) return true;
        MoveFrame({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        End(DraggedArea(from_, to_, desktop_.Width(), desktop_.Height()));
        return true;
      case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) End(std::nullopt);
        return true;
      case WM_TIMER:
        if (wParam != kMarchTimer) return false;
        phase_ = (phase_ + 1) % 8;
        InvalidateFrame();
        return true;
      default:
        return false;
    }
  }

 private:
  // The frame's four one-pixel edges, around the pixels from the point the
  // drag began at to the one the pointer is on.
  std::array<RECT, 4> FrameEdges() const {
    const int left = std::min(from_.x, to_.x), right = std::max(from_.x, to_.x) + 1;
    const int top = std::min(from_.y, to_.y), bottom = std::max(from_.y, to_.y) + 1;
    return {RECT{left, top, right, top + 1}, RECT{left, bottom - 1, right, bottom},
            RECT{left, top, left + 1, bottom}, RECT{right - 1, top, right, bottom}};
  }

  // Only the frame's edges change, so only they are drawn again.
  void InvalidateFrame() {
    for (const RECT& edge : FrameEdges()) InvalidateRect(Handle(), &edge, FALSE);
  }

  void MoveFrame(platform::ScreenPoint to) {
    InvalidateFrame();
    to_ = to;
    InvalidateFrame();
  }

  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    {
      ui::BitmapDc image(image_);
      const RECT& r = ps.rcPaint;
      BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, image.Get(), r.left, r.top,
             SRCCOPY);
    }
    if (dragging_) {
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, RGB(255, 255, 255));
      SetBrushOrgEx(dc, phase_, 0, nullptr);
      ui::SelectedObject brush(dc, stripes_.Get());
      for (const RECT& e : FrameEdges())
        PatBlt(dc, e.left, e.top, e.right - e.left, e.bottom - e.top, PATCOPY);
    }
    EndPaint(Handle(), &ps);
  }

  void End(std::optional<platform::ScreenRect> chosen) {
    if (done_) return;
    done_ = true;
    dragging_ = false;
    chosen_ = chosen;
    KillTimer(Handle(), kMarchTimer);
    if (GetCapture() == Handle()) ReleaseCapture();
    // The controller destroys this window; not from inside its own handler.
    PostMessageW(controller_, kAreaChosenMessage, 0, 0);
  }

  HWND controller_;
  platform::ScreenRect desktop_;
  HBITMAP image_;
  ui::UniqueBrush stripes_;
  platform::ScreenPoint from_;  // in the window, that is on the still image
  platform::ScreenPoint to_;
  bool dragging_ = false;
  bool done_ = false;
  int phase_ = 0;
  std::optional<platform::ScreenRect> chosen_;
};

ScreenCapture::ScreenCapture(HWND owner, BitmapMaker make, UINT delayMs)
    : owner_(owner), make_(make ? std::move(make) : BitmapMaker(ScreenBitmap)),
      delayMs_(delayMs) {
  Create(L"StashlingScreenCapture", 0, 0, L"", 0, 0, 0, 0, HWND_MESSAGE, nullptr);
}

// A capture cut short by the program's exit ends with the windows: its
// timers die with its window, and the hidden windows are closing anyway.
ScreenCapture::~ScreenCapture() = default;

HWND ScreenCapture::AreaWindow() const { return overlay_ ? overlay_->Handle() : nullptr; }

bool ScreenCapture::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
  if (msg != WM_TIMER && msg != kAreaChosenMessage) return false;
  if (msg == WM_TIMER && wParam != kDelayTimer) return false;
  try {
    if (msg == WM_TIMER) {
      OnTimer();
    } else {
      OnAreaChosen();
    }
  } catch (...) {
    // Nothing changes on a failure: our windows come back, the clipboard
    // keeps what it had, and the general error handler says why.
    Finish();
    ui::HandleCurrentException(owner_);
  }
  return true;
}

void ScreenCapture::Start(bool area) {
  if (Busy()) return;
  area_ = area;
  HideOurWindows();
  step_ = Step::FirstWait;
  SetTimer(Handle(), kDelayTimer, delayMs_, nullptr);
}

void ScreenCapture::OnTimer() {
  KillTimer(Handle(), kDelayTimer);
  if (step_ == Step::FirstWait) {
    desktop_ = VirtualDesktop();
    image_ = CopyScreen(desktop_, make_);
    if (!area_) {
      Deliver(image_.Get());
      Finish();
      return;
    }
    step_ = Step::Choosing;
    overlay_ = std::make_unique<AreaOverlay>(Handle(), desktop_, image_.Get());
  } else if (step_ == Step::SecondWait) {
    Deliver(picture_.Get());
    Finish();
  }
}

void ScreenCapture::OnAreaChosen() {
  if (step_ != Step::Choosing || !overlay_) return;
  const std::optional<platform::ScreenRect> area = overlay_->Chosen();
  overlay_.reset();
  if (!area) {
    Finish();  // abandoned: the clipboard keeps what it had
    return;
  }
  {
    ui::BitmapDc image(image_.Get());
    picture_ = CopyPart(image.Get(), area->left, area->top, area->Width(), area->Height(), make_);
  }
  image_.Reset();
  step_ = Step::SecondWait;
  SetTimer(Handle(), kDelayTimer, delayMs_, nullptr);
}

void ScreenCapture::Deliver(HBITMAP picture) {
  try {
    paste::win::WriteBitmapToClipboard(owner_, picture);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("Not enough memory to put the picture of the screen on the clipboard.");
  }
}

void ScreenCapture::Finish() {
  KillTimer(Handle(), kDelayTimer);
  overlay_.reset();
  image_.Reset();
  picture_.Reset();
  step_ = Step::Idle;
  ShowOurWindows();
}

void ScreenCapture::HideOurWindows() {
  hidden_.clear();
  foreground_ = GetForegroundWindow();
  EnumThreadWindows(GetCurrentThreadId(), AddIfVisible, reinterpret_cast<LPARAM>(&hidden_));
  for (HWND window : hidden_) ShowWindow(window, SW_HIDE);
}

void ScreenCapture::ShowOurWindows() {
  // Back to front, so that the one on top before is on top again.
  for (auto it = hidden_.rbegin(); it != hidden_.rend(); ++it) {
    if (IsWindow(*it)) ShowWindow(*it, SW_SHOWNA);
  }
  for (HWND window : hidden_) {
    if (window == foreground_ && IsWindow(window)) SetForegroundWindow(window);
  }
  hidden_.clear();
  foreground_ = nullptr;
}

}  // namespace capture::win
