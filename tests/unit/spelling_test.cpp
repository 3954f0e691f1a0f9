// Spell checking's core: the words of a text, the personal word list, and
// the interactive walk over a fake dictionary.
#include "text/spelling.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "text/utf.h"

namespace {

using text::SpellChecker;
using text::SpellWalk;
using text::SplitWords;
using text::TextEdits;
using text::WordList;

std::vector<std::string> Words(const std::string& utf8) {
  std::vector<std::string> words;
  for (const auto& word : SplitWords(text::Utf8ToUtf16(utf8))) words.push_back(word.utf8);
  return words;
}

TEST(SpellWords, RunsOfLettersInAnyScriptWithInnerApostrophes) {
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"teh cat", {"teh", "cat"}},
      {"don't 'quoted' rock'n'roll", {"don't", "quoted", "rock'n'roll"}},
      {"it\xE2\x80\x99s", {"it\xE2\x80\x99s"}},              // typographic apostrophe
      {"na\xC3\xAFve caf\xC3\xA9", {"na\xC3\xAFve", "caf\xC3\xA9"}},  // naïve café
      {"\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",  // Greek
       {"\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1"}},
      {"one\xE2\x80\x94two\xC2\xA0three", {"one", "two", "three"}},  // em dash, no-break space
      {"mp3 2nd 42 ok", {"ok"}},                                      // digits make no word
      {"e-mail x@y.org", {"e", "mail", "x", "y", "org"}},
      {"a\xF0\x9F\x98\x80" "b", {"a", "b"}},  // an emoji splits, never half a character
      {"line\rbreak\r\nthere", {"line", "break", "there"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Words(c.text), c.words) << c.text;
}

TEST(SpellWords, PositionsAreUtf16UnitsOfTheText) {
  // "é" is one unit, the emoji two: "fin" starts at 1 + 1 + 2 + 1 = 5.
  const auto words = SplitWords(text::Utf8ToUtf16("\xC3\xA9 \xF0\x9F\x98\x80 fin"));
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].range, (text::TextRange{0, 1}));
  EXPECT_EQ(words[1].range, (text::TextRange{5, 3}));
}

TEST(SpellWords, OverlongRunsArePassedOverWithoutHarm) {
  const std::u16string longRun(10000, u'a');
  const std::u16string limit(text::kMaxWordUnits, u'b');
  const auto words = SplitWords(u"x " + longRun + u" " + limit + u" y " + longRun);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].utf8, "x");
  EXPECT_EQ(words[1].range.length, text::kMaxWordUnits);
  EXPECT_EQ(words[2].utf8, "y");
}

TEST(SpellPersonalList, ReadsAnyLineEndsAndWritesSortedWords) {
  WordList list = WordList::Parse("zebra\r\n\r\nStashling\nna\xC3\xAFve\n");
  EXPECT_TRUE(list.Contains("Stashling"));
  EXPECT_FALSE(list.Contains("stashling"));  // as written, case and all
  EXPECT_TRUE(list.Contains("na\xC3\xAFve"));
  EXPECT_FALSE(list.Add("zebra"));
  EXPECT_FALSE(list.Add(""));
  EXPECT_FALSE(list.Add("two words"));
  EXPECT_FALSE(list.Add("line\nbreak"));
  EXPECT_TRUE(list.Add("abc"));
  EXPECT_EQ(list.Serialize(), "Stashling\r\nabc\r\nna\xC3\xAFve\r\nzebra\r\n");
  EXPECT_EQ(WordList::Parse(list.Serialize()).Serialize(), list.Serialize());
  EXPECT_TRUE(list.Remove("zebra"));
  EXPECT_FALSE(list.Remove("zebra"));
  EXPECT_EQ(list.Serialize(), "Stashling\r\nabc\r\nna\xC3\xAFve\r\n");
}

// A dictionary of a few words, counting what it was asked.
class FakeSpeller : public text::Speller {
 public:
  FakeSpeller(std::set<std::string> words, std::map<std::string, std::vector<std::string>> hints,
              int* checks)
      : words_(std::move(words)), hints_(std::move(hints)), checks_(checks) {}
  bool Check(const std::string& word) override {
    ++*checks_;
    return words_.count(word) > 0;
  }
  std::vector<std::string> Suggest(const std::string& word) override {
    const auto hint = hints_.find(word);
    return hint == hints_.end() ? std::vector<std::string>() : hint->second;
  }

