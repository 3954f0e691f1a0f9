// A text cut into lines as a text control shows them, and blanks trimmed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Split at CR LF, a lone CR or a lone LF; a final line break adds no empty
// line, so "a\r\nb\r\n" has two lines and "" none. Empty lines inside the
// text are kept.
std::vector<std::string> TextLines(std::string_view text);
// The first maxLines of those lines; the rest of the text is not looked at.
std::vector<std::string> TextLines(std::string_view text, std::size_t maxLines);

// Bounds of a list kept as one text of lines (a setting, a rule's lists),
// which any program may have written: far beyond what a user ever keeps,
// so that a filled or damaged list costs no more than a long real one.
struct ListBounds {
  std::size_t maxEntries;     // entries taken
  std::size_t maxEntryBytes;  // a longer line names nothing and is skipped
  std::size_t maxBytes;       // of the text looked at
};
enum class ListEnd { First, Last };

// The non-empty lines of the list (split as TextLines splits), within the
// bounds: only the first (or the last) maxBytes of the text are looked at,
// and a line that goes on beyond them is dropped; lines longer than
// maxEntryBytes are skipped; at most maxEntries lines are taken, those
// nearest to `end`, and given in the text's order.
std::vector<std::string> BoundedLines(std::string_view text, const ListBounds& bounds,
                                      ListEnd end = ListEnd::First);

// Every line break as CR LF, whichever of CR LF, CR or LF the text had.
std::string WithCrLf(std::string_view text);

// Removes every character up to and including the blank (control characters
// too) from both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace text
