#include "output/print_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace output {

double InUnits(double inches, MarginUnits units) {
  return units == MarginUnits::Centimetres ? inches * kCentimetresPerInch : inches;
}

double FromUnits(double value, MarginUnits units) {
  return units == MarginUnits::Centimetres ? value / kCentimetresPerInch : value;
}

int InchesToDots(double inches, int dotsPerInch) {
  return static_cast<int>(std::lround(inches * dotsPerInch));
}

DotRect PrintableRect(const PageMetrics& page, double left, double top, double right,
                      double bottom) {
  DotRect r;
  r.left = std::clamp(InchesToDots(left, page.dpiX), 0, page.width);
  r.top = std::clamp(InchesToDots(top, page.dpiY), 0, page.height);
  r.right = std::max(r.left, page.width - InchesToDots(right, page.dpiX));
  r.bottom = std::max(r.top, page.height - InchesToDots(bottom, page.dpiY));
  return r;
}

DotSize ScaleToPrinter(DotSize screenPixels, int screenDpi, int printerDpiX, int printerDpiY) {
  if (screenDpi <= 0) return screenPixels;
  // 64-bit products: a wide picture at a fine resolution passes 2^31.
  auto scale = [screenDpi](int pixels, int dpi) {
    return static_cast<int>(static_cast<std::int64_t>(pixels) * dpi / screenDpi);
  };
  return {scale(screenPixels.width, printerDpiX), scale(screenPixels.height, printerDpiY)};
}

int CommentLineStep(int fontHeight) { return fontHeight + fontHeight / 3; }

std::vector<LinePlace> PlaceLines(int lineCount, int lineStep, int firstTop, int top,
                                  int bottom) {
  std::vector<LinePlace> places;
  int page = 0, y = firstTop;
  for (int i = 0; i < lineCount; ++i) {
    // A line that does not fit starts a new page; the first line of a page
    // stays on it however tall it is, so that nothing is lost.
    if (i > 0 && y + lineStep > bottom) {
      ++page;
      y = top;
    }
    places.push_back({page, y});
    y += lineStep;
  }
  return places;
}

namespace {

std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// One paragraph (no line breaks) into lines.
void WrapParagraph(std::string_view paragraph, int width, const MeasureText& measure,
                   std::vector<std::string>& lines) {
  constexpr auto npos = std::string_view::npos;
  std::string line;
  std::size_t pos = 0;
  while (pos < paragraph.size()) {
    const std::size_t wordStart = paragraph.find_first_not_of(' ', pos);
    if (wordStart == npos) {
      line += paragraph.substr(pos);  // blanks at the end take no room that matters
      break;
    }
    const std::size_t end = std::min(paragraph.find(' ', wordStart), paragraph.size());
    std::string candidate = line + std::string(paragraph.substr(pos, end - pos));
    if (measure(candidate) <= width) {
      line = std::move(candidate);
      pos = end;
    } else if (!line.empty()) {
      lines.push_back(std::move(line));
      line.clear();
      pos = wordStart;  // the blanks at the break go
    } else {
      // A word wider than a line: as many characters as fit, at least one.
      std::string part;
      std::size_t cut = wordStart;
      while (cut < end) {
        const std::size_t n =
            std::min(Utf8Length(static_cast<unsigned char>(paragraph[cut])), end - cut);
        std::string longer = part + std::string(paragraph.substr(cut, n));
        if (!part.empty() && measure(longer) > width) break;
        part = std::move(longer);
        cut += n;
      }
      if (cut < end) {
        lines.push_back(std::move(part));
      } else {
        line = std::move(part);  // its last piece may share a line with what follows
      }
      pos = cut;
    }
  }
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> WrapLines(const std::string& text, int width,
                                   const MeasureText& measure) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    WrapParagraph(std::string_view(text).substr(start, end - start), width, measure, lines);
    if (end == text.size()) break;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::vector<int> PagesToPrint(int from, int to, int pageCount, int copies) {
  std::vector<int> pages;
  from = std::max(from, 1);
  to = std::min(to, pageCount);
  for (int copy = 0; copy < copies; ++copy)
    for (int p = from; p <= to; ++p) pages.push_back(p);
  return pages;
}

std::string PageNumberText(int page) { return "Page " + std::to_string(page); }

}  // namespace output
