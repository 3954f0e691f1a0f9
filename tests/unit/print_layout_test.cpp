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

namespace {

text::StyledRun StyledRun(std::string t, bool bold = false, int halfPoints = 24) {
  text::StyledRun run;
  run.style.bold = bold;
  run.style.halfPoints = halfPoints;
  run.text = std::move(t);
  return run;
}

text::StyledParagraph Paragraph(std::vector<text::StyledRun> runs,
                                text::ParagraphAlign align = text::ParagraphAlign::Left) {
  text::StyledParagraph p;
  p.runs = std::move(runs);
  p.align = align;
  return p;
}

// A character is 10 dots wide, 20 in bold; a line is as high as the size
// in half points above the baseline and a quarter of it below.
const output::RichMeasure kFixedWidth{
    [](const text::CharStyle& style, std::string_view utf8) {
      int characters = 0;
      for (unsigned char c : utf8) characters += (c & 0xC0) != 0x80;
      return characters * (style.bold ? 20 : 10);
    },
    [](const text::CharStyle& style) {
      return output::StyleHeight{style.halfPoints, style.halfPoints / 4};
    }};

// "x:text" per piece, pieces apart by "|", one string per line.
std::vector<std::string> Pieces(const std::vector<output::RichLine>& lines) {
  std::vector<std::string> out;
  for (const output::RichLine& line : lines) {
    std::string s;
    for (const output::LinePiece& piece : line.pieces) {
      if (!s.empty()) s += "|";
      s += std::to_string(piece.x) + ":" + piece.text;
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(RichTextLayout, LinesBreakAcrossStylesAsPlainTextDoes) {
  using Lines = std::vector<std::string>;
  const text::StyledParagraph plainBoldEnd = Paragraph({StyledRun("Plain "), StyledRun("BOLD", true), StyledRun(" end")});
  // "x ab" then a word of three styles: "ab" plain, "CD" bold, "ef" plain.
  const text::StyledParagraph mixedWord =
      Paragraph({StyledRun("x ab"), StyledRun("CD", true), StyledRun("ef")});
  struct Case {
    const char* what;
    text::StyledParagraph paragraph;
    int width;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"one line, a piece per style", plainBoldEnd, 1000, {"0:Plain |60:BOLD|140: end"}},
      {"the word that does not fit goes on", plainBoldEnd, 150, {"0:Plain |60:BOLD", "0:end"}},
      {"blanks at a break go", plainBoldEnd, 100, {"0:Plain", "0:BOLD", "0:end"}},
      {"a word runs on across styles, whole", mixedWord, 90, {"0:x", "0:ab|20:CD|60:ef"}},
      {"a word wider than a line breaks between characters", mixedWord, 60,
       {"0:x", "0:ab|20:CD", "0:ef"}},
      {"a line narrower than a character holds one", Paragraph({StyledRun("\xC3\xA9t\xC3\xA9")}), 5,
       {"0:\xC3\xA9", "0:t", "0:\xC3\xA9"}},
      {"a tab moves to the next stop", Paragraph({StyledRun("a\tb\t"), StyledRun("c", true)}), 1000,
       {"0:a|50:b|100:c"}},
      {"a tab past the line's end starts the next", Paragraph({StyledRun("abcdefg\tx")}), 80,
       {"0:abcdefg", "50:x"}},
      {"centred, trailing blanks left out", Paragraph({StyledRun("abc  ")}, text::ParagraphAlign::Centre),
       100, {"35:abc"}},
      {"right aligned", Paragraph({StyledRun("ab "), StyledRun("c", true)}, text::ParagraphAlign::Right), 100,
       {"50:ab |80:c"}},
      {"an empty paragraph is an empty line", Paragraph({}), 100, {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pieces(output::LayOutParagraphs({c.paragraph}, c.width, 50, 96, kFixedWidth)),
              c.expected)
        << c.what;
  }
}

TEST(RichTextLayout, LinesAreAsHighAsTheirTallestStyleWithParagraphSpacingAbove) {
  text::StyledParagraph heading = Paragraph({StyledRun("Big", true, 44), StyledRun(" small", false, 20)});
  heading.spaceAfter = 1440;  // an inch
  text::StyledParagraph empty = Paragraph({});
  empty.mark.halfPoints = 20;
  empty.spaceBefore = 720;
  text::StyledParagraph body = Paragraph({StyledRun("one two", false, 16)});
  const std::vector<output::RichLine> lines =
      output::LayOutParagraphs({heading, empty, body}, 65, 0, 100, kFixedWidth);
  ASSERT_EQ(Pieces(lines), (std::vector<std::string>{"0:Big", "0:small", "", "0:one", "0:two"}));
  struct Height {
    int gap, ascent, descent;
  };
  const std::vector<Height> expected = {
      {0, 44, 11},   // the heading's first line
      {0, 20, 5},    // its second holds only the small text
      {150, 20, 5},  // an inch after the heading and half an inch before the empty line
      {0, 16, 4}, {0, 16, 4}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].gap, expected[i].gap) << i;
    EXPECT_EQ(lines[i].ascent, expected[i].ascent) << i;
    EXPECT_EQ(lines[i].descent, expected[i].descent) << i;
    EXPECT_EQ(lines[i].Height(), expected[i].gap + expected[i].ascent + expected[i].descent);
  }
  EXPECT_TRUE(lines[0].pieces[0].style.bold);
  EXPECT_EQ(lines[1].pieces[0].style.halfPoints, 20);
}

TEST(RichTextLayout, LinesOfDifferentHeightsFillPages) {
  struct Case {
    std::vector<int> heights;
    int firstTop, top, bottom;
    std::vector<LinePlace> expected;
  };
  const std::vector<Case> cases = {
      {{10, 20, 30, 40}, 5, 0, 50, {{0, 5}, {0, 15}, {1, 0}, {2, 0}}},
      {{10, 20, 20}, 5, 0, 55, {{0, 5}, {0, 15}, {0, 35}}},  // exactly to the bottom
      {{100, 100}, 5, 0, 50, {{0, 5}, {1, 0}}},            // taller than a page: one each
      {{}, 0, 0, 50, {}},
  };
  for (const Case& c : cases) {
    const std::vector<LinePlace> places =
        output::PlaceLineHeights(c.heights, c.firstTop, c.top, c.bottom);
    ASSERT_EQ(places.size(), c.expected.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
      EXPECT_EQ(places[i].page, c.expected[i].page) << i;
      EXPECT_EQ(places[i].y, c.expected[i].y) << i;
    }
  }
}
