#include "text/rtf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using text::CheckRtf;
using text::PlainTextFromRtf;
using text::RtfCheck;
using text::RtfFromPlainText;

// The exact prologue written for Arial at 10 points; \fs counts half points, hence 20. The blank
// at the end closes the \fs20 control word and is not text, so an expected body starts directly
// after it.
const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}}\r\n"
    "{\\colortbl;\\red0\\green0\\blue0;}\r\n\\pard\\cf1\\f0\\fs20 ";

TEST(RtfWriter, EscapesTextAndMakesAParagraphPerLine) {
  struct Case {
    std::string text, body;
  };
  const std::vector<Case> cases = {
      {"hello", "hello\\par\r\n}"},
      {"", "\\par\r\n}"},
      {"a\r\nb\nc\rd", "a\\par\r\nb\\par\r\nc\\par\r\nd\\par\r\n}"},
      {"a\r\n", "a\\par\r\n\\par\r\n}"},
      {"\n\r", "\\par\r\n\\par\r\n\\par\r\n}"},  // LF then CR: two breaks, not one
      {"tab\there {x} \\ end", "tab\\tab here \\{x\\} \\\\ end\\par\r\n}"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\\u233? \\u8364?\\par\r\n}"},
      {"\xEF\xBF\xBF", "\\u-1?\\par\r\n}"},                     // U+FFFF is signed
      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?\\par\r\n}"},   // a surrogate pair
      {"\\par{\\b not bold}", "\\\\par\\{\\\\b not bold\\}\\par\r\n}"},
      {"a\xFFz\xC3", "a\\u-3?z\\u-3?\\par\r\n}"},  // bytes that are not UTF-8 as U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RtfFromPlainText(c.text, "Arial", 10), kHead + c.body) << c.text;
    const std::vector<std::uint8_t> bytes = text::RtfBytesFromPlainText(c.text, "Arial", 10);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kHead + c.body) << c.text;
  }
}

TEST(RtfWriter, FontNameAndSize) {
  const std::string courier = RtfFromPlainText("x", "Courier New", 14);
  EXPECT_NE(courier.find("{\\fonttbl{\\f0\\fcharset0 Courier New;}}"), std::string::npos) << courier;
  EXPECT_NE(courier.find("\\fs28 x"), std::string::npos) << courier;
  // Nothing in a name can end the table entry or open a group.
  const std::string odd = RtfFromPlainText("x", "A;{b}\\c\xC3\xA9\t\x01", 8);
  // The semicolon would end the font entry, so it is dropped along with the tab and the control
  // character. Braces and the backslash are escaped instead, and the accented letter becomes its
  // Windows-1252 byte.
  EXPECT_NE(odd.find("{\\f0\\fcharset0 A\\{b\\}\\\\c\\'e9;}}"), std::string::npos) << odd;
  // Outside ASCII the control reads no \u in the table, only Windows-1252.
  EXPECT_NE(RtfFromPlainText("x", "\xE2\x82\xAC \xE4\xB8\xAD", 8).find("fcharset0 \\'80 ?;"),
            std::string::npos);
  EXPECT_EQ(CheckRtf(odd), RtfCheck::Safe);
}

