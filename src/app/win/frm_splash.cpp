/*
 * Shows a borderless, topmost splash window centred on the primary screen, with a picture above a
 * progress bar. The constructor builds everything hidden; ShowNow then reveals it and SetProgress
 * moves the bar. Both paint at once, so the window stays current while its thread is busy and
 * handles no messages. If the picture fails to load, painting draws a text in its place.
 */
#include "app/win/frm_splash.h"

#include <windows.h>
#include <commctrl.h>

#include "app/data_folder.h"
#include "text/win/wide.h"
#include "ui/dpi.h"
#include "ui/picture.h"

namespace app {
namespace {
// Sizes at 96 DPI; the picture is stretched to its box.
constexpr int kClientWidth = 404;
// Bevel, picture, bar and bevel stack up to this: 2 + 192 + 16 + 2 = 212.
constexpr int kClientHeight = 212;
constexpr int kBevel = 2;
constexpr int kPictureHeight = 192;
constexpr int kProgressHeight = 16;
const wchar_t kMissingPicture[] = L"Error loading splash image";
}  // namespace

TfrmSplash::TfrmSplash(const std::string& exeFolder) {
  const ui::Dpi dpi = ui::Dpi::System();
  RECT rc{0, 0, dpi.Scale(kClientWidth), dpi.Scale(kClientHeight)};
  const DWORD style = WS_POPUP;
  AdjustWindowRectEx(&rc, style, FALSE, WS_EX_TOOLWINDOW);
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  Create(L"TfrmSplash", WS_EX_TOOLWINDOW | WS_EX_TOPMOST, style, L"Stashling", x, y, width,
         height, nullptr, nullptr);

  // A failed load leaves picture_ empty, and HandleMessage tests the same member to choose the
  // text.
  picture_ = ui::LoadPictureFile(Widen(JoinPath(exeFolder, "splash40.jpg")));
  const int bevel = dpi.Scale(kBevel);
  const int inner = dpi.Scale(kClientWidth - 2 * kBevel);
  if (picture_) {
    Image1 = ui::CreateChild(L"STATIC", L"", WS_VISIBLE | SS_BITMAP | SS_REALSIZECONTROL, 0,
                             Handle(), 1);
    SendMessageW(Image1, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture_.Get()));
    ui::MoveTo(Image1, bevel, bevel, inner, dpi.Scale(kPictureHeight));
  }
  progress = ui::CreateChild(PROGRESS_CLASSW, L"", WS_VISIBLE | PBS_SMOOTH, 0, Handle(), 2);
  // The range makes SetProgress take plain percentages.
  SendMessageW(progress, PBM_SETRANGE32, 0, 100);
  ui::MoveTo(progress, bevel, bevel + dpi.Scale(kPictureHeight), inner, dpi.Scale(kProgressHeight));
}

void TfrmSplash::ShowNow() {
  // Showing without activation leaves the keyboard focus where it was.
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  UpdateWindow(Handle());
}

void TfrmSplash::SetProgress(int percent) {
  SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  UpdateWindow(progress);
}

// Claims only WM_PAINT; the child controls paint themselves over the edge drawn here.
bool TfrmSplash::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
  if (msg != WM_PAINT) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  RECT rc = ui::ClientRect(Handle());
  DrawEdge(dc, &rc, BDR_RAISEDOUTER | BDR_RAISEDINNER, BF_RECT);
  if (!picture_) {
    // The panel's caption shows through where the picture would be.
    const ui::Dpi dpi = ui::Dpi::Of(Handle());
    // The same box the picture would fill: 2 to 402 across and 2 to 194 down at 96 DPI.
    RECT text{dpi.Scale(kBevel), dpi.Scale(kBevel), dpi.Scale(kClientWidth - kBevel),
              dpi.Scale(kBevel + kPictureHeight)};
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextW(dc, kMissingPicture, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(Handle(), &ps);
  result = 0;
  return true;
}

}  // namespace app
