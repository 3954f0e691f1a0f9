/*
 * Works out line breaks, positions and page numbers for printing, with text measured through
 * functions the caller supplies. WrapLines breaks plain text and LayOutParagraphs styled text;
 * PlaceLines and PlaceLineHeights turn line heights into a page and a y. For styled text a
 * ParagraphLines object serves one paragraph: it cuts the runs into words, blanks and tabs, moves
 * a pen over them, and appends each finished line to the shared result. Nothing is kept from one
 * call to the next.
 */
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
  // Left and top come first because right and bottom are held against them. On a page 1000 dots
  // wide at 100 dpi, margins of 6 and 5 inches give left 600 and right max(600, 500) = 600, an
  // empty rectangle.
  r.left = std::clamp(InchesToDots(left, page.dpiX), 0, page.width);
  r.top = std::clamp(InchesToDots(top, page.dpiY), 0, page.height);
  r.right = std::max(r.left, page.width - InchesToDots(right, page.dpiX));
  r.bottom = std::max(r.top, page.height - InchesToDots(bottom, page.dpiY));
  return r;
}

DotSize ScaleToPrinter(DotSize screenPixels, int screenDpi, int printerDpiX, int printerDpiY) {
  // Without a screen resolution there is nothing to divide by, so the size passes unchanged.
  // Otherwise 100 pixels at 96 dpi become 100 * 600 / 96 = 625 dots at 600 dpi, fractions cut off.
  if (screenDpi <= 0) return screenPixels;
  // 64-bit products: a wide picture at a fine resolution passes 2^31.
  auto scale = [screenDpi](int pixels, int dpi) {
    return static_cast<int>(static_cast<std::int64_t>(pixels) * dpi / screenDpi);
  };
  return {scale(screenPixels.width, printerDpiX), scale(screenPixels.height, printerDpiY)};
}

// The third is cut to whole dots: a height of 16 gives 16 + 5 = 21.
int CommentLineStep(int fontHeight) { return fontHeight + fontHeight / 3; }

std::vector<LinePlace> PlaceLines(int lineCount, int lineStep, int firstTop, int top,
                                  int bottom) {
  // With a step of 20, firstTop 50, top 10 and bottom 100, lines go to 50 and 70; the third would
  // end at 110 and goes to y 10 on the next page. A line ending exactly at `bottom` still fits.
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

// A stray continuation byte counts as one, so malformed text still moves forward. Callers cap the
// length at the end of the word, which keeps a cut-off sequence within it.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// One paragraph (no line breaks) into lines.
void WrapParagraph(std::string_view paragraph, int width, const MeasureText& measure,
                   std::vector<std::string>& lines) {
  // `pos` is the first byte not yet dealt with. Each pass tries the line with the next word and
  // the blanks before it, measured as a whole. When that fails on a line with text, the line is
  // pushed and the same word is tried again on an empty one, so the next pass must take it whole
  // or in part.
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
        // The first character is taken unmeasured; without that, a width too small for it would
        // leave `cut` in place and the outer loop would never end.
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
  // Pushed even when empty, so a blank line in the text keeps its place on the page.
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
    // CR LF is passed as one break, so "a\r\n\r\nb" gives "a", "" and "b". Text that ends in a
    // break gets a last empty line, and empty text gives one empty line.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::vector<LinePlace> PlaceLineHeights(const std::vector<int>& heights, int firstTop, int top,
                                        int bottom) {
  std::vector<LinePlace> places;
  places.reserve(heights.size());
  int page = 0, y = firstTop;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    // The line's own height decides: with top 10 and bottom 100, a line of 20 after one that ended
    // at 90 moves on. The first line is exempt, so a tall one does not leave page 0 empty.
    if (i > 0 && y + heights[i] > bottom) {
      ++page;
      y = top;
    }
    places.push_back({page, y});
    y += heights[i];
  }
  return places;
}

