#include "browse/hotkey_text.h"

#include <array>

namespace browse {

namespace {

// The six modifier choices of the properties dialog, then the function keys;
// a function key "Fn" is entry n+5.
constexpr std::array<const char*, 18> kHotkeyNames{
    "CTRL-ALT", "SHIFT-ALT", "CTRL-SHIFT", "ALT", "CTRL", "SHIFT",
    "F1",       "F2",        "F3",         "F4",  "F5",   "F6",
    "F7",       "F8",        "F9",         "F10", "F11",  "F12"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string HotkeyDisplayText(std::string_view hotkeyChars) {
  if (hotkeyChars.empty()) return std::string();

  if (hotkeyChars.front() == 'F') {
    // Exactly the numbers 1 to 12, written without leading zeros; the
    // early stop keeps long digit runs from overflowing.
    const std::string_view digits = hotkeyChars.substr(1);
    if (digits.empty() || digits.front() == '0') return std::string();
    int n = 0;
    for (char c : digits) {
      if (!IsDigit(c)) return std::string();
      n = n * 10 + (c - '0');
      if (n > 12) return std::string();
    }
    if (n < 1 || n > 12) return std::string();
    return std::string(kHotkeyNames[static_cast<std::size_t>(n + 5)]) + "-";
  }

  if (hotkeyChars.size() != 2) return std::string();
  const char modifier = hotkeyChars[0];
  const char key = hotkeyChars[1];
  if (modifier < '1' || modifier > '6') return std::string();
  if (!(key >= 'A' && key <= 'Z') && !IsDigit(key)) return std::string();
  return std::string(kHotkeyNames[static_cast<std::size_t>(modifier - '1')]) + "-" + key;
}

}  // namespace browse
