// The standard editing keys of a text box, and the spans that Ctrl+Backspace
// and Ctrl+Del take away. One table for every text box of the main window,
// so that a key edits the same way in the clip editor, the Comments memo and
// the filter box, whatever the control itself makes of it (Wine's edit
// control has no Ctrl+A, and neither of its controls deletes by words).
#pragma once

#include <cstddef>
#include <string_view>

#include "text/shortcut.h"

namespace text {

enum class EditingKey {
  None,    // not an editing key: the window's shortcuts may have it
  Native,  // an editing key the control handles well itself
  SelectAll,
  Cut,
  Copy,
  Paste,
  Undo,
  DeleteWordBefore,
  DeleteWordAfter,
};

// What the key does in a text box that has the focus.
EditingKey EditingKeyOf(const Shortcut& key);

// A span of UTF-16 code units, as the controls count characters.
struct CharSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const CharSpan& other) const {
    return start == other.start && end == other.end;
  }
};

// What Ctrl+Backspace deletes before the caret: the blanks there and the run
// of word characters (or of punctuation) before them; a line break alone
// when the caret starts a line. A caret beyond the text counts as its end.
CharSpan WordBefore(std::u16string_view text, std::size_t caret);

// What Ctrl+Del deletes after the caret: the run of word characters (or of
// punctuation) there and the blanks after it; a line break alone when the
// caret ends a line.
CharSpan WordAfter(std::u16string_view text, std::size_t caret);

}  // namespace text
