#include "paste/send_keys.h"

#include <array>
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

}  // namespace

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
    const int wrap = modifierHeld ? 0 : key->shiftState;
    for (const auto& [bit, vk] : kShiftBits)
      if (wrap & bit) group.push_back({vk, false, false});
    group.push_back({key->vk, false, true});
    group.push_back({key->vk, true, true});
    for (auto it = kShiftBits.rbegin(); it != kShiftBits.rend(); ++it)
      if (wrap & it->first) group.push_back({it->second, true, false});
  }
  return groups;
}

}  // namespace paste
