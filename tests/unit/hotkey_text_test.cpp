/*
 * Checks how a stored hotkey value is turned into the text shown to the user. A value is either a
 * digit from 1 to 6 for the modifiers followed by one capital letter or digit, or F with a number
 * from 1 to 12; anything else gives an empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "browse/hotkey_text.h"

namespace {

struct Case {
  std::string value;
  std::string shown;
};

TEST(HotkeyDisplayText, ShowsEveryFormThePropertiesDialogWrites) {
  const Case cases[] = {
      {"", ""},
      {"1A", "CTRL-ALT-A"},
      {"2B", "SHIFT-ALT-B"},
      {"3Z", "CTRL-SHIFT-Z"},
      {"4M", "ALT-M"},
      {"5K", "CTRL-K"},
      {"6Q", "SHIFT-Q"},
      {"10", "CTRL-ALT-0"},
      {"59", "CTRL-9"},
      {"64", "SHIFT-4"},
      // The first character alone decides the form.
      {"1F", "CTRL-ALT-F"},
      // Function keys keep the trailing hyphen.
      {"F1", "F1-"},
      {"F5", "F5-"},
      {"F9", "F9-"},
      {"F10", "F10-"},
      {"F12", "F12-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(browse::HotkeyDisplayText(c.value), c.shown);
  }
}

TEST(HotkeyDisplayText, EveryFunctionKeyAndEveryModifierKeyPair) {
  for (int n = 1; n <= 12; ++n) {
    const std::string value = "F" + std::to_string(n);
    EXPECT_EQ(browse::HotkeyDisplayText(value), value + "-");
  }
  const char* const modifiers[] = {"CTRL-ALT", "SHIFT-ALT", "CTRL-SHIFT", "ALT", "CTRL", "SHIFT"};
  const std::string keys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Covers all 6 × 36 = 216 pairs. The digit is one-based, so 1 picks modifiers[0], CTRL-ALT.
  for (int d = 1; d <= 6; ++d) {
    for (char key : keys) {
      const std::string value = std::string(1, static_cast<char>('0' + d)) + key;
      EXPECT_EQ(browse::HotkeyDisplayText(value),
                std::string(modifiers[d - 1]) + "-" + std::string(1, key))
          << value;
    }
  }
}

TEST(HotkeyDisplayText, ValuesNeverWrittenShowNothing) {
  // The two long numbers catch overflow: 4294967302 is 2^32 + 6 and would wrap to F6, and
  // 18446744073709551621 is 2^64 + 5 and would wrap to F5.
  const char* const cases[] = {
      "F",    "F0",   "F13",  "F99",  "F100",  "F-1",  "F+1", "F1A",  "FA",  "F01",  "F012",
      "F 1",  "F4294967302", "F18446744073709551621",
      "0A",   "7A",   "9Z",   "XA",   "-A",    " 1A",
      "1",    "5",    "A",    "f1",
      "1a",   "1-",   "1 ",   "1AB",  "1A ",   "1\xC3\x84",
  };
  for (const char* value : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(browse::HotkeyDisplayText(value), "");
  }
  // Embedded NUL characters are text like any other.
  EXPECT_EQ(browse::HotkeyDisplayText(std::string("1\0", 2)), "");
  // The explicit length keeps the NUL; without it the string would be just "F".
  EXPECT_EQ(browse::HotkeyDisplayText(std::string("F\0", 2)), "");
}

}  // namespace
