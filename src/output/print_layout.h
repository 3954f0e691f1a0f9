// The arithmetic of printed pages: margins in inches or centimetres, the
// printable rectangle in printer dots, pictures scaled from screen dots to
// printer dots, comment lines spread over pages, and the pages a page range
// and a number of copies print. No drawing here; the Windows side draws what
// these numbers say.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/rtf.h"

namespace output {

enum class MarginUnits { Inches, Centimetres };
enum class Orientation { Portrait, Landscape };

// What Page Setup chooses; margins are kept in inches whatever the units
// the user sees them in.
struct PageSetup {
  Orientation orientation = Orientation::Portrait;
  MarginUnits units = MarginUnits::Inches;
  double left = 1, top = 1, right = 1, bottom = 1;
};

constexpr double kCentimetresPerInch = 2.54;

// A length in the user's units, and back into inches.
double InUnits(double inches, MarginUnits units);
double FromUnits(double value, MarginUnits units);

// Inches in dots at the resolution, rounded to the nearest dot.
int InchesToDots(double inches, int dotsPerInch);

struct DotRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const DotRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// The page as the printer reports it: its whole size in dots and its
// resolution in dots per inch, horizontally and vertically.
struct PageMetrics {
  int width = 0, height = 0;
  int dpiX = 0, dpiY = 0;
};

// The rectangle inside the margins (in inches), in dots of the page. Margins
// that leave no room give an empty rectangle (right == left or bottom ==
// top), never an inverted one.
DotRect PrintableRect(const PageMetrics& page, double left, double top, double right,
                      double bottom);

// A size of screen pixels in printer dots: width times the printer's
// horizontal resolution over the screen's, height likewise with the vertical.
struct DotSize {
  int width = 0, height = 0;
  bool operator==(const DotSize& o) const { return width == o.width && height == o.height; }
};
DotSize ScaleToPrinter(DotSize screenPixels, int screenDpi, int printerDpiX, int printerDpiY);

// The distance from one comment line to the next: the font's height plus a
// third of it, in whole dots.
int CommentLineStep(int fontHeight);

// Where each comment line goes: lines start at `firstTop` on the first page
// and at `top` on every further one; a line that would reach below `bottom`
// goes to the next page. Every line takes at least one page.
struct LinePlace {
  int page = 0;  // from 0
  int y = 0;
};
std::vector<LinePlace> PlaceLines(int lineCount, int lineStep, int firstTop, int top,
                                  int bottom);

// The text in lines no wider than `width` as `measure` measures them: a
// line break (CR LF, CR or LF) ends a line; a line that would grow wider
// breaks before the word that does not fit, and the blanks at the break go;
// a word wider than a whole line is broken between characters. Every line
// holds at least one character, so the result is finite for any width.
using MeasureText = std::function<int(std::string_view utf8)>;
std::vector<std::string> WrapLines(const std::string& text, int width,
                                   const MeasureText& measure);

// Lines of different heights placed as PlaceLines places equal ones: from
// `firstTop` on the first page, from `top` on the others, a line that would
// reach below `bottom` on the next page, and each page's first line kept on
// it however tall.
std::vector<LinePlace> PlaceLineHeights(const std::vector<int>& heights, int firstTop, int top,
                                        int bottom);

// Styled text laid out in lines, for a printer that draws it itself. The
// shell measures: the width of text in a style, and the height of a line
// of the style above and below its baseline (the line gap counted below).
struct StyleHeight {
  int ascent = 0, descent = 0;
};
struct RichMeasure {
  std::function<int(const text::CharStyle& style, std::string_view utf8)> width;
  std::function<StyleHeight(const text::CharStyle& style)> height;
};

// Text of one style at `x` dots from the left of the text's rectangle.
struct LinePiece {
  int x = 0;
  text::CharStyle style;
  std::string text;
};
struct RichLine {
  std::vector<LinePiece> pieces;  // left to right; none holds a tab
  int gap = 0;                    // space above the line: its paragraph's, and the one before's
  int ascent = 0, descent = 0;    // the tallest style on it (an empty line: its paragraph's end)
  int Height() const { return gap + ascent + descent; }
};

// The paragraphs in lines no wider than `width`, as WrapLines wraps plain
// text: a line breaks before the word that does not fit (a word runs on
// across styles), the blanks at the break go, and a word wider than a line
// breaks between characters, at least one to a line. A tab moves to the
// next multiple of `tabStop` (none when not positive). Centred and right
// aligned lines are moved by what they leave free; paragraph spacing in
// twips becomes dots at `dpiY`.
std::vector<RichLine> LayOutParagraphs(const std::vector<text::StyledParagraph>& paragraphs,
                                       int width, int tabStop, int dpiY,
                                       const RichMeasure& measure);

// The pages (from 1) to print for a range and a number of copies: the chosen
// pages once per copy, in page order within each copy. The range is kept
// inside 1..pageCount; an empty or reversed one prints nothing.
std::vector<int> PagesToPrint(int from, int to, int pageCount, int copies);

// "Page %d" filled in.
std::string PageNumberText(int page);

}  // namespace output
