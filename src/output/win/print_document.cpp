#include "output/win/print_document.h"

#include <richedit.h>

#include <algorithm>

#include "capture/clip_storage.h"
#include "text/rtf.h"
#include "text/win/wide.h"
#include "ui/window.h"

namespace output::win {
namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kPageNumberPixels = 13;  // footer font height on the screen
constexpr int kBodyFontPixels = 13;    // body font (Arial) height on the screen

// The vertical resolution. Sizes given in screen pixels are multiplied by printer dpi over this
// value to keep their physical height on paper.
int ScreenDpi() {
  ui::ScreenDc screen;
  return GetDeviceCaps(screen.Get(), LOGPIXELSY);
}

// Rich edit page formatting works in twips, the rest of the layout in dots: 300 dots at 600 dpi
// become 300 * 1440 / 600 = 720 twips.
int DotsToTwips(int dots, int dpi) { return MulDiv(dots, kTwipsPerInch, dpi); }

// The height goes to GDI unchanged: negative asks for a character height, positive for a cell
// height with internal leading. The callers here pass negative values.
ui::UniqueFont PrinterFont(const std::string& face, int height, bool italic) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = FW_NORMAL;
  font.lfItalic = italic;
  font.lfCharSet = DEFAULT_CHARSET;
  ui::CopyFaceName(Widen(face), font.lfFaceName);
  return ui::UniqueFont(CreateFontIndirectW(&font));
}

// A rich edit control of our own for laying text out, gone with the scope.
class PrivateRichEdit {
 public:
  PrivateRichEdit() {
    ui::LoadRichEditLibrary();
    // A message-only parent keeps the control invisible. It needs no size, because EM_FORMATRANGE
    // lays text out in the rectangle it is given, not in the window.
    edit_.Reset(CreateWindowExW(0, MSFTEDIT_CLASS, L"", ES_MULTILINE, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, GetModuleHandleW(nullptr), nullptr));
    // A rich edit control starts with a limit of about 32K characters; this raises it to nearly
    // 2^31.
    if (edit_) SendMessageW(edit_.Get(), EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  }
  HWND Get() const { return edit_.Get(); }

 private:
  ui::UniqueWindow edit_;
};

}  // namespace

PageMetrics MetricsOf(HDC dc) {
  return {GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, LOGPIXELSX),
          GetDeviceCaps(dc, LOGPIXELSY)};
}

PrintDocument::PrintDocument(HDC reference) : PrintDocument(reference, MetricsOf(reference)) {}

PrintDocument::PrintDocument(HDC reference, const PageMetrics& page)
    : reference_(reference), metrics_(page) {}

// Closes a recording left open, so that its metafile lands in pages_ and is deleted with the
// others.
PrintDocument::~PrintDocument() { EndPage(); }

