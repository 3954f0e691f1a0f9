#include "output/print_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
