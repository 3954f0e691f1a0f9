#include "browse/win/image_viewer.h"

#include <algorithm>
#include <tuple>

#include "capture/clip_storage.h"
#include "ui/dpi.h"

namespace browse::win {
namespace {

constexpr int kLineStep = 16;  // pixels at 96 DPI per scroll-bar arrow click

}  // namespace

// A decoded picture: a packed DIB or an enhanced metafile, and its size.
class ImageView::Picture {
 public:
  static std::unique_ptr<Picture> FromBmpFile(const std::vector<std::uint8_t>& bmp) {
    capture::Bytes dib = capture::DibFromBmpFile(bmp);
    const std::optional<capture::DibLayout> layout = capture::InspectDib(dib);
    if (!layout) return nullptr;
    auto picture = std::make_unique<Picture>();
    picture->width = layout->width;
    picture->height = layout->height;
    // Kept as an offset, not a pointer, so it still holds after the bytes are moved.
    picture->bitsOffset = layout->bitsOffset;
    picture->dib = std::move(dib);
    return picture;
  }

  static std::unique_ptr<Picture> FromEmf(const std::vector<std::uint8_t>& emf) {
    const std::optional<capture::PictureSize> size = capture::EmfPictureSize(emf);
    if (!size) return nullptr;
    // Windows copies the bytes into the new metafile, so the caller's buffer need not outlive this
    // call.
    ui::UniqueEnhMetafile handle(SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data()));
    if (!handle) return nullptr;
    auto picture = std::make_unique<Picture>();
    picture->width = size->width;
    picture->height = size->height;
    picture->metafile = std::move(handle);
    return picture;
  }

  // Draws the whole picture stretched to the rectangle.
  void Draw(HDC dc, const RECT& target) const {
    if (metafile) {
      PlayEnhMetaFile(dc, metafile.Get(), &target);
      return;
    }
    SetStretchBltMode(dc, HALFTONE);
    // Setting HALFTONE calls for the brush origin to be set again, or the dither pattern may be
    // misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, target.left, target.top, target.right - target.left,
                  target.bottom - target.top, 0, 0, width, height, dib.data() + bitsOffset,
                  reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
  }

  int width = 0;
  int height = 0;
  capture::Bytes dib;
  std::size_t bitsOffset = 0;
  ui::UniqueEnhMetafile metafile;
};