namespace {

// A stretch of one run's text: a word, blanks, or one tab.
struct Stretch {
  enum Kind { Word, Blanks, Tab } kind = Word;
  std::size_t run = 0, begin = 0, end = 0;
};

// Stretches hold offsets into the runs, not copies, so the paragraph must stay unchanged while
// they are used. "a  b" followed by a tab gives a word, one stretch of two blanks, a word and a
// tab. A word that crosses runs comes out as one stretch per run.
std::vector<Stretch> StretchesOf(const text::StyledParagraph& paragraph) {
  std::vector<Stretch> stretches;
  for (std::size_t r = 0; r < paragraph.runs.size(); ++r) {
    const std::string& t = paragraph.runs[r].text;
    for (std::size_t i = 0; i < t.size();) {
      const Stretch::Kind kind =
          t[i] == '\t' ? Stretch::Tab : t[i] == ' ' ? Stretch::Blanks : Stretch::Word;
      std::size_t end = i + 1;
      if (kind != Stretch::Tab) {
        while (end < t.size() && t[end] != '\t' && (t[end] == ' ') == (kind == Stretch::Blanks))
          ++end;
      }
      stretches.push_back({kind, r, i, end});
      i = end;
    }
  }
  return stretches;
}

// Lays out one paragraph through a single call of Run. It keeps references to the paragraph, the
// measuring functions and the output, which must outlive it.
class ParagraphLines {
 public:
  ParagraphLines(const text::StyledParagraph& paragraph, int width, int tabStop, int gap,
                 const RichMeasure& measure, std::vector<RichLine>& out)
      : p_(paragraph), width_(width), tabStop_(tabStop), measure_(measure), out_(out) {
    // Only the paragraph's first line gets the gap; EndLine starts the following ones with none.
    line_.gap = gap;
  }

  void Run() {
    const std::vector<Stretch> stretches = StretchesOf(p_);
    for (std::size_t i = 0; i < stretches.size();) {
      if (stretches[i].kind == Stretch::Tab) {
        Tab();
        ++i;
      } else if (stretches[i].kind == Stretch::Blanks) {
        pending_.push_back(stretches[i]);
        // The pen moves on but `inkEnd_` does not: the blanks count when the next word is tested
        // for room, yet not in the line's length if no word follows.
        x_ += Width(stretches[i]);
        ++i;
      } else {
        // Neighbouring word stretches are parted only by a change of run, so together they are one
        // word and must not be broken between styles if they fit.
        std::size_t end = i;
        while (end < stretches.size() && stretches[end].kind == Stretch::Word) ++end;
        Word(stretches, i, end);
        i = end;
      }
    }
    // Runs for an empty paragraph too, which therefore takes up one line.
    EndLine();
  }

 private:
  std::string_view Text(const Stretch& s) const {
    return std::string_view(p_.runs[s.run].text).substr(s.begin, s.end - s.begin);
  }
  int Width(const Stretch& s) const { return measure_.width(p_.runs[s.run].style, Text(s)); }

  // A word made of the stretches [from, to), run on across styles.
  void Word(const std::vector<Stretch>& stretches, std::size_t from, std::size_t to) {
    int width = 0;
    for (std::size_t i = from; i < to; ++i) width += Width(stretches[i]);
    // A line with nothing on it is never ended here, which would add an empty line. At width 100
    // with the pen at 80, a word of 30 ends the line, and the next test sees it at 0.
    if (hasInk_ && x_ + width > width_) EndLine();
    if (x_ + width <= width_) {
      FlushBlanks();
      for (std::size_t i = from; i < to; ++i) {
        const int w = Width(stretches[i]);
        Place(stretches[i], x_);
        x_ += w;
      }
      inkEnd_ = x_;
      hasInk_ = true;
      return;
    }
    // Wider than what is left of a line of its own: a character at a time.
    for (std::size_t i = from; i < to; ++i) {
      const Stretch& s = stretches[i];
      for (std::size_t c = s.begin; c < s.end;) {
        const std::size_t n = std::min(Utf8Length(static_cast<unsigned char>(p_.runs[s.run].text[c])),
                                       s.end - c);
        const Stretch one{Stretch::Word, s.run, c, c + n};
        const int w = Width(one);
        // The ink test lets the first character onto a line even when it is wider than the line,
        // so each round places one.
        if (hasInk_ && x_ + w > width_) EndLine();
        FlushBlanks();
        Place(one, x_);
        x_ += w;
        inkEnd_ = x_;
        hasInk_ = true;
        c += n;
      }
    }
  }

  // A pen already on a stop moves to the next: with stops every 100, both 100 and 150 give 200.
  int NextStop(int x) const { return tabStop_ > 0 ? (x / tabStop_ + 1) * tabStop_ : x; }

