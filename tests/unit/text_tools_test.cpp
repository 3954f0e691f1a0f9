// The editing tools of the clip editor: case changes, Reformat, and find and
// replace, in the positions the rich edit control counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/case_tools.h"
#include "text/editor_text.h"

namespace {

using text::CaseChange;
using text::EditorText;
using text::FindOptions;
using text::TextRange;

TEST(CaseTools, ChangeOnlyAsciiLetters) {
  struct Case {
    CaseChange change;
    std::string in, out;
  };
  const Case cases[] = {
      {CaseChange::Upper, "abc XYZ 123 \xC3\xA9l\xC3\xA0n", "ABC XYZ 123 \xC3\xA9L\xC3\xA0N"},
      {CaseChange::Lower, "ABC xyz \xC3\x89LAN", "abc xyz \xC3\x89lan"},
      {CaseChange::Toggle, "Hello, WORLD! \xC3\x89t\xC3\xA9", "hELLO, world! \xC3\x89T\xC3\xA9"},
      {CaseChange::Mixed, "hello WORLD, it's 2nd-rate", "Hello World, It'S 2Nd-Rate"},
      {CaseChange::Mixed, "\xC3\xA9lan", "\xC3\xA9Lan"},  // an accented letter starts no word
      {CaseChange::Mixed, "mcDONALD\r\nnEW line", "Mcdonald\r\nNew Line"},
      {CaseChange::Mixed, "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text::ChangeCase(c.in, c.change), c.out) << c.in;
}

TEST(EditorText, ReformatSqueezesBlanksAndJoinsContinuationLines) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a   b", "a b"},
      {"first\r\n  second", "first second"},
      {"first\n second\nthird", "first second\rthird"},  // a line without a blank stays
      {"   x", "  x"},                                    // the first position is never looked at
      {"  x", "  x"},
      {"x  ", "x "},
      {"a\r\n\r\n  b", "a\r b"},  // only the break just before the blanks goes
      {"a \r\n b", "a  b"},  // the blank before the break stays
      {"\xC3\xA9   \xF0\x9F\x98\x80  z", "\xC3\xA9 \xF0\x9F\x98\x80 z"},
      {"", ""},
      {" ", " "},
  };
  for (const auto& [in, out] : cases) {
    const EditorText text(in);
    EXPECT_EQ(text.Apply(text.Reformat()), out) << in;
  }
}

TEST(EditorText, ReformatDeletesInEditorPositionsOneEditPerRun) {
  // A CR LF is one position and an emoji two, as the editor counts them.
  const EditorText text("\xF0\x9F\x98\x80   a\r\n   b c  d");
  const std::vector<TextRange> expected = {{2, 2}, {6, 3}, {13, 1}};
  std::vector<TextRange> ranges;
  for (const text::TextEdit& edit : text.Reformat()) {
    ranges.push_back(edit.range);
    EXPECT_TRUE(edit.replacement.empty());
  }
  EXPECT_EQ(ranges, expected);
}

TEST(EditorText, FindHonoursCaseWholeWordAndTheStart) {
  const std::string haystack = "abc ABC abcd xabc\r\nabc";
  struct Case {
    std::string what;
    std::size_t from;
    FindOptions options;
    std::optional<TextRange> found;
  };
  const Case cases[] = {
      {"abc", 0, {}, TextRange{0, 3}},
      {"ABC", 0, {}, TextRange{0, 3}},                          // case folded
      {"ABC", 0, {true, false}, TextRange{4, 3}},               // match case
      {"abc", 1, {}, TextRange{4, 3}},                          // a match before the start is passed
      {"abc", 9, {false, true}, TextRange{18, 3}},              // abcd and xabc are no whole words
      {"c\r\na", 0, {}, TextRange{16, 3}},                      // a line break is one position
      {"abc", 20, {}, std::nullopt},
      {"", 0, {}, std::nullopt},
      {"abcabc", 0, {}, std::nullopt},
  };
  const EditorText text(haystack);
  for (const Case& c : cases) {
    EXPECT_EQ(text.Find(c.what, c.from, c.options), c.found) << c.what << " from " << c.from;
  }
  EXPECT_TRUE(text.IsMatch({4, 3}, "abc", {}));
  EXPECT_FALSE(text.IsMatch({4, 3}, "abc", {true, false}));
  EXPECT_FALSE(text.IsMatch({8, 3}, "abc", {false, true}));
  EXPECT_FALSE(text.IsMatch({4, 2}, "abc", {}));
}

TEST(EditorText, ReplaceAllGoesOnAfterEachReplacement) {
  struct Case {
    std::string in, what, with;
    std::size_t from;
    FindOptions options;
    std::string out;
  };
  const Case cases[] = {
      {"a banana", "a", "aa", 0, {}, "aa baanaanaa"},      // once each, and it stops
      {"a banana", "a", "aa", 3, {}, "a baanaanaa"},       // only from the start on
      {"aaaa", "aa", "a", 0, {}, "aa"},                    // matches do not overlap
      {"Cat cat CAT", "cat", "dog", 0, {true, false}, "Cat dog CAT"},
      {"cat concat cat.", "cat", "dog", 0, {false, true}, "dog concat dog."},
      {"x", "y", "z", 0, {}, "x"},
  };
  for (const Case& c : cases) {
    const EditorText text(c.in);
    EXPECT_EQ(text.Apply(text.ReplaceAll(c.what, c.with, c.from, c.options)), c.out) << c.in;
  }
}

TEST(EditorText, JoinedEditsSpanFromTheFirstToTheLast) {
  const EditorText text("x a\r\nb a y");
  const text::TextEdit joined = text.Joined(text.ReplaceAll("a", "[A]", 0, {}));
  EXPECT_EQ(joined.range, (TextRange{2, 5}));
  EXPECT_EQ(joined.replacement, "[A]\rb [A]");
  EXPECT_EQ(text.Joined({}).replacement, "");
}

}  // namespace
