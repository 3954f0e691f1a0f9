/*
 * Translates between shortcut text and a key code with modifier flags. ParseShortcut upper-cases
 * the text, strips the modifiers and hands the rest to KeyFromName; ShortcutText goes the other
 * way through NameFromKey. The two name tables must agree on their codes for a shortcut to survive
 * the round trip.
 */
#include "text/shortcut.h"

#include <array>

#include "text/utf.h"

namespace text {
namespace {

struct NamedKey {
  const char* name;  // upper case
  int key;
};

// Named keys beyond letters, digits and F1..F24.
constexpr std::array<NamedKey, 19> kNamedKeys{{
    {"BKSP", 0x08}, {"TAB", 0x09}, {"ENTER", 0x0D}, {"ESC", 0x1B}, {"SPACE", 0x20},
    {"PGUP", 0x21}, {"PGDN", 0x22}, {"END", 0x23}, {"HOME", 0x24}, {"LEFT", 0x25},
    {"UP", 0x26}, {"RIGHT", 0x27}, {"DOWN", 0x28}, {"INS", 0x2D}, {"DEL", 0x2E},
    {"INSERT", 0x2D}, {"DELETE", 0x2E}, {"BACKSPACE", 0x08}, {"ESCAPE", 0x1B},
}};

// Expects upper case. Letters and digits are their own virtual-key codes, so the character is
// returned as it is.
std::optional<int> KeyFromName(const std::string& upper) {
  if (upper.size() == 1) {
    char c = upper[0];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return std::nullopt;
  }
  if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < upper.size(); ++i) {
      if (upper[i] < '0' || upper[i] > '9') return std::nullopt;
      n = n * 10 + (upper[i] - '0');
    }
    // F12 gives 0x70 + 11 = 0x7B. The test for a leading zero refuses "F05", which would otherwise
    // pass as F5.
    if (n >= 1 && n <= 24 && upper[1] != '0') return 0x70 + n - 1;
    return std::nullopt;
  }
  for (const auto& k : kNamedKeys)
    if (upper == k.name) return k.key;
  return std::nullopt;
}

// Holds one spelling per key, so "Delete" parses to 0x2E but is written back as "Del". A key
// without a name gives an empty string.
std::string NameFromKey(int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
  if (key >= 0x70 && key <= 0x87) return "F" + std::to_string(key - 0x70 + 1);
  static const std::array<std::pair<int, const char*>, 15> names{{
      {0x08, "BkSp"}, {0x09, "Tab"}, {0x0D, "Enter"}, {0x1B, "Esc"}, {0x20, "Space"},
      {0x21, "PgUp"}, {0x22, "PgDn"}, {0x23, "End"}, {0x24, "Home"}, {0x25, "Left"},
      {0x26, "Up"}, {0x27, "Right"}, {0x28, "Down"}, {0x2D, "Ins"}, {0x2E, "Del"},
  }};
  for (const auto& [k, n] : names)
    if (k == key) return n;
  return "";
}

}  // namespace

std::optional<Shortcut> ParseShortcut(std::string_view textIn) {
  std::string rest = UpperAscii(textIn);
  Shortcut result;
  // Each modifier is taken once. A repeated one stays in the rest, so "Ctrl+Ctrl+V" leaves
  // "CTRL+V", which is no key name and makes the parse fail. "Ctrl+" alone fails too, as its rest
  // is empty.
  for (;;) {
    if (rest.rfind("SHIFT+", 0) == 0 && !result.shift) {
      result.shift = true;
      rest.erase(0, 6);
    } else if (rest.rfind("CTRL+", 0) == 0 && !result.ctrl) {
      result.ctrl = true;
      rest.erase(0, 5);
    } else if (rest.rfind("ALT+", 0) == 0 && !result.alt) {
      result.alt = true;
      rest.erase(0, 4);
    } else {
      break;
    }
  }
  auto key = KeyFromName(rest);
  if (!key) return std::nullopt;
  result.key = *key;
  return result;
}

std::string ShortcutText(const Shortcut& s) {
  std::string out;
  if (s.shift) out += "Shift+";
  if (s.ctrl) out += "Ctrl+";
  if (s.alt) out += "Alt+";
  return out + NameFromKey(s.key);
}

}  // namespace text
