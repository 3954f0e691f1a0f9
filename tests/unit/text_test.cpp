/*
 * Checks the text helpers by feeding them literal strings: normalising and splitting line breaks,
 * reading lists within bounds, parsing integers, converting between UTF-8 and UTF-16, and folding
 * ASCII letters. Cases usually sit in a table whose label or input is printed when an expectation
 * fails, so a new edge case is a new row. The tests share no state and may run in any order.
 * Non-ASCII text is spelled out as byte escapes, which keeps the expected bytes independent of the
 * source file's encoding.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/convert.h"
#include "text/lines.h"
#include "text/utf.h"

namespace {

using Lines = std::vector<std::string>;

struct LinesCase {
  const char* label;
  std::string text;
  Lines lines;
};

// Only a CR directly followed by LF counts as one break. "\n\r" is therefore two breaks, and
// "\r\r\n" is a lone CR followed by a pair, so both become "\r\n\r\n".
TEST(TextLines, WithCrLfMakesEveryBreakCrLf) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"a\r\nb", "a\r\nb"}, {"a\nb\rc", "a\r\nb\r\nc"}, {"\n\r", "\r\n\r\n"},
      {"\r\r\n", "\r\n\r\n"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(text::WithCrLf(in), out) << in;
}

// A break ends a line instead of separating two: a final break adds no empty line, a break alone
// gives one empty line, and empty text gives no lines at all.
TEST(TextLines, SplitAsATextControlShowsLines) {
  // The "e" after \x9F is written \x65 because a hex escape takes in every hex digit that follows;
  // a plain "e" there would become part of the escape.
  const std::vector<LinesCase> cases = {
      {"empty text", "", {}},
      {"one line without a break", "C:\\a.txt", {"C:\\a.txt"}},
      {"final CR LF adds no line", "C:\\a.txt\r\n", {"C:\\a.txt"}},
      {"final lone LF adds no line", "C:\\a.txt\n", {"C:\\a.txt"}},
      {"final lone CR adds no line", "C:\\a.txt\r", {"C:\\a.txt"}},
      {"CR LF, lone LF and lone CR all split", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty lines inside are kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"an empty line before the last", "a\r\n\r\nb", {"a", "", "b"}},
      {"a break alone is one empty line", "\r\n", {""}},
      {"two breaks are two empty lines", "\r\n\r\n", {"", ""}},
      {"blanks are not trimmed", " C:\\a b.txt \r\n", {" C:\\a b.txt "}},
      {"bytes outside ASCII pass through", "C:\\Gr\xC3\xBC\xC3\x9F\x65\r\nD:\\x", {"C:\\Gr\xC3\xBC\xC3\x9F\x65", "D:\\x"}},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(text::TextLines(c.text), c.lines) << c.label;
  }
}

// Empty lines count towards the limit: with 3, the second of "a", "", "b" uses up a place and "c"
// is left out. A limit beyond the end does no harm, and 0 gives an empty list.
TEST(TextLines, AtMostSoManyLinesAreTaken) {
  EXPECT_EQ(text::TextLines("a\r\n\r\nb\r\nc", 3), (Lines{"a", "", "b"}));
  EXPECT_EQ(text::TextLines("a\r\nb", 5), (Lines{"a", "b"}));
  EXPECT_EQ(text::TextLines("a\r\nb", 0), Lines{});
}

// Unlike TextLines, BoundedLines drops blank lines. When the byte bound cuts through a line, the
// part inside is dropped too, so no shortened entry appears: the first 6 bytes of "ab\r\ncdef" are
// "ab\r\ncd", and only "ab" is kept. In "ab\r\ncd\r\nef" the same bound falls exactly at the end
// of "cd", which stays.
TEST(BoundedLines, ListsAreReadWithinTheirBounds) {
  struct Case {
    const char* label;
    std::string text;
    text::ListBounds bounds;
    text::ListEnd end;
    Lines lines;
  };
  using text::ListEnd;
  // The bounds are, in order, the number of entries, the bytes of one entry, and the bytes read
  // from the chosen end of the text.
  const text::ListBounds roomy{10, 10, 100};
  const std::vector<Case> cases = {
      {"empty text", "", roomy, ListEnd::First, {}},
      {"blank lines skipped, every break splits", "a\r\n\r\nb\nc\r\r", roomy, ListEnd::First,
       {"a", "b", "c"}},
      {"first entries up to the count", "a\r\nb\r\nc\r\nd\r\n", {2, 10, 100}, ListEnd::First,
       {"a", "b"}},
      {"last entries up to the count, in order", "a\r\nb\r\nc\r\nd\r\n", {2, 10, 100},
       ListEnd::Last, {"c", "d"}},
      {"a line over the entry bound is skipped", "abc\r\n" + std::string(11, 'x') + "\r\nd",
       roomy, ListEnd::First, {"abc", "d"}},
      {"a line of the entry bound is kept", std::string(10, 'x'), roomy, ListEnd::First,
       {std::string(10, 'x')}},
      {"first bytes: a line cut at the bound is dropped", "ab\r\ncdef", {10, 10, 6},
       ListEnd::First, {"ab"}},
      {"first bytes: a line ending at the bound is kept", "ab\r\ncd\r\nef", {10, 10, 6},
       ListEnd::First, {"ab", "cd"}},
      {"first bytes: one line cut is nothing", "abcdefgh", {10, 10, 6}, ListEnd::First, {}},
      {"last bytes: a line cut at the bound is dropped", "abcd\r\nef", {10, 10, 5},
       ListEnd::Last, {"ef"}},
      {"last bytes: a line starting at the bound is kept", "ab\r\ncd\r\nef", {10, 10, 6},
       ListEnd::Last, {"cd", "ef"}},
      {"last bytes: one line cut is nothing", "abcdefgh", {10, 10, 6}, ListEnd::Last, {}},
      {"no entries at all", "a\r\nb", {0, 10, 100}, ListEnd::Last, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(text::BoundedLines(c.text, c.bounds, c.end), c.lines) << c.label;
}

TEST(BoundedLines, AFilledListIsCutAtItsBounds) {
  // Ten megabytes of lines: only what the bounds allow is taken.
  std::string list;
  for (int i = 0; list.size() < 10'000'000; ++i) list += "name " + std::to_string(i) + "\r\n";
  // The entry count is the bound that takes effect at both ends: a line is at most 13 bytes with
  // its break, so 1000 of them stay well below 64 KiB.
  const text::ListBounds bounds{1000, 64, 64 * 1024};
  const Lines first = text::BoundedLines(list, bounds, text::ListEnd::First);
  ASSERT_EQ(first.size(), 1000u);
  EXPECT_EQ(first.front(), "name 0");
  EXPECT_EQ(first.back(), "name 999");
  const Lines last = text::BoundedLines(list, bounds, text::ListEnd::Last);
  ASSERT_EQ(last.size(), 1000u);
  // The number in the last line depends on where the 10 MB loop stopped, so the unbounded splitter
  // supplies the expected value.
  EXPECT_EQ(text::TextLines(list).back(), last.back());
}

TEST(TextStrToInt, AcceptsDecimalWithSignAndBlanks) {
  struct Case {
    const char* input;
    int expected;
  };
  // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and the
  // minus sign would be applied only afterwards.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"+7", 7},
      {"007", 7},
      {"  12  ", 12},
      {"\t-3\t", -3},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(text::StrToInt(c.input), c.expected);
  }
}

// Numbers out of range must be refused, not wrapped: 4294967296 is 2^32 and would become 0 if cut
// to 32 bits. The message quotes the input as given, leading blanks included.
TEST(TextStrToInt, RejectsEverythingElseWithTheTextInTheMessage) {
  const char* const cases[] = {
      "",     " ",     "-",        "+",          "abc",        "12a",
      "1 2",  "--1",   "+-1",      "1.5",        "0x10",       "1e3",
      " 12x", "2147483648", "-2147483649", "99999999999999999999", "4294967296",
  };
  for (const char* input : cases) {
    SCOPED_TRACE(input);
    try {
      text::StrToInt(input);
      ADD_FAILURE() << "no error for '" << input << "'";
    } catch (const text::ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(input) + "' is not a valid integer value");
    }
  }
}

TEST(TextUtf, Utf8ToUtf16DecodesAndReplacesMalformedBytes) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  };
  // A broken sequence gives one U+FFFD for the longest prefix that could still have begun a
  // character. E2 82 before "A" is such a prefix and gives one; in E0 80 AF the 80 may not follow
  // E0, so each of the three bytes gives its own.
  const Case cases[] = {
      {"empty", "", u""},
      {"ascii", "Clip 1", u"Clip 1"},
      {"two-byte", "caf\xC3\xA9", u"caf\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"invalid lead byte", "\xFF", u"\uFFFD"},
      {"truncated at end", "a\xC3", u"a\uFFFD"},
      {"truncated prefix is one replacement", "\xE2\x82" "A", u"\uFFFD" u"A"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::Utf8ToUtf16(c.utf8), c.utf16);
    // Windows counts the same units the conversion produces.
    EXPECT_EQ(text::Utf16Length(c.utf8), c.utf16.size());
    // Validity is derived from the expected text, which works only while no row contains a
    // written-out U+FFFD; that case is checked after the loop.
    EXPECT_EQ(text::IsValidUtf8(c.utf8), c.utf16.find(u'\uFFFD') == std::u16string::npos);
  }
  // U+FFFD written out is as valid as any other character.
  EXPECT_TRUE(text::IsValidUtf8("a\xEF\xBF\xBDz"));
}

TEST(TextUtf, Utf16ToUtf8EncodesAndReplacesLoneSurrogates) {
  struct Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
  };
  // A lone surrogate is replaced without consuming the unit after it. In "two highs" the first
  // becomes EF BF BD, while the second still pairs with the low one.
  const Case cases[] = {
      {"empty", u"", ""},
      {"ascii", u"abc", "abc"},
      {"two-byte", u"\u00E9", "\xC3\xA9"},
      {"three-byte", u"\u20AC", "\xE2\x82\xAC"},
      {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"lone high at end", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"lone low", u"\xDE00z", "\xEF\xBF\xBDz"},
      {"high then non-low", u"\xD83Dx", "\xEF\xBF\xBDx"},
      {"two highs", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(TextUtf, ValidTextSurvivesTheRoundTrip) {
  // The explicit length of 10 keeps the NUL and what follows it; built from the literal alone, the
  // string would end at "nul".
  const std::string samples[] = {
      "", "plain", "Gr\xC3\xBC\xC3\x9F" "e", "\xE6\x97\xA5\xE6\x9C\xAC", "x\xF0\x9F\x98\x80y",
      std::string("nul\0inside", 10),
  };
  for (const std::string& s : samples) {
    EXPECT_EQ(text::Utf16ToUtf8(text::Utf8ToUtf16(s)), s);
  }
}

TEST(TextUtf, UpperAsciiFoldsOnlyAsciiLetters) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // The last row holds the characters just outside the letter ranges: ` and { around a to z, @ and
  // [ around A to Z. Bytes of multi-byte characters must stay untouched, or the UTF-8 would break.
  const Case cases[] = {
      {"abc-xyz_09", "ABC-XYZ_09"},
      {"MiXeD", "MIXED"},
      {"stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"},
      {"`{@[", "`{@["},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::UpperAscii(c.input), c.expected) << c.input;
  }
}

}  // namespace
