#include "text/editing_keys.h"

#include <algorithm>

namespace text {
namespace {

constexpr int kBackspace = 0x08, kInsert = 0x2D, kDelete = 0x2E;

enum class CharClass { Break, Blank, Word, Punctuation };

CharClass ClassOf(char16_t c) {
  if (c == u'\r' || c == u'\n') return CharClass::Break;
  if (c == u' ' || c == u'\t' || c == u'\u00A0') return CharClass::Blank;
  // Letters of every script and both halves of a surrogate pair are word
  // characters, so a deletion never splits a character.
  if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
      c == u'_' || c >= 0x80)
    return CharClass::Word;
  return CharClass::Punctuation;
}

}  // namespace

EditingKey EditingKeyOf(const Shortcut& key) {
  if (key.alt) return EditingKey::None;
  if (key.ctrl && !key.shift) {
    switch (key.key) {
      case 'A': return EditingKey::SelectAll;
      case 'C':
      case kInsert: return EditingKey::Copy;
      case 'X': return EditingKey::Cut;
      case 'V': return EditingKey::Paste;
      case 'Z': return EditingKey::Undo;
      case 'Y': return EditingKey::Native;  // the rich-text editor's redo
      case kBackspace: return EditingKey::DeleteWordBefore;
      case kDelete: return EditingKey::DeleteWordAfter;
      default: return EditingKey::None;
    }
  }
  if (key.shift && !key.ctrl) {
    switch (key.key) {
      case kDelete: return EditingKey::Cut;
      case kInsert: return EditingKey::Paste;
      case kBackspace: return EditingKey::Native;
      default: return EditingKey::None;
    }
  }
  if (!key.ctrl && !key.shift && (key.key == kDelete || key.key == kBackspace || key.key == kInsert))
    return EditingKey::Native;
  return EditingKey::None;
}

CharSpan WordBefore(std::u16string_view text, std::size_t caret) {
  caret = std::min(caret, text.size());
  std::size_t at = caret;
  if (at > 0 && ClassOf(text[at - 1]) == CharClass::Break) {
    --at;
    if (text[at] == u'\n' && at > 0 && text[at - 1] == u'\r') --at;
    return {at, caret};
  }
  while (at > 0 && ClassOf(text[at - 1]) == CharClass::Blank) --at;
  if (at > 0 && ClassOf(text[at - 1]) != CharClass::Break) {
    const CharClass run = ClassOf(text[at - 1]);
    while (at > 0 && ClassOf(text[at - 1]) == run) --at;
  }
  return {at, caret};
}

CharSpan WordAfter(std::u16string_view text, std::size_t caret) {
  caret = std::min(caret, text.size());
  std::size_t at = caret;
  if (at < text.size() && ClassOf(text[at]) == CharClass::Break) {
    ++at;
    if (text[at - 1] == u'\r' && at < text.size() && text[at] == u'\n') ++at;
    return {caret, at};
  }
  if (at < text.size() && ClassOf(text[at]) != CharClass::Blank) {
    const CharClass run = ClassOf(text[at]);
    while (at < text.size() && ClassOf(text[at]) == run) ++at;
  }
  while (at < text.size() && ClassOf(text[at]) == CharClass::Blank) ++at;
  return {caret, at};
}

}  // namespace text
