/*
 * Checks which key combinations count as editing commands and how far the two word deletions
 * reach. Key rows are strings that text::ParseShortcut reads before text::EditingKeyOf classifies
 * them. Deletion rows go through a helper that splits a marked string into text and caret, asks
 * for the span to remove and returns the rest in the same marked form.
 */
#include "text/editing_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf.h"

namespace {

using text::EditingKey;

TEST(EditingKeysTest, TheStandardEditingKeysAndNoOthers) {
  const struct {
    const char* key;
    EditingKey action;
  } cases[] = {
      {"Ctrl+A", EditingKey::SelectAll},
      {"Ctrl+C", EditingKey::Copy},          {"Ctrl+Ins", EditingKey::Copy},
      {"Ctrl+X", EditingKey::Cut},           {"Shift+Del", EditingKey::Cut},
      {"Ctrl+V", EditingKey::Paste},         {"Shift+Ins", EditingKey::Paste},
      {"Ctrl+Z", EditingKey::Undo},          {"Ctrl+Y", EditingKey::Native},
      {"Ctrl+BkSp", EditingKey::DeleteWordBefore},
      {"Ctrl+Del", EditingKey::DeleteWordAfter},
      {"Del", EditingKey::Native},           {"BkSp", EditingKey::Native},
      {"Shift+BkSp", EditingKey::Native},    {"Ins", EditingKey::Native},
      // The window's own shortcuts, which a text box leaves alone.
      {"Ctrl+Shift+Del", EditingKey::None},  {"Ctrl+Shift+A", EditingKey::None},
      {"Alt+BkSp", EditingKey::None},        {"Ctrl+Alt+V", EditingKey::None},
      {"Ctrl+F", EditingKey::None},          {"Ctrl+E", EditingKey::None},
      {"Ctrl+N", EditingKey::None},          {"Ctrl+Shift+F", EditingKey::None},
      {"F5", EditingKey::None},              {"Shift+F12", EditingKey::None},
      {"A", EditingKey::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto key = text::ParseShortcut(c.key);
    // The result is dereferenced below, so a key that does not parse has to end the test here.
    ASSERT_TRUE(key);
    EXPECT_EQ(text::EditingKeyOf(*key), c.action);
  }
}

// "|" marks the caret, before and after the deletion.
std::string Delete(const std::string& marked, bool before) {
  // The mark has to be present: without it find gives npos, caret + 1 wraps to 0 and the text
  // comes out doubled.
  const std::size_t caret = marked.find('|');
  const std::u16string text = text::Utf8ToUtf16(marked.substr(0, caret) + marked.substr(caret + 1));
  // Its length is the caret in UTF-16 units, not bytes: the emoji takes four bytes but two units.
  const std::u16string upTo = text::Utf8ToUtf16(marked.substr(0, caret));
  const text::CharSpan span =
      before ? text::WordBefore(text, upTo.size()) : text::WordAfter(text, upTo.size());
  EXPECT_LE(span.start, span.end);
  // An end past the text would make the second substr below throw std::out_of_range.
  EXPECT_LE(span.end, text.size());
  return text::Utf16ToUtf8(text.substr(0, span.start)) + "|" +
         text::Utf16ToUtf8(text.substr(span.end));
}

// Blanks before the caret go along with the word in front of them, but blanks that follow a line
// break go alone. The break is a step of its own, with CR LF taken as one.
TEST(EditingKeysTest, CtrlBackspaceDeletesTheWordBeforeTheCaret) {
  const struct {
    const char* marked;
    const char* left;
  } cases[] = {
      {"alpha beta |gamma", "alpha |gamma"},
      {"alpha beta|", "alpha |"},
      {"alpha be|ta", "alpha |ta"},
      {"alpha   \t|beta", "|beta"},
      {"one, two|", "one, |"},
      {"one,,|two", "one|two"},
      {"snake_case9|", "|"},
      {"|start", "|start"},
      {"", "|"},
      {"line one\r\n|two", "line one|two"},
      {"line one\n|two", "line one|two"},
      {"line one\r|two", "line one|two"},
      {"line one\r\n   |two", "line one\r\n|two"},
      {"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80x|", "\xE6\x97\xA5\xE6\x9C\xAC |"},
      {"caf\xC3\xA9|", "|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marked);
    const std::string marked = *c.marked ? c.marked : "|";
    EXPECT_EQ(Delete(marked, true), c.left);
  }
}

// Forward, a word goes with the blanks behind it, while a caret in front of blanks removes just
// those. Of two line breaks only the first goes.
TEST(EditingKeysTest, CtrlDelDeletesTheWordAfterTheCaret) {
  const struct {
    const char* marked;
    const char* left;
  } cases[] = {
      {"alpha |beta gamma", "alpha |gamma"},
      {"alpha |beta", "alpha |"},
      {"al|pha beta", "al|beta"},
      {"alpha|   beta", "alpha|beta"},
      {"one|, two", "one|two"},
      {"one |(two)", "one |two)"},
      {"end|", "end|"},
      {"one|\r\ntwo", "one|two"},
      {"one|\ntwo", "one|two"},
      {"one|\r\n\r\ntwo", "one|\r\ntwo"},
      {"|\xF0\x9F\x98\x80\xF0\x9F\x98\x80 x", "|x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marked);
    EXPECT_EQ(Delete(c.marked, false), c.left);
  }
}

TEST(EditingKeysTest, ACaretBeyondTheTextCountsAsItsEnd) {
  const std::u16string text = u"two words";
  // 99 is taken as 9, the length, so the span before the caret is "words", 4 to 9, and the one
  // after it is empty.
  EXPECT_EQ(text::WordBefore(text, 99), (text::CharSpan{4, 9}));
  EXPECT_EQ(text::WordAfter(text, 99), (text::CharSpan{9, 9}));
}

}  // namespace
