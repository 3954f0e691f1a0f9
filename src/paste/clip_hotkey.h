// The keys a clip's hotkey value (HotkeyChars) registers: "1" ... "6" plus a
// key for the six modifier choices, "F1" ... "F12" for the function keys.
#pragma once

#include <optional>
#include <string_view>

#include "paste/send_keys.h"

namespace paste {

// Modifier bits as the system's hotkey registration takes them
// (MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4).
constexpr unsigned kModAlt = 1, kModCtrl = 2, kModShift = 4;

struct HotkeyKeys {
  unsigned modifiers = 0;
  int vk = 0;
};

inline bool operator==(const HotkeyKeys& a, const HotkeyKeys& b) {
  return a.modifiers == b.modifiers && a.vk == b.vk;
}

// The keys a clip's HotkeyChars value registers, or nullopt when it registers
// nothing. A value of one character other than "F" is Ctrl+Alt plus that key.
std::optional<HotkeyKeys> ClipHotkeyKeys(std::string_view hotkeyChars,
                                         const KeyboardLayout& layout);

}  // namespace paste
