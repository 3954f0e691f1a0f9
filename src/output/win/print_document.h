// A printed document laid out before it goes anywhere: each page is
// recorded as an enhanced metafile against the printer's device context,
// so the preview shows exactly the pages the printer gets, and printing
// plays them back. The layouts of what the program prints (rich text,
// comment lines, pictures) add pages here.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output/print_layout.h"
#include "ui/gdi.h"
#include "ui/rich_edit.h"

namespace output::win {

constexpr const char* kDocumentTitle = "Stashling Document";

// A device context of a printer, deleted with the scope.
using UniquePrinterDc = ui::UniqueHandle<HDC, ui::MemoryDcTraits>;

// The page of a device context: size in dots and resolution.
PageMetrics MetricsOf(HDC dc);

class PrintDocument {
 public:
  // Pages are laid out for the reference device context, which must
  // outlive the document's layout (not its pages).
  explicit PrintDocument(HDC reference);
  // Pages of the given size and resolution, laid out for a reference that
  // has another (the screen, for a preview without a printer).
  PrintDocument(HDC reference, const PageMetrics& page);
  ~PrintDocument();
  PrintDocument(const PrintDocument&) = delete;
  PrintDocument& operator=(const PrintDocument&) = delete;

  // Ends the page being drawn, if any, and starts a new one; the device
  // context to draw it on, in the reference's dots. Null when GDI refused.
  HDC NewPage();
  // The page being drawn; a new one when none is.
  HDC CurrentPage();
  // Ends the page being drawn.
  void EndPage();

  const PageMetrics& Metrics() const { return metrics_; }
  HDC Reference() const { return reference_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Page 0 … PageCount()-1; ends the page being drawn first.
  HENHMETAFILE Page(int index);

  // Every page started from now on gets "Page %d", right-aligned at the
  // right margin and `footerInches` above the bottom edge, in Times New
  // Roman italic 13 pixels high (on the screen) scaled to the printer.
  void NumberPages(double rightMarginInches, double footerInches);

 private:
  HDC reference_;
  PageMetrics metrics_;
  void DrawPageNumber();

  HDC recording_ = nullptr;
  int numberRight_ = -1, numberBaseline_ = 0;  // no page numbers while negative
  std::vector<ui::UniqueEnhMetafile> pages_;
};

// Lays the rich text out over as many pages as it needs, each filling the
// rectangle (in dots) with the rich edit control's own page formatting, or,
// where the control has none (Wine), with the runs and paragraphs of its
// document drawn one by one in their fonts, sizes and colours.
// The text goes into a private control of its own: nothing it does can
// reach a clip. `comments`, when not empty, follows the text after two
// empty lines, "Comments:" and an empty line, in the comment font.
void AddRichText(PrintDocument& doc, const ui::RichBytes& rtf, const DotRect& body,
                 const std::string& comments = {}, const std::string& commentFont = {},
                 int commentPoints = 10);

// The comment lines in the font (points) from `firstTop` down, at the left
// edge `left`, a line's height plus a third apart, continuing on new pages
// (from `top` down) when they reach `bottom`. Lines wider than the page
// less `left` on both sides wrap. Starts on the current page.
void AddCommentLines(PrintDocument& doc, const std::string& comments, const std::string& font,
                     int points, int left, int firstTop, int top, int bottom);

// A picture to print: a packed DIB or an enhanced metafile, and its size in
// screen pixels.
struct PrintPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> dib;  // packed DIB, or empty for a metafile
  std::size_t bitsOffset = 0;
  ui::UniqueEnhMetafile metafile;
  bool Empty() const { return dib.empty() && !metafile; }
};
PrintPicture PictureFromBitmap(HBITMAP bitmap);
// From a stored clip's payload: a BMP file ("Bitmap") or an EMF ("Metafile").
// Empty when the payload is not such a picture.
PrintPicture PictureFromPayload(const std::vector<std::uint8_t>& payload, bool metafile);

// Draws the picture on the current page with its top-left corner at (x, y),
// scaled from the screen's dots to the printer's. Returns its printed height.
int AddPicture(PrintDocument& doc, const PrintPicture& picture, int x, int y);

// Prints the pages (numbers from 1) as one print job titled "Stashling
// Document". False when the printer refused the job or a page.
bool PrintPages(HDC printer, PrintDocument& doc, const std::vector<int>& pages);

}  // namespace output::win
