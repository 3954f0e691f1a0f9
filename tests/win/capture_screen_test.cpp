// The screen captures on the real screen and clipboard: what the picture
// holds (another program's window, not ours), the area a drag takes, the
// ways an area capture is abandoned, a bitmap that cannot be had, and the
// moving frame on the still image.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "capture/win/screen_capture.h"
#include "message_loop.h"
#include "ui/dialogs.h"
#include "ui/gdi.h"
#include "ui/window.h"

namespace {

using capture::win::ScreenCapture;
using win_test::PumpUntil;

constexpr UINT kTestDelayMs = 50;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

LRESULT CALLBACK PaintColour(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd, &r);
    ui::UniqueBrush brush(CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))));
    FillRect(reinterpret_cast<HDC>(wParam), &r, brush.Get());
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A borderless window painted in one colour, made by the calling thread.
// It is an application's window (WS_EX_APPWINDOW), as a program's own
// would be: Wine keeps a plain popup shown without activation from the
// window manager, and on a desktop with one that window then floats above
// every managed window, a later topmost one too, as an open menu does.
HWND ColourWindow(const RECT& r, COLORREF colour, bool visible = true) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PaintColour;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ScreenCaptureTestColour";
  RegisterClassW(&wc);  // fails harmlessly once it is registered
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_APPWINDOW, wc.lpszClassName,
                              L"", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              nullptr, nullptr, wc.hInstance, nullptr);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, colour);
  if (visible) {
    ShowWindow(hwnd, SW_SHOWNA);
    UpdateWindow(hwnd);
  }
  return hwnd;
}

// Another program's window: made and served by a thread of its own, so the
// capture does not count it as ours.
class OtherWindow {
 public:
  OtherWindow(const RECT& r, COLORREF colour) {
    std::promise<DWORD> ready;
    std::future<DWORD> id = ready.get_future();
    thread_ = std::thread([&ready, r, colour] {
      ui::UniqueWindow window(ColourWindow(r, colour));
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the id is known
      ready.set_value(GetCurrentThreadId());
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    threadId_ = id.get();
  }
  ~OtherWindow() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }

 private:
  std::thread thread_;
  DWORD threadId_ = 0;
};

// The bitmap on the clipboard, read back as 32-bit pixels.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // top-down, 0x00RRGGBB

