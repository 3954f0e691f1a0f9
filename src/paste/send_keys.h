// The keystroke sender's code table: which key events type each code of a
// text. Besides characters, a text can carry one-character codes for the
// function keys, ten special keys and pressing or releasing Shift, Ctrl and
// Alt; the Win32 side injects the events.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace paste {

// Codes that press and release a modifier key.
constexpr char16_t kShiftDownCode = 250, kShiftUpCode = 251, kCtrlDownCode = 252,
                   kCtrlUpCode = 253, kAltDownCode = 254, kAltUpCode = 255;

// What the active keyboard layout says types a character: the virtual key and the shift
// state (bit 0 Shift, bit 1 Ctrl, bit 2 Alt).
struct KeyScan {
  int vk = 0;
  int shiftState = 0;
};

class KeyboardLayout {
 public:
  virtual ~KeyboardLayout() = default;
  // nullopt when no key of the layout types the character.
  virtual std::optional<KeyScan> KeyForChar(char16_t ch) const = 0;
};

struct KeyEvent {
  int vk = 0;
  bool up = false;
  bool withScanCode = false;
};

inline bool operator==(const KeyEvent& a, const KeyEvent& b) {
  return a.vk == b.vk && a.up == b.up && a.withScanCode == b.withScanCode;
}

// The events of each code of the text, in order: one group per code. The
// sender injects a group, then lets the message loop run. 228 ... 255 always
// mean their keys, so those Latin-1 letters cannot be typed. A character
// above 255, or one the layout cannot type, gives an empty group.
std::vector<std::vector<KeyEvent>> KeyEventsForText(std::u16string_view text,
                                                    const KeyboardLayout& layout);

}  // namespace paste