// ImageViewer: paints the picture over its whole client area.
class ImageView::Viewer : public ui::Window {
 public:
  explicit Viewer(HWND parent) {
    Create(L"TImageViewer", 0, WS_CHILD | WS_VISIBLE, L"", 0, 0, 0, 0, parent, nullptr, nullptr,
           static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Viewer() override { Destroy(); }

  // Borrowed from the owning ImageView, which must update it whenever its picture changes; null
  // leaves just the white background.
  const Picture* picture = nullptr;

 protected:
  bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override {
    if (msg == WM_ERASEBKGND && picture) {
      result = 1;  // the picture covers it all; erasing would only flicker
      return true;
    }
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps;
    // Begin and end run even without a picture: they validate the window, and without them
    // WM_PAINT would keep coming.
    HDC dc = BeginPaint(Handle(), &ps);
    if (picture) picture->Draw(dc, ui::ClientRect(Handle()));
    EndPaint(Handle(), &ps);
    result = 0;
    return true;
  }
};

ImageView::ImageView(HWND parent, int id) {
  Create(L"TImageView", WS_EX_CLIENTEDGE, WS_CHILD | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL, L"",
         0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
  viewer_ = std::make_unique<Viewer>(Handle());
  Fit();
}

ImageView::~ImageView() { Destroy(); }

HWND ImageView::ImageViewer() const { return viewer_->Handle(); }

bool ImageView::LoadBitmapFile(const std::vector<std::uint8_t>& bmp) {
  std::unique_ptr<Picture> picture = Picture::FromBmpFile(bmp);
  if (!picture) return false;
  Show(std::move(picture));
  return true;
}

bool ImageView::LoadMetafile(const std::vector<std::uint8_t>& emf) {
  std::unique_ptr<Picture> picture = Picture::FromEmf(emf);
  if (!picture) return false;
  Show(std::move(picture));
  return true;
}

void ImageView::Show(std::unique_ptr<Picture> picture) {
  picture_ = std::move(picture);
  // The assignment above freed the old picture, so this pointer must change before anything can
  // paint.
  viewer_->picture = picture_.get();
  // A new picture starts at its top left corner.
  SetScrollPos(Handle(), SB_HORZ, 0, FALSE);
  SetScrollPos(Handle(), SB_VERT, 0, FALSE);
  Fit();
  // Needed when the new picture has the old one's size: the move alone would then repaint nothing.
  InvalidateRect(viewer_->Handle(), nullptr, TRUE);
}

void ImageView::SetMode(ImageMode mode) {
  mode_ = mode;
  Fit();
}

void ImageView::Fit() {
  if (!viewer_ || fitting_) return;
  fitting_ = true;
  Place();
  fitting_ = false;
  // A scaled or stretched picture is drawn anew at its new size: the
  // control keeps what it drew before where its size did not grow, which
  // showed a cut-off picture after a change of mode or a smaller window.
  if (picture_ && mode_ != ImageMode::Scroll) InvalidateRect(viewer_->Handle(), nullptr, FALSE);
}

void ImageView::Place() {
  if (!picture_) {
    ui::MoveTo(viewer_->Handle(), 0, 0, 0, 0);
    ShowScrollBar(Handle(), SB_BOTH, FALSE);
    return;
  }
  if (mode_ == ImageMode::Scroll) {
    // Bars first: setting a new range or page can clamp the positions read next. A position of 40
    // puts the viewer's left edge at -40.
    UpdateScrollBars();
    ui::MoveTo(viewer_->Handle(), -GetScrollPos(Handle(), SB_HORZ),
               -GetScrollPos(Handle(), SB_VERT), picture_->width, picture_->height);
    return;
  }
  // Hidden before the client area is measured, so the room the bars took counts too.
  ShowScrollBar(Handle(), SB_BOTH, FALSE);
  if (mode_ == ImageMode::Stretch) {
    const RECT client = ui::ClientRect(Handle());
    ui::MoveTo(viewer_->Handle(), 0, 0, client.right, client.bottom);
    return;
  }
  RECT box{};
  GetWindowRect(Handle(), &box);
  const PictureBox fit =
      ScaleToFit(picture_->width, picture_->height, box.right - box.left, box.bottom - box.top);
  ui::MoveTo(viewer_->Handle(), fit.left, fit.top, fit.width, fit.height);
}

void ImageView::UpdateScrollBars() {
  // Showing one bar narrows the room for the other: a second pass settles it.
  for (int pass = 0; pass < 2; ++pass) {
    // Read afresh in each pass. With 17-pixel bars, a 90x150 picture in a 100x100 client first
    // gets only the vertical bar; that leaves 83 pixels, so the second pass adds the horizontal
    // one.
    const RECT client = ui::ClientRect(Handle());
    for (const auto& [bar, size, page] : {std::tuple{SB_HORZ, picture_->width, client.right},
                                          std::tuple{SB_VERT, picture_->height, client.bottom}}) {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_RANGE | SIF_PAGE;
      // The range is inclusive and the last position is nMax - nPage + 1: 500 pixels in a
      // 200-pixel client give 499 and a last position of 300. A page covering the whole range
      // hides the bar.
      info.nMax = size - 1;
      info.nPage = static_cast<UINT>(std::max<LONG>(page, 0));
      SetScrollInfo(Handle(), bar, &info, TRUE);
    }
  }
}

void ImageView::Scroll(int bar, WORD request) {
  if (ui::ScrollBarRequest(Handle(), bar, request, ui::Dpi::Of(Handle()).Scale(kLineStep)))
    Fit();
}

ui::UniqueBitmap ImageView::AsBitmap() const {
  if (!picture_) return {};
  ui::ScreenDc screen;
  // Made from the screen DC for its colour format; a fresh memory DC would give a monochrome
  // bitmap.
  ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), picture_->width, picture_->height));
  if (!bitmap) return {};
  {
    ui::BitmapDc memory(bitmap.Get());
    if (!memory.Ready()) return {};
    const RECT all{0, 0, picture_->width, picture_->height};
    // A metafile need not paint every pixel, so the rest gets the viewer's white background.
    FillRect(memory.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    picture_->Draw(memory.Get(), all);
  }
  return bitmap;
}

bool ImageView::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (msg) {
    // False lets the default handling of the message go on as well.
    case WM_SIZE: Fit(); return false;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // In the other modes, or with no picture, the request is swallowed.
      if (mode_ == ImageMode::Scroll && picture_)
        Scroll(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
      result = 0;
      return true;
    default: return false;
  }
}

}  // namespace browse::win
