/*
 * Finds words in UTF-16 text, judges them and walks a text from one unknown word to the next.
 * SpellWalk keeps its own copy of the text and stops at a current word; each action deals with
 * that word and then advances. Changes are made in that copy and also returned as edits, so the
 * caller must make the same edits in its text to keep later ranges valid. Verdicts come from
 * SpellChecker, which asks the personal list, the ignored words and its cache before the speller.
 */
#include "text/spelling.h"

#include <algorithm>
#include <utility>

#include "text/utf.h"

namespace text {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Without a Unicode table: ASCII letters, and every character from U+00C0
// on except the blocks of punctuation, symbols and other marks that are
// commonly typed between words. Surrogates count as no letters, so a word
// never holds half a character.
bool IsLetter(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  const std::pair<char16_t, char16_t> notLetters[] = {
      {0x2000, 0x2BFF},  // punctuation, symbols, arrows, shapes
      {0x3000, 0x303F},  // CJK punctuation
      {0xD800, 0xF8FF},  // surrogates and private use
      {0xFE10, 0xFE6F},  // vertical and small forms
      {0xFEFF, 0xFF20},  // byte-order mark, full-width punctuation and digits
      {0xFF3B, 0xFF40},
      {0xFF5B, 0xFF65},
      {0xFFF0, 0xFFFF},
  };
  return std::none_of(std::begin(notLetters), std::end(notLetters),
                      [c](const auto& block) { return c >= block.first && c <= block.second; });
}

bool IsApostrophe(char16_t c) { return c == u'\'' || c == 0x2019; }

bool IsWordPart(char16_t c) { return IsLetter(c) || IsDigit(c); }

}  // namespace

// Looks only forward, so from should not lie inside a word, or the tail would pass for a whole
// one.
std::optional<SpellWord> NextWord(std::u16string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size()) {
    while (i < text.size() && !IsWordPart(text[i])) ++i;
    const std::size_t start = i;
    bool digit = false;
    while (i < text.size()) {
      // Digits are taken along so that "abc1" is read as one piece and then dropped, rather than
      // "abc" being checked by itself.
      if (IsWordPart(text[i])) {
        digit = digit || IsDigit(text[i]);
        ++i;
      } else if (IsApostrophe(text[i]) && i + 1 < text.size() && IsWordPart(text[i + 1])) {
        ++i;
      } else {
        break;
      }
    }
    const std::size_t length = i - start;
    // A rejected piece sends the outer loop on from its end. The length is zero only when the text
    // ran out.
    if (length > 0 && !digit && length <= kMaxWordUnits)
      return SpellWord{{start, length}, Utf16ToUtf8(text.substr(start, length))};
  }
  return std::nullopt;
}

std::vector<SpellWord> SplitWords(std::u16string_view text) {
  std::vector<SpellWord> words;
  for (auto word = NextWord(text, 0); word; word = NextWord(text, word->range.end()))
    words.push_back(std::move(*word));
  return words;
}

// ---- Personal word list ---------------------------------------------------------------

WordList WordList::Parse(std::string_view file) {
  WordList list;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Add refuses empty lines, duplicates and lines that contain a blank, so those are dropped
    // while loading.
    list.Add(std::string(line));
    start = end + 1;
  }
  return list;
}

std::string WordList::Serialize() const {
  std::string file;
  for (const std::string& word : words_) file += word + "\r\n";
  return file;
}

// Returns true only when the word is new. Refusing control characters keeps each word on one line
// of the saved file, so that Parse can read it back.
bool WordList::Add(const std::string& word) {
  const bool blankOrControl = std::any_of(word.begin(), word.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ';
  });
  if (word.empty() || blankOrControl) return false;
  return words_.insert(word).second;
}

// ---- Checker --------------------------------------------------------------------------

SpellChecker::SpellChecker(std::unique_ptr<Speller> speller, WordList personal)
    : speller_(std::move(speller)), personal_(std::move(personal)) {}

bool SpellChecker::IsCorrect(const std::string& word) {
  // These come before the cache, which may still hold false for a word that was ignored or added
  // after its first check.
  if (personal_.Contains(word) || ignored_.count(word)) return true;
  const auto known = known_.find(word);
  if (known != known_.end()) return known->second;
  const bool correct = speller_->Check(word);
  known_.emplace(word, correct);
  return correct;
}

void SpellChecker::IgnoreAll(const std::string& word) { ignored_.insert(word); }

bool SpellChecker::AddToPersonal(const std::string& word) { return personal_.Add(word); }

// ---- Walk -----------------------------------------------------------------------------

SpellWalk::SpellWalk(std::u16string text, SpellChecker& checker)
    : text_(std::move(text)), checker_(checker) {
  Advance(0);
}

// Leaves current_ at the first incorrect word from there on, or empty when none is left, which
// turns the actions below into no-ops.
void SpellWalk::Advance(std::size_t from) {
  current_.reset();
  for (auto word = NextWord(text_, from); word; word = NextWord(text_, word->range.end())) {
    if (!checker_.IsCorrect(word->utf8)) {
      current_ = std::move(word);
      return;
    }
  }
}

std::vector<std::string> SpellWalk::Suggestions() {
  return current_ ? checker_.Suggest(current_->utf8) : std::vector<std::string>();
}

void SpellWalk::Apply(const TextEdits& edits) {
  // Works from the last edit to the first, so a replacement of another length does not shift the
  // ranges still to be done.
  for (auto it = edits.rbegin(); it != edits.rend(); ++it)
    text_.replace(it->range.start, it->range.length, Utf8ToUtf16(it->replacement));
  changes_ += static_cast<int>(edits.size());
}

TextEdits SpellWalk::Change(const std::string& replacement) {
  if (!current_) return {};
  TextEdits edits{{current_->range, replacement}};
  Apply(edits);
  // Resumes behind the replacement, which is not checked itself. Changing "teh" at 0 to "the" goes
  // on at 3.
  Advance(current_->range.start + Utf16Length(replacement));
  return edits;
}

TextEdits SpellWalk::ChangeAll(const std::string& replacement) {
  if (!current_) return {};
  TextEdits edits;
  // Starts at the current word, so earlier occurrences stay as they are. The comparison is exact,
  // so "Teh" is not changed along with "teh".
  for (auto word = current_; word; word = NextWord(text_, word->range.end()))
    if (word->utf8 == current_->utf8) edits.push_back({word->range, replacement});
  Apply(edits);
  // The current word is the first edit, so its start has not moved. Later replacements lie ahead
  // and are checked like other words.
  Advance(current_->range.start + Utf16Length(replacement));
  return edits;
}

void SpellWalk::Ignore() {
  if (current_) Advance(current_->range.end());
}

void SpellWalk::IgnoreAll() {
  if (!current_) return;
  // Must come before Advance, which would otherwise stop at the next occurrence of the same word.
  checker_.IgnoreAll(current_->utf8);
  Advance(current_->range.end());
}

void SpellWalk::Add() {
  if (!current_) return;
  checker_.AddToPersonal(current_->utf8);
  Advance(current_->range.end());
}

}  // namespace text