 private:
  std::set<std::string> words_;
  std::map<std::string, std::vector<std::string>> hints_;
  int* checks_;
};

class SpellWalkTest : public ::testing::Test {
 protected:
  SpellWalkTest()
      : checker(std::make_unique<FakeSpeller>(
                    std::set<std::string>{"the", "cat", "sat", "on", "mat", "a"},
                    std::map<std::string, std::vector<std::string>>{{"teh", {"the", "ten"}}},
                    &checks),
                WordList::Parse("Stashling\n")) {}

  // Runs the answers, each edit made on the text as the editor makes it.
  template <typename Answer>
  void Do(SpellWalk& walk, Answer answer) {
    const TextEdits edits = answer(walk);
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
      edited.replace(it->range.start, it->range.length, text::Utf8ToUtf16(it->replacement));
  }
  std::string Current(const SpellWalk& walk) const {
    return walk.Current() ? walk.Current()->utf8 : "(end)";
  }

  int checks = 0;
  SpellChecker checker;
  std::u16string edited;
};

TEST_F(SpellWalkTest, EachAnswerMovesToTheNextMisspeltWord) {
  edited = u"teh cat sta on teh mat, Stashling, qq teh zz qq";
  SpellWalk walk(edited, checker);
  EXPECT_EQ(Current(walk), "teh");
  EXPECT_EQ(walk.Current()->range, (text::TextRange{0, 3}));
  EXPECT_EQ(walk.Suggestions(), (std::vector<std::string>{"the", "ten"}));

  Do(walk, [](SpellWalk& w) { return w.Change("the"); });
  EXPECT_EQ(Current(walk), "sta");  // "Stashling" is in the personal list
  Do(walk, [](SpellWalk& w) { return w.Change("sat"); });
  EXPECT_EQ(Current(walk), "teh");  // Change is for this word only
  Do(walk, [](SpellWalk& w) {
    w.Ignore();
    return TextEdits{};
  });
  EXPECT_EQ(Current(walk), "qq");
  Do(walk, [](SpellWalk& w) {
    w.IgnoreAll();
    return TextEdits{};
  });
  EXPECT_EQ(Current(walk), "teh");  // an ignored "teh" is asked again, "qq" is not
  Do(walk, [](SpellWalk& w) { return w.Change("the"); });
  EXPECT_EQ(Current(walk), "zz");
  Do(walk, [](SpellWalk& w) {
    w.Add();
    return TextEdits{};
  });
  EXPECT_EQ(Current(walk), "(end)");
  EXPECT_EQ(edited, u"the cat sat on teh mat, Stashling, qq the zz qq");
  EXPECT_EQ(walk.Changes(), 3);
  EXPECT_TRUE(checker.Personal().Contains("zz"));
  EXPECT_TRUE(checker.IsCorrect("qq"));  // ignored for the rest of the session
}

TEST_F(SpellWalkTest, ChangeAllReplacesLaterWordsSpeltTheSameAndKeepsPositions) {
  // A longer replacement moves the later words; "tehx" and "Teh" are other words.
  edited = u"teh, tehx teh Teh\rteh";
  SpellWalk walk(edited, checker);
  Do(walk, [](SpellWalk& w) { return w.ChangeAll("theee"); });
  EXPECT_EQ(edited, u"theee, tehx theee Teh\rtheee");
  EXPECT_EQ(walk.Changes(), 3);
  EXPECT_EQ(Current(walk), "tehx");  // the walk goes on after the first change
}

TEST_F(SpellWalkTest, AReplacementIsNotCheckedAgainAndAnEmptyTextIsDone) {
  edited = u"xq mat";
  SpellWalk walk(edited, checker);
  Do(walk, [](SpellWalk& w) { return w.Change("xqq"); });  // still misspelt, but the user's choice
  EXPECT_EQ(Current(walk), "(end)");
  EXPECT_EQ(edited, u"xqq mat");
  EXPECT_TRUE(walk.Change("x").empty());  // at the end, nothing more changes

  SpellWalk empty(u"", checker);
  EXPECT_FALSE(empty.Current().has_value());
}

TEST_F(SpellWalkTest, TheDictionaryIsAskedOncePerWord) {
  SpellWalk walk(u"cat cat cat teh teh", checker);
  walk.Ignore();
  walk.Ignore();
  EXPECT_FALSE(walk.Current().has_value());
  EXPECT_EQ(checks, 2);
}

}  // namespace
