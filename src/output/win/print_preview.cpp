/*
 * Shows the recorded pages of a document in a window with its own message loop and reports whether
 * the user chose to print. The form holds the current page, the zoom and the fit state; its nested
 * View reads them to size scroll bars and play the page's metafile into a scaled rectangle.
 * Buttons and keys change that state through ShowPage, SetZoom and ZoomToFit, which repaint the
 * view and refresh the controls. Close only records the answer and hides the window; ShowModal
 * then leaves its loop and destroys the windows.
 */
#include "output/win/print_preview.h"

#include <algorithm>
#include <array>

#include "text/win/wide.h"
#include "ui/dpi.h"
#include "ui/gdi.h"

namespace output::win {
namespace {

constexpr int kGap = 16;           // grey around the page, designed pixels
constexpr int kButtonWidth = 72, kButtonHeight = 24, kBarHeight = 32;
constexpr int kMinZoom = 10, kMaxZoom = 400;
// Zooming in from 100 gives 125, then 156; zooming out divides by the same factor and returns to
// 125, then 100.
constexpr int kZoomStep = 125;     // percent of the zoom per step

struct Button {
  int id;
  const wchar_t* text;
};
// The order is the left-to-right order in the bar and, since the buttons are created in it, the
// tab order. LayoutControls picks narrow buttons by the first character of the text.
constexpr std::array<Button, 9> kButtons{{
    {idPreviewPrint, L"&Print..."},
    {idPreviewFirst, L"|<"},
    {idPreviewPrevious, L"<"},
    {idPreviewNext, L">"},
    {idPreviewLast, L">|"},
    {idPreviewZoomIn, L"Zoom &In"},
    {idPreviewZoomOut, L"Zoom &Out"},
    {idPreviewFit, L"&Fit"},
    {idPreviewClose, L"&Close"},
}};

int ScreenDpi() {
  ui::ScreenDc screen;
  return GetDeviceCaps(screen.Get(), LOGPIXELSX);
}

}  // namespace

// The page view: the current page at the zoom, on grey, scrolled.
class TfrmPrintPreview::View : public ui::Window {
 public:
  // form_ is set before Create runs, because creating the window can already send messages that
  // read it.
  View(TfrmPrintPreview& form, HWND parent) : form_(form) {
    Create(L"TPreviewView", WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
           L"", 0, 0, 0, 0, parent, reinterpret_cast<HMENU>(idPreviewView));
  }
  // Destroys the window here, while this class's message handler and form_ still exist.
  ~View() override { Destroy(); }

  // The page in screen pixels at the zoom.
  SIZE PageSize(int zoom) const {
    const PageMetrics& m = form_.doc_.Metrics();
    const int dpi = ScreenDpi();
    return {std::max(1, MulDiv(MulDiv(m.width, dpi, m.dpiX), zoom, 100)),
            std::max(1, MulDiv(MulDiv(m.height, dpi, m.dpiY), zoom, 100))};
  }

  // The largest whole percentage at which both dimensions fit with a gap on either side. A client
  // width of 632 with 32 for gaps leaves 600; for a page 768 wide that is 78%. The smaller of the
  // two results wins and is clamped to the zoom limits.
  int FitZoom() const {
    const RECT client = ui::ClientRect(Handle());
    const PageMetrics& m = form_.doc_.Metrics();
    const int dpi = ScreenDpi();
    const int gap = 2 * ui::Dpi::Of(Handle()).Scale(kGap);
    const int pageW = MulDiv(m.width, dpi, m.dpiX), pageH = MulDiv(m.height, dpi, m.dpiY);
    if (pageW <= 0 || pageH <= 0) return 100;
    // Rounded down, so that the fitted page never needs a scroll bar.
    const int zoomW = std::max(1, int(client.right) - gap) * 100 / pageW;
    const int zoomH = std::max(1, int(client.bottom) - gap) * 100 / pageH;
    return std::clamp(std::min(zoomW, zoomH), kMinZoom, kMaxZoom);
  }

