// A text as the rich edit control counts it, for the editing tools that work
// on the clip editor: positions are UTF-16 units, and a line break (CR LF, a
// lone CR or a lone LF) is one position, as the control keeps a paragraph
// end as a single CR. The tools hand back their changes as edits in these
// positions, so that the editor applies them in place and keeps the
// formatting of the text around them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

struct TextRange {
  std::size_t start = 0;
  std::size_t length = 0;
  std::size_t end() const { return start + length; }
  bool operator==(const TextRange& other) const {
    return start == other.start && length == other.length;
  }
};

// Replace the range by the UTF-8 text.
struct TextEdit {
  TextRange range;
  std::string replacement;
};
// In ascending order, not overlapping.
using TextEdits = std::vector<TextEdit>;

struct FindOptions {
  bool matchCase = false;  // off: A-Z and a-z are the same, nothing else folds
  bool wholeWord = false;  // the match neither starts nor ends inside a word
};

class EditorText {
 public:
  explicit EditorText(std::string_view utf8);

  std::size_t Size() const { return units_.size(); }

  // The first match of what at or after from; nullopt when there is none
  // (an empty what never matches).
  std::optional<TextRange> Find(std::string_view what, std::size_t from,
                                const FindOptions& options) const;
  // Whether the range holds exactly a match of what.
  bool IsMatch(TextRange range, std::string_view what, const FindOptions& options) const;
  // Every match at or after from replaced by with. The search goes on after
  // each match, so a replacement that holds what is never searched again.
  TextEdits ReplaceAll(std::string_view what, std::string_view with, std::size_t from,
                       const FindOptions& options) const;

  // Squeezes blanks and joins continuation lines: from the second position
  // on, a blank followed by a blank, or a line break followed by a blank, is
  // deleted. The deletions come as one edit per run of deleted positions.
  TextEdits Reformat() const;

  // The edits as one edit over the span from the first to the last: one
  // replacement instead of many, where the span's formatting allows it.
  TextEdit Joined(const TextEdits& edits) const;
  // The text with the edits made, in UTF-8, each line break as a CR.
  std::string Apply(const TextEdits& edits) const;
  // The text of the range, in UTF-8, each line break as a CR.
  std::string Slice(TextRange range) const;

 private:
  bool MatchesAt(const std::u16string& pattern, std::size_t start,
                 const FindOptions& options) const;

  std::u16string units_;
};

}  // namespace text