  COLORREF At(int x, int y) const {
    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

// The pixels of a bitmap.
Picture ReadPixels(HBITMAP bitmap) {
  Picture picture;
  BITMAP facts{};
  if (!GetObjectW(bitmap, sizeof facts, &facts)) return picture;
  picture.width = facts.bmWidth;
  picture.height = facts.bmHeight;
  picture.pixels.resize(static_cast<std::size_t>(facts.bmWidth) * facts.bmHeight);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = facts.bmWidth;
  info.bmiHeader.biHeight = -facts.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  ui::ScreenDc screen;
  GetDIBits(screen.Get(), bitmap, 0, facts.bmHeight, picture.pixels.data(), &info, DIB_RGB_COLORS);
  return picture;
}

Picture ClipboardPicture() {
  Picture picture;
  if (!OpenClipboard(nullptr)) return picture;
  if (HANDLE bitmap = GetClipboardData(CF_BITMAP)) picture = ReadPixels(static_cast<HBITMAP>(bitmap));
  CloseClipboard();
  return picture;
}

// What the screen shows in the rectangle now.
Picture ScreenPixels(const RECT& r) {
  ui::UniqueBitmap copy = capture::win::CopyScreen(
      {r.left, r.top, r.right, r.bottom},
      [](HDC screen, int w, int h) { return CreateCompatibleBitmap(screen, w, h); });
  return ReadPixels(copy.Get());
}

class ScreenCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_.Reset(CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr));
    // One of our own windows, on screen where the other program's is not.
    ours_.Reset(ColourWindow({20, 20, 80, 60}, kGreen));
    ui::SetDialogResponder([this](const ui::DialogRequest& request) -> std::optional<int> {
      messages_.push_back(request.text);
      return IDOK;
    });
    win_test::CopyText(L"before the capture");
    sequence_ = GetClipboardSequenceNumber();
  }
  void TearDown() override { ui::SetDialogResponder(nullptr); }

  bool RunToEnd(ScreenCapture& capture) {
    return PumpUntil([&] { return !capture.Busy(); });
  }
  bool ClipboardUnchanged() const { return GetClipboardSequenceNumber() == sequence_; }

  // The overlay, once it shows; its client coordinates are the virtual
  // desktop's, from its top-left corner.
  HWND WaitForOverlay(ScreenCapture& capture) {
    PumpUntil([&] { return capture.AreaWindow() != nullptr; });
    return capture.AreaWindow();
  }
  static void Drag(HWND overlay, POINT from, POINT to) {
    SendMessageW(overlay, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageW(overlay, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    SendMessageW(overlay, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageW(overlay, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  }

  ui::UniqueWindow owner_;
  ui::UniqueWindow ours_;
  std::vector<std::string> messages_;
  DWORD sequence_ = 0;
};

TEST_F(ScreenCaptureTest, WholeDesktopHoldsOtherWindowsButNotOursWhichComeBackAsTheyWere) {
  OtherWindow other({100, 100, 160, 140}, kRed);
  ui::UniqueWindow trayHidden(ColourWindow({200, 20, 260, 60}, kGreen, /*visible=*/false));
  const platform::ScreenRect desk = capture::win::VirtualDesktop();

  ScreenCapture capture(owner_.Get(), nullptr, kTestDelayMs);
  capture.CaptureScreen1Click();
  EXPECT_TRUE(capture.Busy());
  EXPECT_FALSE(IsWindowVisible(ours_.Get())) << "our window is hidden while the picture is taken";
  ASSERT_TRUE(RunToEnd(capture));

  const Picture picture = ClipboardPicture();
  EXPECT_EQ(picture.width, desk.Width());
  EXPECT_EQ(picture.height, desk.Height());
  ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(desk.Width()) * desk.Height());
  EXPECT_EQ(picture.At(130 - desk.left, 120 - desk.top), kRed);
  EXPECT_NE(picture.At(50 - desk.left, 40 - desk.top), kGreen);
  EXPECT_EQ(GetClipboardOwner(), owner_.Get());
  // A palette display's picture comes with the system palette.
  ui::ScreenDc screen;
  EXPECT_EQ(IsClipboardFormatAvailable(CF_PALETTE) != 0,
            (GetDeviceCaps(screen.Get(), RASTERCAPS) & RC_PALETTE) != 0);
  EXPECT_TRUE(IsWindowVisible(ours_.Get()));
  EXPECT_FALSE(IsWindowVisible(trayHidden.Get()));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ScreenCaptureTest, AreaIsTheDraggedRectangleInAnyDirection) {
  OtherWindow other({100, 100, 160, 140}, kRed);
  const platform::ScreenRect desk = capture::win::VirtualDesktop();
  // Each drag covers x 90..130, y 95..125 of the screen: the red window
  // from (10, 5) of the picture on.
  const struct {
    const char* name;
    POINT from, to;
  } drags[] = {
      {"down-right", {90, 95}, {130, 125}},
      {"up-left", {130, 125}, {90, 95}},
      {"down-left", {130, 95}, {90, 125}},
  };
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.name);
    sequence_ = GetClipboardSequenceNumber();
    ScreenCapture capture(owner_.Get(), nullptr, kTestDelayMs);
    capture.CaptureScreenArea1Click();
    HWND overlay = WaitForOverlay(capture);
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(IsWindowVisible(ours_.Get()));
    Drag(overlay, {drag.from.x - desk.left, drag.from.y - desk.top},
         {drag.to.x - desk.left, drag.to.y - desk.top});
    EXPECT_TRUE(ClipboardUnchanged()) << "the picture waits for the delay";
    ASSERT_TRUE(RunToEnd(capture));

    const Picture picture = ClipboardPicture();
    EXPECT_EQ(picture.width, 40);
    EXPECT_EQ(picture.height, 30);
    ASSERT_EQ(picture.pixels.size(), 40u * 30u);
    EXPECT_EQ(picture.At(20, 15), kRed);
    EXPECT_NE(picture.At(5, 2), kRed);
    EXPECT_EQ(GetClipboardOwner(), owner_.Get());
    EXPECT_TRUE(IsWindowVisible(ours_.Get()));
  }
}