// The previous page must be closed first, since recording_ holds one page at a time. When GDI
// refuses, recording_ stays null and the page count does not grow.
HDC PrintDocument::NewPage() {
  EndPage();
  // The frame in hundredths of a millimetre: the whole page.
  const RECT frame{0, 0, MulDiv(metrics_.width, 2540, metrics_.dpiX),
                   MulDiv(metrics_.height, 2540, metrics_.dpiY)};
  recording_ = CreateEnhMetaFileW(reference_, nullptr, &frame, nullptr);
  if (recording_) {
    const RECT all{0, 0, metrics_.width, metrics_.height};
    // The white ground is part of the recording. Transparent mode then keeps text from painting a
    // box in the background colour behind itself.
    FillRect(recording_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(recording_, TRANSPARENT);
    if (numberRight_ >= 0) DrawPageNumber();
  }
  return recording_;
}

HDC PrintDocument::CurrentPage() { return recording_ ? recording_ : NewPage(); }

// The one place where pages_ grows. With no page open it does nothing, so repeated calls add no
// empty pages.
void PrintDocument::EndPage() {
  if (!recording_) return;
  pages_.emplace_back(CloseEnhMetaFile(recording_));
  recording_ = nullptr;
}

// An index out of range throws std::out_of_range. The document keeps ownership of the handle, so
// callers must not delete it.
HENHMETAFILE PrintDocument::Page(int index) {
  EndPage();
  return pages_.at(static_cast<std::size_t>(index)).Get();
}

void PrintDocument::NumberPages(double rightMarginInches, double footerInches) {
  numberRight_ = metrics_.width - InchesToDots(rightMarginInches, metrics_.dpiX);
  numberBaseline_ = metrics_.height - InchesToDots(footerInches, metrics_.dpiY);
}

// Runs from NewPage before the caller draws, so page content lands on top of the number.
void PrintDocument::DrawPageNumber() {
  // On a 96 dpi screen and a 600 dpi printer, 13 pixels become 13 * 600 / 96, rounded to 81 dots.
  const int height = MulDiv(kPageNumberPixels, metrics_.dpiY, ScreenDpi());
  ui::UniqueFont font = PrinterFont("Times New Roman", -height, true);
  // Declared after the font, so it is destroyed first and the font is no longer selected when it
  // is deleted.
  ui::SelectedObject selected(recording_, font.Get());
  const UINT align = SetTextAlign(recording_, TA_RIGHT | TA_BOTTOM);
  SetTextColor(recording_, RGB(0, 0, 0));
  // The open page is not in pages_ yet: with two finished pages this one is number 3.
  const std::wstring text = Widen(PageNumberText(PageCount() + 1));
  TextOutW(recording_, numberRight_, numberBaseline_, text.c_str(), static_cast<int>(text.size()));
  // Later drawing on this page passes top-left coordinates to TextOut, so the alignment has to go
  // back.
  SetTextAlign(recording_, align);
}

namespace {

enum class Spacing { Text, Comments };

// The text in the font, wrapped to `width`, each line at `left` from
// `firstTop` down, continuing on new pages from `top` when a line would
// reach below `bottom`. Starts on the current page.
void AddLines(PrintDocument& doc, const std::string& text, HFONT font, int left, int width,
              int firstTop, int top, int bottom, Spacing spacing) {
  HDC reference = doc.Reference();
  // Stays selected until the function returns, because both the text metrics and the wrapping
  // callback below measure with it.
  ui::SelectedObject measuring(reference, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(reference, &metrics);
  const std::vector<std::string> lines =
      WrapLines(text, width, [reference](std::string_view utf8) {
        const std::wstring wide = Widen(utf8);
        SIZE size{};
        GetTextExtentPoint32W(reference, wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
      });
  // With a height of 90 and an external leading of 4, ordinary text advances 94 dots a line;
  // comments take their wider step from the height alone.
  const int step = spacing == Spacing::Comments
                       ? CommentLineStep(metrics.tmHeight)
                       : metrics.tmHeight + metrics.tmExternalLeading;
  const std::vector<LinePlace> places =
      PlaceLines(static_cast<int>(lines.size()), step, firstTop, top, bottom);
  // Page numbers in the places are relative to the page current at the start, which counts as 0. A
  // line whose number differs from the last one opens a new page.
  int page = 0;
  HDC dc = doc.CurrentPage();
  for (std::size_t i = 0; i < lines.size() && dc; ++i) {
    if (places[i].page != page) {
      page = places[i].page;
      dc = doc.NewPage();
      if (!dc) break;
    }
    const std::wstring line = Widen(lines[i]);
    // Each recording starts with GDI's default font, so the font is selected per line. The scope
    // ends before the next NewPage closes this device context.
    ui::SelectedObject selected(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, left, places[i].y, line.c_str(), static_cast<int>(line.size()));
  }
}

// The fonts of the styles of a document, made once each, in its dots.
class StyleFonts {
 public:
  explicit StyleFonts(int dpiY) : dpiY_(dpiY) {}

  HFONT For(const text::CharStyle& style) {
    for (const auto& [known, font] : fonts_) {
      if (known == style) return font.Get();
    }
    LOGFONTW font{};
    font.lfHeight = -MulDiv(style.halfPoints, dpiY_, 144);
    font.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = style.italic;
    font.lfUnderline = style.underline;
    font.lfCharSet = DEFAULT_CHARSET;
    ui::CopyFaceName(Widen(style.face.empty() ? std::string("Arial") : style.face), font.lfFaceName);
    fonts_.emplace_back(style, ui::UniqueFont(CreateFontIndirectW(&font)));
    return fonts_.back().second.Get();
  }

 private:
  int dpiY_;
  std::vector<std::pair<text::CharStyle, ui::UniqueFont>> fonts_;
};

// The document's runs in their own fonts, sizes and colours, laid out in
// the body rectangle over as many pages as they need: for a control that
// cannot lay out pages itself. Starts on the current page.
void AddStyledText(PrintDocument& doc, const std::vector<text::StyledParagraph>& paragraphs,
                   const DotRect& body) {
  const PageMetrics& m = doc.Metrics();
  HDC reference = doc.Reference();
  StyleFonts fonts(m.dpiY);
  RichMeasure measure;
  measure.width = [&](const text::CharStyle& style, std::string_view utf8) {
    ui::SelectedObject selected(reference, fonts.For(style));
    const std::wstring wide = Widen(utf8);
    SIZE size{};
    GetTextExtentPoint32W(reference, wide.c_str(), static_cast<int>(wide.size()), &size);
    return static_cast<int>(size.cx);
  };
  measure.height = [&](const text::CharStyle& style) {
    ui::SelectedObject selected(reference, fonts.For(style));
    TEXTMETRICW metrics{};
    GetTextMetricsW(reference, &metrics);
    return StyleHeight{metrics.tmAscent, metrics.tmDescent + metrics.tmExternalLeading};
  };
  const int tabStop = InchesToDots(0.5, m.dpiX);  // the control's default stops
  const std::vector<RichLine> lines =
      LayOutParagraphs(paragraphs, body.Width(), tabStop, m.dpiY, measure);
  std::vector<int> heights;
  heights.reserve(lines.size());
  for (const RichLine& line : lines) heights.push_back(line.Height());
  const std::vector<LinePlace> places = PlaceLineHeights(heights, body.top, body.top, body.bottom);
  int page = 0;
  HDC dc = doc.CurrentPage();
  if (!dc) return;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (places[i].page != page) {
      page = places[i].page;
      dc = doc.NewPage();
      if (!dc) return;
    }
    // Pieces share the line's baseline; each is drawn from its top, so the
    // tallest starts at the line's top.
    const int baseline = places[i].y + lines[i].gap + lines[i].ascent;
    for (const LinePiece& piece : lines[i].pieces) {
      const int top = baseline - measure.height(piece.style).ascent;
      ui::SelectedObject selected(dc, fonts.For(piece.style));
      const std::uint32_t c = piece.style.colour;
      SetTextColor(dc, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
      const std::wstring wide = Widen(piece.text);
      TextOutW(dc, body.left + piece.x, top, wide.c_str(), static_cast<int>(wide.size()));
    }
  }
}

}  // namespace

void AddRichText(PrintDocument& doc, const ui::RichBytes& rtf, const DotRect& body,
                 const std::string& comments, const std::string& commentFont,
                 int commentPoints) {
  const PageMetrics& m = doc.Metrics();
  if (rtf.size() > text::kControlDocumentLimit) {
    // The control would be busy for minutes with a text this long (under
    // Wine): its plain text goes out as lines in the body font.
    std::string plain =
        text::PlainTextOfPayload(std::string_view(reinterpret_cast<const char*>(rtf.data()),
                                                  rtf.size()));
    if (!comments.empty()) plain += "\r\n\r\nComments:\r\n\r\n" + comments;
    ui::UniqueFont font = PrinterFont("Arial", -MulDiv(kBodyFontPixels, m.dpiY, ScreenDpi()), false);
    doc.NewPage();
    AddLines(doc, plain, font.Get(), body.left, body.Width(), body.top, body.top, body.bottom,
             Spacing::Text);
    doc.EndPage();
    return;
  }
  PrivateRichEdit edit;
  if (!edit.Get()) return;
  ui::LoadRtf(edit.Get(), rtf);
  if (!comments.empty()) {
    const LRESULT end = SendMessageW(edit.Get(), WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(edit.Get(), EM_SETSEL, end, end);
    CHARFORMAT2W format = ui::PlainCharFormat(commentFont, commentPoints);
    SendMessageW(edit.Get(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    const std::wstring added = L"\r\n\r\nComments:\r\n\r\n" + Widen(comments);
    SendMessageW(edit.Get(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
  }

  GETTEXTLENGTHEX lengthQuery{GTL_NUMCHARS, 1200};
  const LONG length = static_cast<LONG>(
      SendMessageW(edit.Get(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0));
  FORMATRANGE range{};
  range.hdcTarget = doc.Reference();
  range.rcPage = {0, 0, DotsToTwips(m.width, m.dpiX), DotsToTwips(m.height, m.dpiY)};
  const RECT bodyTwips{DotsToTwips(body.left, m.dpiX), DotsToTwips(body.top, m.dpiY),
                       DotsToTwips(body.right, m.dpiX), DotsToTwips(body.bottom, m.dpiY)};
  LONG next = 0;
  do {
    range.hdc = doc.NewPage();
    if (!range.hdc) break;
    range.rc = bodyTwips;
    range.chrg = {next, -1};
    const LONG after = static_cast<LONG>(
        SendMessageW(edit.Get(), EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range)));
    if (after <= next) {
      // Nothing placed. Where the control cannot format pages at all (Wine's
      // rich edit has no EM_FORMATRANGE) we lay its document out ourselves,
      // run by run, on fresh pages; otherwise stop rather than loop.
      if (next == 0 && length > 0) {
        const ui::RichBytes saved = ui::SaveRtf(edit.Get());
        AddStyledText(doc,
                      text::StyledTextFromRtf(std::string_view(
                          reinterpret_cast<const char*>(saved.data()), saved.size())),
                      body);
      }
      break;
    }
    next = after;
  } while (next < length);
  SendMessageW(edit.Get(), EM_FORMATRANGE, FALSE, 0);  // frees the control's cached layout
  doc.EndPage();
}

void AddCommentLines(PrintDocument& doc, const std::string& comments, const std::string& font,
                     int points, int left, int firstTop, int top, int bottom) {
  // A point is 1/72 inch: 10 points at 600 dpi are 83 dots.
  ui::UniqueFont printerFont = PrinterFont(font, -MulDiv(points, doc.Metrics().dpiY, 72), false);
  AddLines(doc, comments, printerFont.Get(), left, doc.Metrics().width - 2 * left, firstTop, top,
           bottom, Spacing::Comments);
}

// Converts to an uncompressed 32-bit DIB. Width and height are filled in only on success, so a
// failure gives an Empty() picture of size 0. GetDIBits requires that the bitmap is not selected
// into a device context.
PrintPicture PictureFromBitmap(HBITMAP bitmap) {
  PrintPicture picture;
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 ||
      info.bmHeight <= 0)
    return picture;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = info.bmWidth;
  header.biHeight = info.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  // At four bytes a pixel, rows need no padding to reach the DIB's 4-byte alignment: 10 by 5
  // pixels take 200 bytes after the header. The cast makes the product a size_t before it can
  // exceed an int.
  const std::size_t bits = static_cast<std::size_t>(info.bmWidth) * info.bmHeight * 4;
  picture.dib.resize(sizeof header + bits);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(&header), sizeof header, picture.dib.begin());
  ui::ScreenDc screen;
  if (!GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(info.bmHeight),
                 picture.dib.data() + sizeof header,
                 reinterpret_cast<BITMAPINFO*>(picture.dib.data()), DIB_RGB_COLORS)) {
    picture.dib.clear();
    return picture;
  }
  picture.width = info.bmWidth;
  picture.height = info.bmHeight;
  picture.bitsOffset = sizeof header;
  return picture;
}

PrintPicture PictureFromPayload(const std::vector<std::uint8_t>& payload, bool metafile) {
  PrintPicture picture;
  if (metafile) {
    // The size is read from the payload first, so bytes without a readable picture size never
    // reach GDI.
    const std::optional<capture::PictureSize> size = capture::EmfPictureSize(payload);
    if (!size) return picture;
    picture.metafile.Reset(SetEnhMetaFileBits(static_cast<UINT>(payload.size()), payload.data()));
    if (!picture.metafile) return picture;
    picture.width = size->width;
    picture.height = size->height;
    return picture;
  }
  capture::Bytes dib = capture::DibFromBmpFile(payload);
  const std::optional<capture::DibLayout> layout = capture::InspectDib(dib);
  if (!layout) return picture;
  picture.width = layout->width;
  picture.height = layout->height;
  // An offset rather than a pointer, so it stays valid when the bytes are moved into the picture.
  picture.bitsOffset = layout->bitsOffset;
  picture.dib = std::move(dib);
  return picture;
}

// Returns 0 when nothing can be drawn, so a caller stacking content below the picture advances by
// nothing.
int AddPicture(PrintDocument& doc, const PrintPicture& picture, int x, int y) {
  if (picture.Empty()) return 0;
  const PageMetrics& m = doc.Metrics();
  const DotSize size =
      ScaleToPrinter({picture.width, picture.height}, ScreenDpi(), m.dpiX, m.dpiY);
  HDC dc = doc.CurrentPage();
  if (!dc) return 0;
  if (picture.metafile) {
    const RECT target{x, y, x + size.width, y + size.height};
    PlayEnhMetaFile(dc, picture.metafile.Get(), &target);
  } else {
    SetStretchBltMode(dc, HALFTONE);
    // GDI requires the brush origin to be set after choosing HALFTONE, or the brush pattern may be
    // misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, x, y, size.width, size.height, 0, 0, picture.width, picture.height,
                  picture.dib.data() + picture.bitsOffset,
                  reinterpret_cast<const BITMAPINFO*>(picture.dib.data()), DIB_RGB_COLORS,
                  SRCCOPY);
  }
  return size.height;
}

// Numbers outside the document are skipped, not treated as errors. After any failing page the
// whole job is aborted, so success means that EndDoc accepted it.
bool PrintPages(HDC printer, PrintDocument& doc, const std::vector<int>& pages) {
  const std::wstring title = Widen(kDocumentTitle);
  DOCINFOW info{};
  info.cbSize = sizeof info;
  info.lpszDocName = title.c_str();
  if (StartDocW(printer, &info) <= 0) return false;
  const PageMetrics m = MetricsOf(printer);
  // Uses the printer's own metrics, not the document's, so pages recorded at another resolution
  // are scaled to its printable area.
  const RECT all{0, 0, m.width, m.height};
  for (int page : pages) {
    if (page < 1 || page > doc.PageCount()) continue;
    HENHMETAFILE recorded = doc.Page(page - 1);
    // The :: picks GDI's EndPage, which finishes the printer's sheet; the document's method of
    // that name closes a recording.
    if (StartPage(printer) <= 0 || !PlayEnhMetaFile(printer, recorded, &all) ||
        ::EndPage(printer) <= 0) {
      AbortDoc(printer);
      return false;
    }
  }
  return EndDoc(printer) > 0;
}

}  // namespace output::win
