// A text cut into lines as a text control shows them, and blanks trimmed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

// Split at CR LF, a lone CR or a lone LF; a final line break adds no empty
// line, so "a\r\nb\r\n" has two lines and "" none. Empty lines inside the
// text are kept.
std::vector<std::string> TextLines(std::string_view text);

// Every line break as CR LF, whichever of CR LF, CR or LF the text had.
std::string WithCrLf(std::string_view text);

// Removes every character up to and including the blank (control characters
// too) from both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace text