  // Must run after each change of zoom or view size, since painting takes its scroll offsets from
  // the bars. The scrolled content is the page plus both gaps.
  void UpdateScrollBars() {
    const RECT client = ui::ClientRect(Handle());
    const SIZE page = PageSize(form_.zoom_);
    const int gap = 2 * ui::Dpi::Of(Handle()).Scale(kGap);
    SetBar(SB_HORZ, page.cx + gap, client.right);
    SetBar(SB_VERT, page.cy + gap, client.bottom);
    InvalidateRect(Handle(), nullptr, FALSE);
  }

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) override {
    switch (msg) {
      case WM_ERASEBKGND:
        // Nonzero tells Windows the background is done, which avoids a flash of grey before each
        // paint.
        result = 1;  // painted whole in WM_PAINT
        return true;
      case WM_PAINT:
        Paint();
        result = 0;
        return true;
      case WM_SIZE:
        // While fitting, the zoom follows the window. It is updated before the scroll bars, whose
        // ranges depend on it.
        if (form_.fit_) form_.zoom_ = FitZoom();
        UpdateScrollBars();
        return false;
      case WM_HSCROLL:
        Scroll(SB_HORZ, LOWORD(wParam));
        return true;
      case WM_VSCROLL:
        Scroll(SB_VERT, LOWORD(wParam));
        return true;
      case WM_MOUSEWHEEL:
        // One step per message by the direction of the turn alone; the size of the wheel delta is
        // not used.
        Scroll(SB_VERT, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
        return true;
      default:
        return false;
    }
  }

 private:
  void SetBar(int bar, int content, int visible) {
    // The range is inclusive, hence content - 1. Windows hides a bar whose page covers the range,
    // so content 500 in a view of 600 shows none. The position is not passed: the system keeps it
    // and clamps it to the new range.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, std::max(0, content - 1),
                    static_cast<UINT>(std::max(0, visible)), 0, 0};
    SetScrollInfo(Handle(), bar, &info, TRUE);
  }

  void Scroll(int bar, WORD request) {
    // A line step is the scaled gap, and the view is repainted only when the helper returns true.
    if (ui::ScrollBarRequest(Handle(), bar, request, ui::Dpi::Of(Handle()).Scale(kGap)))
      InvalidateRect(Handle(), nullptr, FALSE);
  }

  // Draws into a bitmap and copies it out once, to avoid flicker. If the memory device context is
  // not ready, everything is drawn straight on the window.
  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    const RECT client = ui::ClientRect(Handle());
    ui::UniqueBitmap buffer(CreateCompatibleBitmap(dc, std::max(1, int(client.right)),
                                                   std::max(1, int(client.bottom))));
    // Declared after the bitmap, so the device context goes first and the bitmap is not selected
    // when it is deleted.
    ui::BitmapDc memory(buffer.Get());
    HDC target = memory.Ready() ? memory.Get() : dc;
    FillRect(target, &client, GetSysColorBrush(COLOR_APPWORKSPACE));