  void Tab() {
    // The waiting blanks need no piece, since the pen already includes their width and the text
    // after the tab gets its own x.
    pending_.clear();
    int next = NextStop(inkEnd_ > x_ ? inkEnd_ : x_);
    if (hasInk_ && next > width_) {
      EndLine();
      next = NextStop(0);
    }
    // A stop beyond the right edge is held to the edge: at width 100 with stops every 120, a tab
    // on an empty line puts the pen at 100. The tab then counts as ink, so a word that does not
    // fit after it starts a new line.
    x_ = inkEnd_ = std::min(next, std::max(width_, 0));
    hasInk_ = true;
    lastRun_ = kNone;  // text after a tab starts a piece of its own
  }

  void FlushBlanks() {
    int x = inkEnd_;  // blanks wait only after a word or a tab, or at the start
    for (const Stretch& s : pending_) {
      Place(s, x);
      x += Width(s);
    }
    pending_.clear();
  }

  void Place(const Stretch& s, int x) {
    // Text that directly continues the last piece in the same run joins it, and `x` goes unused.
    // Anything else, such as a new run, opens a piece at its own x.
    if (lastRun_ == s.run && lastEnd_ == s.begin && !line_.pieces.empty()) {
      line_.pieces.back().text += Text(s);
    } else {
      line_.pieces.push_back({x, p_.runs[s.run].style, std::string(Text(s))});
    }
    lastRun_ = s.run;
    lastEnd_ = s.end;
  }

  void EndLine() {
    const auto take = [this](const text::CharStyle& style) {
      const StyleHeight h = measure_.height(style);
      line_.ascent = std::max(line_.ascent, h.ascent);
      line_.descent = std::max(line_.descent, h.descent);
    };
    // A line without text, even one holding just tabs, takes its height from the paragraph's end
    // mark; otherwise it would have none.
    if (line_.pieces.empty()) take(p_.mark);
    for (const LinePiece& piece : line_.pieces) take(piece.style);
    // Waiting blanks are not in `inkEnd_`, so they do not push aligned text aside. With a width of
    // 500 and ink to 380, 120 is free: centred text moves by 60, right aligned by 120. An overfull
    // line stays where it is.
    const int free = width_ - inkEnd_;
    const int shift = free <= 0                                     ? 0
                      : p_.align == text::ParagraphAlign::Centre ? free / 2
                      : p_.align == text::ParagraphAlign::Right  ? free
                                                                 : 0;
    for (LinePiece& piece : line_.pieces) piece.x += shift;
    out_.push_back(std::move(line_));
    line_ = RichLine();
    x_ = inkEnd_ = 0;
    hasInk_ = false;
    pending_.clear();
    lastRun_ = kNone;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const text::StyledParagraph& p_;
  const int width_, tabStop_;
  const RichMeasure& measure_;
  std::vector<RichLine>& out_;

  RichLine line_;
  int x_ = 0;           // the pen, blanks waiting included
  int inkEnd_ = 0;      // the end of the last word or tab
  bool hasInk_ = false;
  std::vector<Stretch> pending_;  // blanks placed only when a word follows on the line
  std::size_t lastRun_ = kNone, lastEnd_ = 0;
};

// A twip is 1/1440 inch, so 240 twips at 600 dpi are 100 dots; the product is 64-bit to keep it
// from overflowing.
int TwipsToDots(int twips, int dpi) {
  return static_cast<int>(static_cast<std::int64_t>(twips) * dpi / 1440);
}

}  // namespace

std::vector<RichLine> LayOutParagraphs(const std::vector<text::StyledParagraph>& paragraphs,
                                       int width, int tabStop, int dpiY,
                                       const RichMeasure& measure) {
  std::vector<RichLine> lines;
  int spaceAfter = 0;  // of the paragraph before
  for (const text::StyledParagraph& paragraph : paragraphs) {
    // The space after one paragraph and before the next add up. The first paragraph keeps its
    // space before, and the space after the last is not used.
    const int gap = spaceAfter + TwipsToDots(paragraph.spaceBefore, dpiY);
    ParagraphLines(paragraph, width, tabStop, gap, measure, lines).Run();
    spaceAfter = TwipsToDots(paragraph.spaceAfter, dpiY);
  }
  return lines;
}

std::vector<int> PagesToPrint(int from, int to, int pageCount, int copies) {
  std::vector<int> pages;
  // Asking for 2 to 9 of 4 pages in two copies gives 2, 3, 4, 2, 3, 4. A copy count of zero or
  // less gives no pages.
  from = std::max(from, 1);
  to = std::min(to, pageCount);
  for (int copy = 0; copy < copies; ++copy)
    for (int p = from; p <= to; ++p) pages.push_back(p);
  return pages;
}

std::string PageNumberText(int page) { return "Page " + std::to_string(page); }

}  // namespace output
