// The keystroke sender's plans: which key events type a text. The program's
// own key strings use a code table: besides characters, they carry
// one-character codes for the function keys, ten special keys and pressing or
// releasing Shift, Ctrl and Alt. A clip's text is typed as it reads instead:
// no character of it is a code. The Win32 side injects the events.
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
  // Not 0: no key at all, but this UTF-16 unit as a character input (vk is 0).
  char16_t unicode = 0;
};

inline bool operator==(const KeyEvent& a, const KeyEvent& b) {
  return a.vk == b.vk && a.up == b.up && a.withScanCode == b.withScanCode &&
         a.unicode == b.unicode;
}

// The events of each code of the text, in order: one group per code. The
// sender injects a group, then lets the message loop run. 228 ... 255 always
// mean their keys, so those Latin-1 letters cannot be typed. A character
// above 255, or one the layout cannot type, gives an empty group.
std::vector<std::vector<KeyEvent>> KeyEventsForText(std::u16string_view text,
                                                    const KeyboardLayout& layout);

// The events that type a text as it reads, one group per character (a
// surrogate pair is one character). A character is typed by the key the
// layout has for it, wrapped in its Shift state, or with Ctrl+Alt as AltGr
// layouts report it; any other character, codes 228 ... 255 included, is a
// Unicode character input, since a key alone with Ctrl or Alt is a command.
// Tab is the Tab key, a line break (CR LF, CR or LF) one Enter; the other
// control characters have no visible form and give an empty group, since
// their keys (Backspace, Esc) or their character inputs would edit or close
// something. Every key pressed is released within its group.
std::vector<std::vector<KeyEvent>> KeyEventsForTypedText(std::u16string_view text,
                                                         const KeyboardLayout& layout);

}  // namespace paste