TEST(RtfReader, TextOfDocuments) {
  struct Case {
    std::string rtf, text;
  };
  const std::vector<Case> cases = {
      {"{\\rtf1 a\\par b\\par}", "a\r\nb"},  // the last \par is the document's end
      {"{\\rtf1 a\\par b}", "a\r\nb"},
      {"{\\rtf1 a\\par\\par}", "a\r\n"},
      {"{\\rtf1 a\\line b\\line}", "a\r\nb\r\n"},
      {"{\\rtf1 one\r\ntwo}", "onetwo"},  // raw line breaks are only layout
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}{\\*\\generator W;}{\\info{\\title T}}"
       "\\f0 body}",
       "body"},
      {"{\\rtf1 a{\\*\\unknown hidden {\\b deeper}}b}", "ab"},
      {"{\\rtf1 x\\tab y\\cell z\\row}", "x\ty\tz\r\n"},
      {"{\\rtf1 \\{\\}\\\\}", "{}\\"},
      {"{\\rtf1 caf\\'e9 \\'80 \\'93q\\'94}", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
      {"{\\rtf1 raw \xE9}", "raw \xC3\xA9"},
      // \u with its fallback: one character by default, \ucN sets how many;
      // \'xx and a control word count as one, a group ends the fallback.
      {"{\\rtf1 \\u233?x}", "\xC3\xA9x"},
      {"{\\rtf1\\uc2 \\u233\\'e9\\'e9x}", "\xC3\xA9x"},
      {"{\\rtf1\\uc0 \\u233 x}", "\xC3\xA9x"},
      {"{\\rtf1 {\\uc3 \\u233 ab}cd}", "\xC3\xA9" "cd"},
      {"{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
      // Surrogates pair as in UTF-16 text: across hidden groups, and a lone
      // one, at the end too, as U+FFFD.
      {"{\\rtf1 \\u-10179?{\\*\\x y}\\u-8704?}", "\xF0\x9F\x98\x80"},
      {"{\\rtf1 a\\u-10179?\\par}", "a\xEF\xBF\xBD"},
      {"{\\rtf1 \\u-8704?x\\u-10179?", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
      {"{\\rtf1 a\\~b\\-c\\emdash d\\bullet}", "a\xC2\xA0" "bc\xE2\x80\x94" "d\xE2\x80\xA2"},
      {"{\\rtf1 {\\pict\\bin4 {}\\x}after}", "after"},  // \bin data is skipped whole
      {"{\\rtf1 a\\bin99}", "a"},                          // and never read past the end
      {"{\\rtf1 end}ignored", "end"},
      {"{\\rtf1 unclosed {\\b group", "unclosed group"},
      {"", ""},
      {"plain \\", "plain "},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainTextFromRtf(c.rtf), c.text) << c.rtf;
}

TEST(RtfReader, ReadsBackWhatTheWriterWrote) {
  for (const std::string& text :
       {std::string("one\r\ntwo\r\n\r\nthree"), std::string("a\tb {c} \\d"),
        std::string("\xD0\x9F\xD1\x80\xD0\xB8 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xE2\x82\xAC"),
        std::string("ends with a break\r\n"), std::string("\\u233? is text here")}) {
    // Exact equality holds because these inputs use CR LF; a lone LF would come back as CR LF. A
    // final break survives since the writer adds one more \par for the empty last line, and the
    // reader drops only that one.
    EXPECT_EQ(PlainTextFromRtf(RtfFromPlainText(text, "Arial", 10)), text) << text;
  }
}

TEST(RtfCheck, RefusesWhatTheControlCannotTake) {
  struct Case {
    std::string rtf;
    RtfCheck verdict;
  };
  // The outer {\rtf1 group counts as a level too, so these braces reach exactly kMaxRtfDepth and
  // pass. One more brace gives TooDeep.
  const std::string deep = std::string(text::kMaxRtfDepth - 1, '{');
  const std::string deepEnd = std::string(text::kMaxRtfDepth - 1, '}');
  // A brace inside \bin data is refused even where the byte count fits: \bin3 takes "a}c" and the
  // groups would still balance, yet the verdict is BadBinary. The s suffix on one literal keeps
  // its NUL, which would otherwise cut the string short.
  const std::vector<Case> cases = {
      {"{\\rtf1 fine {\\b bold} text}", RtfCheck::Safe},
      {"{\\rtf1 trailing blanks}\r\n\0 \t"s, RtfCheck::Safe},
      {"{\\rtf1 " + deep + "x" + deepEnd + "}", RtfCheck::Safe},
      {"{\\rtf1 {" + deep + "x" + deepEnd + "}}", RtfCheck::TooDeep},
      {"{\\rtf1 \\" + std::string(32, 'a') + " x}", RtfCheck::Safe},
      {"{\\rtf1 \\" + std::string(33, 'a') + " x}", RtfCheck::BadControl},
      {"{\\rtf1 \\fs2147483647 \\li-2147483648 x}", RtfCheck::Safe},
      {"{\\rtf1 \\fs2147483648 x}", RtfCheck::BadControl},
      {"{\\rtf1 \\fs00000000001 x}", RtfCheck::BadControl},
      {"{\\rtf1 \\'e9\\'zz}", RtfCheck::BadControl},
      {"{\\rtf1 \\'e}", RtfCheck::BadControl},
      {"{\\rtf1 x\\", RtfCheck::BadControl},
      {"{\\rtf1 {\\pict\\bin3 abc}}", RtfCheck::Safe},
      {"{\\rtf1 {\\pict\\bin3 a}c}}", RtfCheck::BadBinary},
      {"{\\rtf1 {\\pict\\bin30 abc}}", RtfCheck::BadBinary},
      {"{\\rtf1 {\\pict\\bin-1 abc}}", RtfCheck::BadBinary},
      {"{\\rtf1 open", RtfCheck::Unbalanced},
      {"{\\rtf1 closed early}}", RtfCheck::Unbalanced},
      {"{\\rtf1 done} more text", RtfCheck::Unbalanced},
      {"{\\rtf1 \\{ escaped braces are text \\}}", RtfCheck::Safe},
      {" {\\rtf1 x}", RtfCheck::NotRtf},
      {"{\\rt x}", RtfCheck::NotRtf},
      {"", RtfCheck::NotRtf},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckRtf(c.rtf), c.verdict) << c.rtf.substr(0, 80);
}

TEST(RtfCheck, SizeBoundAndDeepNestingAreCheap) {
  // The filler alone is as long as the limit, so the few bytes around it push the document over.
  std::string big = "{\\rtf1 " + std::string(text::kMaxRtfSize, 'x') + "}";
  EXPECT_EQ(CheckRtf(big), RtfCheck::TooLarge);
  // Far beyond the bound: refused without a deep stack, and the reader
  // gets the text out without recursing.
  const std::string hostile = "{\\rtf1 " + std::string(200000, '{') + "word" + std::string(200000, '}') + "}";
  EXPECT_EQ(CheckRtf(hostile), RtfCheck::TooDeep);
  EXPECT_EQ(PlainTextFromRtf(hostile), "word");
  // Groups one after the other cost the control time too.
  auto groups = [](std::size_t n) {
    std::string rtf = "{\\rtf1 ";
    for (std::size_t i = 0; i < n; ++i) rtf += "{x}";
    return rtf + "}";
  };
  // The outer group is counted as well: kMaxRtfGroups - 1 inner groups make exactly the limit, and
  // one more is refused.
  EXPECT_EQ(CheckRtf(groups(text::kMaxRtfGroups - 1)), RtfCheck::Safe);
  EXPECT_EQ(CheckRtf(groups(text::kMaxRtfGroups)), RtfCheck::TooManyGroups);
}

TEST(RtfReaderMatchesControl, TakesOnlyWhatBothReadAlike) {
  struct Case {
    std::string rtf;
    bool matches;
  };
  const std::string wine =
      "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1033\\deflangfe1033{\\fonttbl{\\f0\\fswiss"
      "\\fcharset0 Arial;}}\r\n{\\colortbl;\\red255\\green0\\blue0;}\r\n{\\*\\generator Wine "
      "Riched20 2.0;}\r\n\\pard\\sl-240\\slmult1 \\cf1\\lang1033\\fs20\\f0 caf\\'e9 \\b bold\\b0 "
      "\\u8364? \\par\r\n}";
  const std::vector<Case> cases = {
      {RtfFromPlainText("two\r\nlines\twith tab \xE2\x82\xAC {x}", "Arial", 10), true},
      {RtfFromPlainText("", "Caf\xC3\xA9", 10), true},
      {wine, true},
      {"{\\rtf1 {\\*\\fldinst HYPERLINK x}text}", true},  // both skip a \* group whole
      {"{\\rtf1 {\\b {\\i deep}} plain\\par}", true},
      {"{\\rtf1\\uc2 \\u8364xy after}", true},
      // Read otherwise by the control, or not known to be read alike.
      {"{\\rtf1 one\\line two}", false},
      {"{\\rtf1 \\trowd a\\cell b\\cell\\row}", false},
      {"{\\rtf1 {\\field{\\*\\fldinst x}{\\fldrslt shown}}}", false},
      {"{\\rtf1 {\\pict\\wmetafile8 0102}}", false},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'e9}", false},
      {"{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'e9}", false},
      {"{\\rtf1 non\\~breaking}", false},
      {"{\\rtf1 a\\*b}", false},  // \* not at a group's start
      {"{\\rtf1 {\\v hidden} shown}", false},
      {"{\\rtf1 \\bin2 ab}", false},
      // Not Safe, or not RTF at all.
      {"{\\rtf1 open", false},
      {"plain text", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(text::ReaderMatchesControl(c.rtf), c.matches) << c.rtf;
}

}  // namespace

namespace {

// "[face size flags colour]text" per run, paragraphs apart by " | ", each
// led by its alignment (L, C, R).
std::string Describe(const std::vector<text::StyledParagraph>& paragraphs) {
  std::string out;
  for (const text::StyledParagraph& p : paragraphs) {
    if (!out.empty()) out += " | ";
    out += p.align == text::ParagraphAlign::Centre ? 'C'
           : p.align == text::ParagraphAlign::Right ? 'R'
                                                    : 'L';
    for (const text::StyledRun& run : p.runs) {
      const text::CharStyle& s = run.style;
      char colour[8];
      std::snprintf(colour, sizeof colour, "%06x", static_cast<unsigned>(s.colour));
      out += "[" + s.face + " " + std::to_string(s.halfPoints) + " " + (s.bold ? "b" : "-") +
             (s.italic ? "i" : "-") + (s.underline ? "u" : "-") +
             (s.colour ? std::string(" ") + colour : std::string()) + "]" + run.text;
    }
  }
  return out;
}

}  // namespace

TEST(RtfStyledReader, RunsKeepTheirLook) {
  struct Case {
    std::string rtf;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1 Times New Roman;}}"
       "\\f0\\fs24 Plain \\b BOLD\\b0  end\\par\r\n}",
       "L[Arial 24 ---]Plain [Arial 24 b--]BOLD[Arial 24 ---] end"},
      // Groups give back the look they changed; \plain resets it.
      {"{\\rtf1 a{\\i b{\\ul c}\\ulnone d}e\\b f\\plain g}",
       "L[ 24 ---]a[ 24 -i-]b[ 24 -iu]c[ 24 -i-]d[ 24 ---]e[ 24 b--]f[ 24 ---]g"},
      // Colours by index into the table, whose first entry is the automatic one.
      {"{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red31\\green73\\blue125;}"
       "\\cf1 red\\cf2  blue\\cf0  auto\\cf9  unknown}",
       "L[ 24 --- ff0000]red[ 24 --- 1f497d] blue[ 24 ---] auto unknown"},
      // \deff names the font of text before any \f; an unknown \f reads as it;
      // a name in Windows-1252 bytes, table entries with groups of their own.
      {"{\\rtf1\\deff1{\\fonttbl{\\f0 Arial;}{\\f1{\\*\\panose 020b0604}Caf\\'e9 Sans;}}"
       "x\\f0 y\\f7 z\\fs30\\f1  w}",
       "L[Caf\xC3\xA9 Sans 24 ---]x[Arial 24 ---]y[Caf\xC3\xA9 Sans 24 ---]z[Caf\xC3\xA9 Sans 30 ---] w"},
      // Paragraphs with their alignment; destinations, \u fallbacks and
      // control characters leave no text; a tab stays; \line ends a paragraph.
      {"{\\rtf1{\\info{\\title Title}}{\\*\\generator x;}\\pard\\qc\\fs44 Head\\par"
       "\\pard\\fs20 a\\tab b\\u8212?c\\line\\qr d\\par\\par}",
       "C[ 44 ---]Head | L[ 20 ---]a\tb\xE2\x80\x94" "c | R[ 20 ---]d | R"},
      // Text after the last \par is a paragraph; the document's final \par is not.
      {"{\\rtf1 one\\par two}", "L[ 24 ---]one | L[ 24 ---]two"},
      {"{\\rtf1 one\\par}", "L[ 24 ---]one"},
      {"{\\rtf1}", ""},
      {"", ""},
      // A document cut short, and one with a NUL after its brace.
      {"{\\rtf1 \\b abc", "L[ 24 b--]abc"},
      {std::string("{\\rtf1 \\i x}\0", 13), "L[ 24 -i-]x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(text::StyledTextFromRtf(c.rtf)), c.expected) << c.rtf;
  }
}

TEST(RtfStyledReader, ParagraphsKeepTheirSpacingAndTheStyleOfTheirEnd) {
  const std::vector<text::StyledParagraph> paragraphs = text::StyledTextFromRtf(
      "{\\rtf1\\pard\\sb120\\sa240\\b\\fs44 Head\\b0\\par\\pard\\fs20\\par\\pard\\sa-5 x}");
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[0].spaceBefore, 120);
  EXPECT_EQ(paragraphs[0].spaceAfter, 240);
  EXPECT_EQ(paragraphs[0].mark.halfPoints, 44);
  EXPECT_FALSE(paragraphs[0].mark.bold);
  // An empty paragraph has no runs; its end gives its line a height.
  EXPECT_TRUE(paragraphs[1].runs.empty());
  EXPECT_EQ(paragraphs[1].mark.halfPoints, 20);
  EXPECT_EQ(paragraphs[1].spaceBefore, 0);  // \pard reset it
  EXPECT_EQ(paragraphs[2].spaceAfter, 0);   // a negative space is none
}