    const SIZE page = PageSize(form_.zoom_);
    const int gap = ui::Dpi::Of(Handle()).Scale(kGap);
    // Centred while it is smaller than the view, scrolled otherwise.
    const int x = page.cx + 2 * gap <= client.right ? (client.right - page.cx) / 2
                                                   : gap - GetScrollPos(Handle(), SB_HORZ);
    const int y = page.cy + 2 * gap <= client.bottom ? (client.bottom - page.cy) / 2
                                                    : gap - GetScrollPos(Handle(), SB_VERT);
    const RECT shadow{x + 4, y + 4, x + page.cx + 4, y + page.cy + 4};
    // Painted before the sheet, which covers all but the strip at the right and bottom.
    FillRect(target, &shadow, GetSysColorBrush(COLOR_3DDKSHADOW));
    const RECT sheet{x, y, x + page.cx, y + page.cy};
    FillRect(target, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (form_.doc_.PageCount() > 0) {
      SetStretchBltMode(target, HALFTONE);
      // The metafile is scaled to the sheet, so the zoom needs no new layout. Without pages the
      // sheet stays blank.
      PlayEnhMetaFile(target, form_.doc_.Page(form_.page_), &sheet);
    }
    // Drawn after the page, whose recording starts with a white fill that would cover the outline.
    FrameRect(target, &sheet, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (target != dc) BitBlt(dc, 0, 0, client.right, client.bottom, target, 0, 0, SRCCOPY);
    EndPaint(Handle(), &ps);
  }

  TfrmPrintPreview& form_;
};

// Keeps a reference, so the document must outlive the preview.
TfrmPrintPreview::TfrmPrintPreview(PrintDocument& doc) : doc_(doc) {}

TfrmPrintPreview::~TfrmPrintPreview() {
  // The view goes first, while its parent window and the form state it refers to still exist.
  view_.reset();
  Destroy();
}

// The order counts: the view must exist and have its size before ZoomToFit can measure it, and all
// this happens before the window is shown. A work area of 1600 by 1000 gives a window of 1200 by
// 900 at an offset of (200, 50).
void TfrmPrintPreview::Open(HWND owner) {
  owner_ = owner;
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int width = (area.right - area.left) * 3 / 4, height = (area.bottom - area.top) * 9 / 10;
  Create(L"TPrintPreview", 0, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, L"Print Preview",
         area.left + (area.right - area.left - width) / 2,
         area.top + (area.bottom - area.top - height) / 2, width, height, owner, nullptr,
         nullptr, GetSysColorBrush(COLOR_BTNFACE));
  CreateControls();
  LayoutControls();
  ZoomToFit();
  ShowPage(0);
  ShowWindow(Handle(), SW_SHOW);
}

// Blocks until Close sets closed_ or the thread is told to quit. The owner is disabled meanwhile,
// so it takes no input.
bool TfrmPrintPreview::ShowModal(HWND owner) {
  if (owner) EnableWindow(owner, FALSE);
  Open(owner);
  MSG msg;
  while (!closed_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT was taken out of the queue here; without posting it again the program's main loop
      // would never see it.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
      break;
    }
    const bool ours = msg.hwnd == Handle() || IsChild(Handle(), msg.hwnd);
    // Comes before IsDialogMessage, which would otherwise turn Escape into an IDCANCEL command.
    // This way paging and zoom keys work whichever button has the focus.
    if (ours && msg.message == WM_KEYDOWN && OnKey(msg.wParam)) continue;
    if (Handle() && IsDialogMessageW(Handle(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (owner) {
    // Close does this too, but a loop ended by WM_QUIT has not been through Close. The owner is
    // enabled before the preview is destroyed, so that it can be activated.
    EnableWindow(owner, TRUE);
    SetForegroundWindow(owner);
  }
  view_.reset();
  Destroy();
  return print_;
}

void TfrmPrintPreview::CreateControls() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // Kept in a member because WM_SETFONT does not hand over ownership: the font must live as long
  // as the controls that use it.
  font_.Reset(CreateFontIndirectW(&metrics.lfMessageFont));
  for (const Button& b : kButtons) {
    HWND button = ui::CreateChild(L"BUTTON", b.text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, Handle(), b.id);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  }
  pageLabel_ = ui::CreateChild(L"STATIC", L"", WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, 0, Handle(),
                               idPreviewPageLabel);
  SendMessageW(pageLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  view_ = std::make_unique<View>(*this, Handle());
}

void TfrmPrintPreview::LayoutControls() {
  // WM_SIZE can arrive while the window is being created, before there are controls to place.
  if (!view_) return;
  const ui::Dpi dpi = ui::Dpi::Of(Handle());
  const RECT client = ui::ClientRect(Handle());
  const int bar = dpi.Scale(kBarHeight), top = (bar - dpi.Scale(kButtonHeight)) / 2;
  int x = dpi.Scale(4);
  for (const Button& b : kButtons) {
    // At 96 dpi the first button starts at 4 and is 72 wide, the next starts at 80 and is 32 wide,
    // and the one after that starts at 116.
    const bool narrow = b.text[0] == L'<' || b.text[0] == L'>' || b.text[0] == L'|';
    const int width = dpi.Scale(narrow ? 32 : kButtonWidth);
    ui::MoveTo(GetDlgItem(Handle(), b.id), x, top, width, dpi.Scale(kButtonHeight));
    x += width + dpi.Scale(4);
  }
  ui::MoveTo(pageLabel_, x + dpi.Scale(8), top, dpi.Scale(120), dpi.Scale(kButtonHeight));
  // The view takes everything below the bar; the height stops at 0 when the window is shorter than
  // the bar.
  ui::MoveTo(view_->Handle(), 0, bar, client.right, std::max(0, int(client.bottom) - bar));
}

void TfrmPrintPreview::UpdateControls() {
  const int count = doc_.PageCount();
  EnableWindow(GetDlgItem(Handle(), idPreviewFirst), page_ > 0);
  EnableWindow(GetDlgItem(Handle(), idPreviewPrevious), page_ > 0);
  EnableWindow(GetDlgItem(Handle(), idPreviewNext), page_ + 1 < count);
  EnableWindow(GetDlgItem(Handle(), idPreviewLast), page_ + 1 < count);
  EnableWindow(GetDlgItem(Handle(), idPreviewZoomIn), zoom_ < kMaxZoom);
  EnableWindow(GetDlgItem(Handle(), idPreviewZoomOut), zoom_ > kMinZoom);
  // page_ counts from 0 and the label from 1: page_ 2 of 5 reads "Page 3 of 5", and an empty
  // document reads "Page 0 of 0".
  const std::wstring label = L"Page " + std::to_wstring(count ? page_ + 1 : 0) + L" of " +
                             std::to_wstring(count) + L"   " + std::to_wstring(zoom_) + L"%";
  SetWindowTextW(pageLabel_, label.c_str());
}

void TfrmPrintPreview::ShowPage(int page) {
  // Clamping here lets callers pass one page too few or too many, and gives page 0 for an empty
  // document. The scroll position is left as it is.
  page_ = std::clamp(page, 0, std::max(0, doc_.PageCount() - 1));
  if (view_) InvalidateRect(view_->Handle(), nullptr, FALSE);
  UpdateControls();
}

void TfrmPrintPreview::SetZoom(int percent) {
  // A zoom chosen by hand ends fitting, so resizing the window no longer changes it.
  fit_ = false;
  zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
  if (view_) view_->UpdateScrollBars();
  UpdateControls();
}

// Fitting stays on until SetZoom is called; until then the view computes the zoom again at each
// resize.
void TfrmPrintPreview::ZoomToFit() {
  fit_ = true;
  if (view_) {
    zoom_ = view_->FitZoom();
    view_->UpdateScrollBars();
  }
  UpdateControls();
}

// Zoom keys also come through here and ignore a button's disabled state, so the limits rest on the
// clamping in SetZoom.
void TfrmPrintPreview::OnButton(int id) {
  switch (id) {
    case idPreviewPrint: Close(true); break;
    case idPreviewFirst: ShowPage(0); break;
    case idPreviewPrevious: ShowPage(page_ - 1); break;
    case idPreviewNext: ShowPage(page_ + 1); break;
    case idPreviewLast: ShowPage(doc_.PageCount() - 1); break;
    case idPreviewZoomIn: SetZoom(MulDiv(zoom_, kZoomStep, 100)); break;
    case idPreviewZoomOut: SetZoom(MulDiv(zoom_, 100, kZoomStep)); break;
    case idPreviewFit: ZoomToFit(); break;
    case idPreviewClose: Close(false); break;
    default: break;
  }
}

// True means the key was used, and ShowModal then drops the message instead of dispatching it.
bool TfrmPrintPreview::OnKey(WPARAM key) {
  switch (key) {
    case VK_ESCAPE: Close(false); return true;
    case VK_NEXT: ShowPage(page_ + 1); return true;
    case VK_PRIOR: ShowPage(page_ - 1); return true;
    case VK_HOME: ShowPage(0); return true;
    case VK_END: ShowPage(doc_.PageCount() - 1); return true;
    case VK_ADD: case VK_OEM_PLUS: OnButton(idPreviewZoomIn); return true;
    case VK_SUBTRACT: case VK_OEM_MINUS: OnButton(idPreviewZoomOut); return true;
    default: return false;
  }
}

// The window is hidden, not destroyed, because this runs inside message handling for it or its
// children. ShowModal destroys it once its loop sees closed_.
void TfrmPrintPreview::Close(bool print) {
  print_ = print;
  closed_ = true;
  if (owner_) EnableWindow(owner_, TRUE);  // before the window goes, so the owner gets the focus
  ShowWindow(Handle(), SW_HIDE);
}

bool TfrmPrintPreview::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) OnButton(LOWORD(wParam));
      result = 0;
      return true;
    case WM_SIZE:
      LayoutControls();
      // Not claimed as handled, so default processing of the size change still takes place.
      return false;
    case WM_CLOSE:
      // Counts as closing without printing. Handling the message keeps the default procedure from
      // destroying the window at this point.
      Close(false);
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace output::win
