// The text of a piece of HTML, as a browser shows it and as a copy of the
// page's text would hold it: for "HTML Format" data offered without any text.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Tags and comments are dropped, and with them the content of script,
// style, title, noscript, noembed, noframes and iframe. Character references
// are decoded (the named ones of HTML 4 and &apos;, closed by a semicolon;
// decimal and hexadecimal ones, 128-159 as Windows-1252 gives them; 0, surrogates and values beyond
// U+10FFFF as U+FFFD); a no-break space becomes a blank. Runs of white space
// collapse to one blank, except inside pre, textarea and listing. Line
// breaks are CR LF: one for <br>, one before and after a block element (two
// around a paragraph), never more than a block needs; a tab stands between
// the cells of a table row. Line breaks at the start and blanks at the end
// are trimmed. Bytes that are not UTF-8 become U+FFFD, so the result is
// always UTF-8. Linear in the input.
std::string TextFromHtml(std::string_view html);

}  // namespace text