TEST_F(ScreenCaptureTest, EscOrAClickWithoutADragLeavesTheClipboardAlone) {
  const struct {
    const char* name;
    void (*abandon)(HWND overlay);
  } ways[] = {
      {"Esc", [](HWND o) { SendMessageW(o, WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"click", [](HWND o) { Drag(o, {50, 50}, {50, 50}); }},
      {"line", [](HWND o) { Drag(o, {50, 50}, {150, 50}); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    ScreenCapture capture(owner_.Get(), nullptr, kTestDelayMs);
    capture.CaptureScreenArea1Click();
    HWND overlay = WaitForOverlay(capture);
    ASSERT_NE(overlay, nullptr);
    way.abandon(overlay);
    ASSERT_TRUE(RunToEnd(capture));
    EXPECT_EQ(capture.AreaWindow(), nullptr);
    EXPECT_FALSE(IsWindow(overlay));
    EXPECT_TRUE(ClipboardUnchanged());
    EXPECT_TRUE(IsWindowVisible(ours_.Get()));
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ScreenCaptureTest, BitmapThatCannotBeHadIsReportedAndNothingChanges) {
  // The whole desktop fails at once; an area when its own piece is made,
  // after the still image was.
  const struct {
    const char* name;
    bool area;
    int failingCall;
  } cases[] = {{"whole desktop", false, 1}, {"area", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    int calls = 0;
    ScreenCapture capture(
        owner_.Get(),
        [&calls, &c](HDC screen, int w, int h) -> HBITMAP {
          return ++calls == c.failingCall ? nullptr : CreateCompatibleBitmap(screen, w, h);
        },
        kTestDelayMs);
    if (c.area) {
      capture.CaptureScreenArea1Click();
      HWND overlay = WaitForOverlay(capture);
      ASSERT_NE(overlay, nullptr);
      Drag(overlay, {10, 10}, {60, 40});
    } else {
      capture.CaptureScreen1Click();
    }
    ASSERT_TRUE(RunToEnd(capture));
    EXPECT_EQ(calls, c.failingCall);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Not enough memory"), std::string::npos) << messages_[0];
    EXPECT_TRUE(ClipboardUnchanged());
    EXPECT_TRUE(IsWindowVisible(ours_.Get()));
    EXPECT_EQ(capture.AreaWindow(), nullptr);
  }
}

TEST_F(ScreenCaptureTest, FrameOfTheDragMarchesOverTheStillImage) {
  OtherWindow other({100, 100, 300, 200}, kRed);
  const platform::ScreenRect desk = capture::win::VirtualDesktop();
  ScreenCapture capture(owner_.Get(), nullptr, kTestDelayMs);
  capture.CaptureScreenArea1Click();
  HWND overlay = WaitForOverlay(capture);
  ASSERT_NE(overlay, nullptr);
  SendMessageW(overlay, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120 - desk.left, 120 - desk.top));
  SendMessageW(overlay, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(280 - desk.left, 180 - desk.top));

  // The top edge of the frame, over the red window: dots of black and white,
  // 8 of each along 16 pixels.
  const RECT edge{140, 120, 156, 121};
  auto colours = [&] {
    const Picture p = ScreenPixels(edge);
    std::vector<COLORREF> row;
    for (int x = 0; x < p.width; ++x) row.push_back(p.At(x, 0));
    return row;
  };
  auto dotted = [](const std::vector<COLORREF>& row) {
    int black = 0, white = 0;
    for (COLORREF c : row) {
      black += c == RGB(0, 0, 0);
      white += c == RGB(255, 255, 255);
    }
    return row.size() == 16 && black == 8 && white == 8;
  };
  auto shown = [](const std::vector<COLORREF>& row) {
    std::string text;
    char pixel[8];
    for (COLORREF c : row) {
      std::snprintf(pixel, sizeof pixel, " %06lX", static_cast<unsigned long>(c));
      text += pixel;
    }
    return text;
  };
  // What a window draws reaches the screen once its thread is back in its
  // message loop (Wine hands the window's pixels to X then, as a compositor
  // would), so the screen is read while the loop runs.
  std::vector<COLORREF> first;
  EXPECT_TRUE(PumpUntil([&] { return dotted(first = colours()); }))
      << "the frame shows as dots of black and white; the edge reads" << shown(first);
  // Inside the frame the still image shows.
  EXPECT_EQ(ScreenPixels({200, 150, 201, 151}).At(0, 0), kRed);
  std::vector<COLORREF> later;
  EXPECT_TRUE(PumpUntil([&] { return dotted(later = colours()) && later != first; }))
      << "the dots move; the edge reads" << shown(later);

  SendMessageW(overlay, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(RunToEnd(capture));
  EXPECT_TRUE(ClipboardUnchanged());
}

}  // namespace
