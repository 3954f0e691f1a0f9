#include "paste/send_keys.h"

#include <array>
#include <cstddef>
#include <utility>

namespace paste {
namespace {

constexpr int kVkShift = 0x10, kVkCtrl = 0x11, kVkAlt = 0x12;

// Codes 240 ... 249: Home, End, Up, Down, Left, Right, Page Up, Page Down,
// Insert, Delete.
constexpr std::array<int, 10> kSpecialKeys{0x24, 0x23, 0x26, 0x28, 0x25,
                                           0x27, 0x21, 0x22, 0x2D, 0x2E};
// Codes 250 ... 255 in pairs (press, release).
constexpr std::array<int, 3> kModifierKeys{kVkShift, kVkCtrl, kVkAlt};

// Shift-state bits in the order their keys are pressed.
constexpr std::array<std::pair<int, int>, 3> kShiftBits{{{1, kVkShift}, {2, kVkCtrl}, {4, kVkAlt}}};

// The key and shift state a code below 250 stands for.
std::optional<KeyScan> KeyForCode(char16_t code, const KeyboardLayout& layout) {
  if (code >= 240) return KeyScan{kSpecialKeys[code - 240], 0};
  if (code >= 228) return KeyScan{code - 116, 0};  // F1 ... F12
  if (code < 32) return KeyScan{code, 0};
  return layout.KeyForChar(code);
}

// A key of the layout, pressed and released inside the presses its shift
// state asks for (none while a modifier code is held).
void AddKey(std::vector<KeyEvent>& group, int vk, int wrap) {
  for (const auto& [bit, modifier] : kShiftBits)
    if (wrap & bit) group.push_back({modifier, false, false});
  group.push_back({vk, false, true});
  group.push_back({vk, true, true});
  for (auto it = kShiftBits.rbegin(); it != kShiftBits.rend(); ++it)
    if (wrap & it->first) group.push_back({it->second, true, false});
}

void AddUnicode(std::vector<KeyEvent>& group, char16_t unit) {
  group.push_back({0, false, false, unit});
  group.push_back({0, true, false, unit});
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Shift states that type a character rather than give a command: nothing,
// Shift, and Ctrl+Alt (AltGr) with or without Shift.
bool TypesACharacter(int shiftState) {
  return shiftState == 0 || shiftState == 1 || shiftState == 6 || shiftState == 7;
}

constexpr int kVkTab = 0x09, kVkReturn = 0x0D;

}  // namespace

std::vector<std::vector<KeyEvent>> KeyEventsForTypedText(std::u16string_view text,
                                                         const KeyboardLayout& layout) {
  std::vector<std::vector<KeyEvent>> groups;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    std::vector<KeyEvent>& group = groups.emplace_back();
    if (ch == u'\t') {
      AddKey(group, kVkTab, 0);
    } else if (ch == u'\r' || ch == u'\n') {
      AddKey(group, kVkReturn, 0);
      if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (ch < 32 || (ch >= 127 && ch < 160)) {
      // Another control character: nothing to see, so nothing is typed.
    } else if (IsHighSurrogate(ch) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AddUnicode(group, ch);
      AddUnicode(group, text[++i]);
    } else if (const std::optional<KeyScan> key = layout.KeyForChar(ch);
               key && key->vk > 0 && key->vk < 0xFF && TypesACharacter(key->shiftState)) {
      AddKey(group, key->vk, key->shiftState);
    } else {
      AddUnicode(group, ch);
    }
  }
  return groups;
}

std::vector<std::vector<KeyEvent>> KeyEventsForText(std::u16string_view text,
                                                    const KeyboardLayout& layout) {
  std::vector<std::vector<KeyEvent>> groups;
  // A modifier pressed by its code stays in charge: the layout's own shift
  // state is not added until the modifier is released again.
  bool modifierHeld = false;
  for (char16_t code : text) {
    std::vector<KeyEvent>& group = groups.emplace_back();
    if (code > 255) continue;
    if (code >= 250) {
      const bool up = (code - 250) % 2 == 1;
      group.push_back({kModifierKeys[(code - 250) / 2], up, true});
      modifierHeld = !up;
      continue;
    }
    const std::optional<KeyScan> key = KeyForCode(code, layout);
    if (!key) continue;
    AddKey(group, key->vk, modifierHeld ? 0 : key->shiftState);
  }
  return groups;
}

}  // namespace paste
