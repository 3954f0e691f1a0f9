// The numbers of printed pages: margins, printable rectangles, picture
// scaling, comment pagination and page ranges.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "output/print_layout.h"

namespace {

using output::DotRect;
using output::DotSize;
using output::LinePlace;
using output::MarginUnits;
using output::PageMetrics;

TEST(PrintLayout, MarginsConvertBetweenInchesAndCentimetres) {
  EXPECT_DOUBLE_EQ(output::InUnits(1, MarginUnits::Centimetres), 2.54);
  EXPECT_DOUBLE_EQ(output::InUnits(0.75, MarginUnits::Inches), 0.75);
  EXPECT_DOUBLE_EQ(output::FromUnits(5.08, MarginUnits::Centimetres), 2);
  EXPECT_DOUBLE_EQ(output::FromUnits(output::InUnits(1.3, MarginUnits::Centimetres),
                                     MarginUnits::Centimetres),
                   1.3);
}

TEST(PrintLayout, PrintableRectInsideTheMargins) {
  const PageMetrics letter600{5100, 6600, 600, 600};  // 8.5 x 11 in
  const PageMetrics a4LandscapeMixed{3508, 1240, 300, 150};  // 11.69 x 8.27 in
  struct Case {
    PageMetrics page;
    double left, top, right, bottom;
    DotRect expected;
  } const cases[] = {
      {letter600, 1, 1, 1, 1, {600, 600, 4500, 6000}},
      {letter600, 1, 1, 0.75, 1, {600, 600, 4650, 6000}},  // Print Selected Clips
      {letter600, 0, 0, 0, 0, {0, 0, 5100, 6600}},
      {a4LandscapeMixed, 1, 1, 1, 1, {300, 150, 3208, 1090}},  // each axis its own dpi
      {letter600, 1, 0.5, 0.5, 0.5, {600, 300, 4800, 6300}},
      // Margins wider than the page: empty, never inverted.
      {letter600, 5, 6, 5, 6, {3000, 3600, 3000, 3600}},
      {letter600, 20, 20, 0, 0, {5100, 6600, 5100, 6600}},
  };
  for (const Case& c : cases) {
    const DotRect r = output::PrintableRect(c.page, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(r, c.expected) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
    EXPECT_GE(r.Width(), 0);
    EXPECT_GE(r.Height(), 0);
  }
}

TEST(PrintLayout, PicturesScaleFromScreenToPrinterDots) {
  struct Case {
    DotSize pixels;
    int screenDpi, dpiX, dpiY;
    DotSize expected;
  } const cases[] = {
      {{300, 150}, 96, 600, 600, {1875, 937}},   // 300 px is 3.125 in, not half an inch
      {{96, 96}, 96, 300, 150, {300, 150}},      // each axis at its own resolution
      {{200, 100}, 120, 600, 600, {1000, 500}},  // a 125 % screen
      {{100, 100}, 96, 96, 96, {100, 100}},
      {{0, 0}, 96, 600, 600, {0, 0}},
      {{30000, 30000}, 96, 2400, 2400, {750000, 750000}},  // no overflow on the way
  };
  for (const Case& c : cases)
    EXPECT_EQ(output::ScaleToPrinter(c.pixels, c.screenDpi, c.dpiX, c.dpiY), c.expected)
        << c.pixels.width << " at " << c.screenDpi << " -> " << c.dpiX << "x" << c.dpiY;
}

TEST(PrintLayout, CommentLinesStepByFontHeightAndAThird) {
  EXPECT_EQ(output::CommentLineStep(81), 108);
  EXPECT_EQ(output::CommentLineStep(13), 17);  // whole dots: 13 + 4
  EXPECT_EQ(output::CommentLineStep(2), 2);
}

TEST(PrintLayout, CommentLinesContinueOnFurtherPages) {
  // Lines of 100 dots from 600 down to 1000: four fit on a page.
  const std::vector<LinePlace> places = output::PlaceLines(10, 100, 600, 600, 1000);
  ASSERT_EQ(places.size(), 10u);
  const std::vector<int> pages = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2};
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].page, pages[i]) << i;
    EXPECT_EQ(places[i].y, 600 + 100 * static_cast<int>(i % 4)) << i;
  }
}

TEST(PrintLayout, CommentLinesBelowAPictureStartLowerOnTheFirstPageOnly) {
  // The first page starts below a picture; the next pages at the margin.
  const std::vector<LinePlace> places = output::PlaceLines(5, 100, 850, 600, 1000);
  const std::vector<LinePlace> expected = {{0, 850}, {1, 600}, {1, 700}, {1, 800}, {1, 900}};
  ASSERT_EQ(places.size(), expected.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].page, expected[i].page) << i;
    EXPECT_EQ(places[i].y, expected[i].y) << i;
  }
  // A picture taller than the page: its comments go on the next page.
  const std::vector<LinePlace> below = output::PlaceLines(2, 100, 5000, 600, 1000);
  EXPECT_EQ(below[0].page, 0);
  EXPECT_EQ(below[1].page, 1);
  EXPECT_EQ(below[1].y, 600);
}

TEST(PrintLayout, ALineTallerThanThePageStillTakesAPageEach) {
  const std::vector<LinePlace> places = output::PlaceLines(3, 900, 600, 600, 1000);
  ASSERT_EQ(places.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(places[i].page, i);
    EXPECT_EQ(places[i].y, 600);
  }
  EXPECT_TRUE(output::PlaceLines(0, 100, 600, 600, 1000).empty());
}

TEST(PrintLayout, PageRangesAndCopies) {
  struct Case {
    int from, to, count, copies;
    std::vector<int> expected;
  } const cases[] = {
      {1, 3, 3, 1, {1, 2, 3}},
      {2, 3, 3, 2, {2, 3, 2, 3}},  // the chosen pages once per copy
      {1, 9, 3, 1, {1, 2, 3}},     // kept inside the document
      {0, 1, 3, 1, {1}},
      {3, 2, 3, 1, {}},
      {1, 1, 1, 3, {1, 1, 1}},
      {1, 3, 3, 0, {}},
      {1, 1, 0, 1, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(output::PagesToPrint(c.from, c.to, c.count, c.copies), c.expected)
        << c.from << "-" << c.to << " of " << c.count << " x" << c.copies;
}

TEST(PrintLayout, TextWrapsAtBlanksAndBreaksWordsWiderThanALine) {
  // Every character one unit wide, a multi-byte one too.
  const output::MeasureText measure = [](std::string_view s) {
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    int width;
    Lines expected;
  } const cases[] = {
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 100, {"one two three"}},
      {"one   two", 4, {"one", "two"}},  // the blanks at a break go
      {"  indented text", 11, {"  indented", "text"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab abcdefgh c", 4, {"ab", "abcd", "efgh", "c"}},
      {"abcdefg h", 4, {"abcd", "efg", "h"}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},  // never inside a character
      {"a\r\nb\nc\rd", 10, {"a", "b", "c", "d"}},
      {"a\r\n\r\nb", 10, {"a", "", "b"}},
      {"", 10, {""}},
      {"abc", 0, {"a", "b", "c"}},  // no room at all: still one character a line
  };
  for (const Case& c : cases)
    EXPECT_EQ(output::WrapLines(c.text, c.width, measure), c.expected)
        << c.text << " in " << c.width;
}

TEST(PrintLayout, PageNumberText) {
  EXPECT_EQ(output::PageNumberText(1), "Page 1");
  EXPECT_EQ(output::PageNumberText(12), "Page 12");
}

}  // namespace
