// The text a clip's hotkey value (HotkeyChars) is shown with in the clip
// list, the properties dialog and search results.
#pragma once

#include <string>
#include <string_view>

namespace browse {

// "1A" -> "CTRL-ALT-A", "59" -> "CTRL-9", "F5" -> "F5-" (function keys keep
// a trailing hyphen, as the list has always shown them). Values the
// properties dialog never writes (an unknown first character, a key other
// than A-Z or 0-9, "F" without a number from 1 to 12, one character, extra
// characters) give empty text, so a damaged row shows no hotkey.
std::string HotkeyDisplayText(std::string_view hotkeyChars);

}  // namespace browse
