/*
 * Turns a clip's hotkey text into modifiers and a virtual key code. A leading F goes to the
 * function keys and skips the layout. Other values take their modifiers from the first of two
 * characters, or Ctrl+Alt when there is only one, and ask the layout for the key.
 */
#include "paste/clip_hotkey.h"

#include <array>

namespace paste {
namespace {

// The modifiers of the first characters "1" ... "6".
constexpr std::array<unsigned, 6> kModifierChoices{
    kModCtrl | kModAlt, kModShift | kModAlt, kModCtrl | kModShift, kModAlt, kModCtrl, kModShift};

constexpr int kVkF1 = 112;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 1 ... 12 written without a leading zero, else nullopt.
std::optional<int> FunctionKeyNumber(std::string_view digits) {
  // Two digits at most keep n below 100, so it cannot overflow.
  if (digits.empty() || digits.size() > 2 || digits.front() == '0') return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > 12) return std::nullopt;
  return n;
}

}  // namespace

std::optional<HotkeyKeys> ClipHotkeyKeys(std::string_view hotkeyChars,
                                         const KeyboardLayout& layout) {
  if (hotkeyChars.empty()) return std::nullopt;
  if (hotkeyChars.front() == 'F') {
    const std::optional<int> n = FunctionKeyNumber(hotkeyChars.substr(1));
    if (!n) return std::nullopt;
    // F5 gives 112 - 1 + 5 = 116, without modifiers.
    return HotkeyKeys{0, kVkF1 - 1 + *n};
  }

  unsigned modifiers = kModCtrl | kModAlt;
  char key = hotkeyChars.front();
  if (hotkeyChars.size() == 2) {
    const char choice = hotkeyChars.front();
    if (choice < '1' || choice > '6') return std::nullopt;
    // "3A" takes index 2, Ctrl+Shift, and the key A.
    modifiers = kModifierChoices[static_cast<std::size_t>(choice - '1')];
    key = hotkeyChars[1];
  } else if (hotkeyChars.size() != 1) {
    return std::nullopt;
  }
  // Lower case letters are refused, not folded.
  if (!(key >= 'A' && key <= 'Z') && !IsDigit(key)) return std::nullopt;

  // Only the key counts: the shift state the layout asks for is not part of the hotkey.
  const std::optional<KeyScan> scan = layout.KeyForChar(static_cast<char16_t>(key));
  if (!scan) return std::nullopt;
  return HotkeyKeys{modifiers, scan->vk & 0xFF};
}

}  // namespace paste
