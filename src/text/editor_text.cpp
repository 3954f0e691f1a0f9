/*
 * Converts UTF-8 into UTF-16 units with one CR per paragraph end, then searches that text and
 * plans edits on it. Search patterns go through the same conversion, so a CR LF in a pattern finds
 * a paragraph end. After construction the units do not change, so the ranges in an edit list all
 * count in the original text, even when earlier edits alter its length. Joined folds such a list
 * into one edit, and Apply builds the new text from that.
 */
#include "text/editor_text.h"

#include "text/utf.h"

namespace text {
namespace {

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == u'\v'; }

// The control's own paragraph end; CR LF and a lone LF become one.
std::u16string AsEditorUnits(std::string_view utf8) {
  const std::u16string in = Utf8ToUtf16(utf8);
  std::u16string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Steps onto the LF of a pair, which the next line then writes as CR: "a\r\nb" becomes the
    // three units a, CR, b.
    if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n') ++i;
    out += in[i] == u'\n' ? u'\r' : in[i];
  }
  return out;
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

// Letters, digits and the underscore; every character beyond ASCII but the
// no-break space counts as a letter.
bool IsWordUnit(char16_t c) {
  if (c >= 0x80) return c != 0xA0;
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_';
}

bool SameUnit(char16_t a, char16_t b, bool matchCase) {
  return matchCase ? a == b : FoldAscii(a) == FoldAscii(b);
}

}  // namespace

EditorText::EditorText(std::string_view utf8) : units_(AsEditorUnits(utf8)) {}

// Compares the pattern, already converted by AsEditorUnits, with the units from start on. The size
// test comes first because the loop indexes units_ without further checks.
bool EditorText::MatchesAt(const std::u16string& pattern, std::size_t start,
                           const FindOptions& options) const {
  if (pattern.empty() || start + pattern.size() > units_.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (!SameUnit(units_[start + i], pattern[i], options.matchCase)) return false;
  // A side fails only when the units on both sides of the border are word units. A pattern that
  // begins with "-" may therefore directly follow a letter.
  if (options.wholeWord) {
    const std::size_t end = start + pattern.size();
    if (start > 0 && IsWordUnit(units_[start - 1]) && IsWordUnit(pattern.front())) return false;
    if (end < units_.size() && IsWordUnit(units_[end]) && IsWordUnit(pattern.back())) return false;
  }
  return true;
}

bool EditorText::IsMatch(TextRange range, std::string_view what,
                         const FindOptions& options) const {
  const std::u16string pattern = AsEditorUnits(what);
  return range.length == pattern.size() && MatchesAt(pattern, range.start, options);
}

std::optional<TextRange> EditorText::Find(std::string_view what, std::size_t from,
                                          const FindOptions& options) const {
  const std::u16string pattern = AsEditorUnits(what);
  for (std::size_t start = from; start + pattern.size() <= units_.size(); ++start)
    if (MatchesAt(pattern, start, options)) return TextRange{start, pattern.size()};
  return std::nullopt;
}

TextEdits EditorText::ReplaceAll(std::string_view what, std::string_view with, std::size_t from,
                                 const FindOptions& options) const {
  TextEdits edits;
  // The search resumes at the end of each match, so matches never overlap: "aa" in "aaa" is found
  // once, at 0. An empty pattern has no match, so each round moves forward and the loop ends.
  for (std::optional<TextRange> match = Find(what, from, options); match;
       match = Find(what, match->end(), options))
    edits.push_back(TextEdit{*match, std::string(with)});
  return edits;
}

TextEdits EditorText::Reformat() const {
  // Each deletion moves the following text up to the position looked at, and
  // the text after it was not touched yet: so whether a position goes
  // depends only on the two original characters there.
  TextEdits edits;
  for (std::size_t i = 1; i + 1 < units_.size(); ++i) {
    const bool goes = (units_[i] == u' ' || IsLineBreak(units_[i])) && units_[i + 1] == u' ';
    if (!goes) continue;
    // Extends the last edit when this position directly follows it. In "a", three blanks, "b",
    // positions 1 and 2 go and 3 stays, which gives the single edit {1, 2}.
    if (!edits.empty() && edits.back().range.end() == i)
      ++edits.back().range.length;
    else
      edits.push_back(TextEdit{TextRange{i, 1}, {}});
  }
  return edits;
}

// Needs the edits ascending and without overlap, since the gap before each is an unsigned
// difference. For "abcdef" with {1, 1} to "X" and {3, 1} to "Y", the unchanged "c" is copied
// between them: the result is {1, 3} to "XcY".
TextEdit EditorText::Joined(const TextEdits& edits) const {
  if (edits.empty()) return TextEdit{};
  const std::size_t start = edits.front().range.start;
  std::string replacement;
  std::size_t done = start;
  for (const TextEdit& edit : edits) {
    replacement += Slice(TextRange{done, edit.range.start - done});
    replacement += edit.replacement;
    done = edit.range.end();
  }
  return TextEdit{TextRange{start, done - start}, std::move(replacement)};
}

std::string EditorText::Apply(const TextEdits& edits) const {
  const TextEdit all = Joined(edits);
  return Slice(TextRange{0, all.range.start}) + all.replacement +
         Slice(TextRange{all.range.end(), units_.size() - all.range.end()});
}

std::string EditorText::Slice(TextRange range) const {
  return Utf16ToUtf8(std::u16string_view(units_).substr(range.start, range.length));
}

}  // namespace text
