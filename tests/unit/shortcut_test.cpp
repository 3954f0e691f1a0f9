/*
 * Checks that a shortcut text parses into a key code with shift, ctrl and alt flags, and that such
 * a result turns back into its text. A text the parser rejects yields an empty optional.
 */
#include "text/shortcut.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* text;
  bool valid;
  int key;
  bool shift, ctrl, alt;
};

TEST(ShortcutTest, ParsesMenuShortcutTexts) {
  const Case cases[] = {
      {"Ctrl+V", true, 'V', false, true, false},
      {"CTRL+V", true, 'V', false, true, false},
      {"Shift+Del", true, 0x2E, true, false, false},
      {"Ctrl+Shift+F12", true, 0x7B, true, true, false},
      {"Shift+Ctrl+Alt+F1", true, 0x70, true, true, true},
      {"Ctrl+Ins", true, 0x2D, false, true, false},
      {"F5", true, 0x74, false, false, false},
      {"alt+up", true, 0x26, false, false, true},
      {"Ctrl+7", true, '7', false, true, false},
      {"", false, 0, false, false, false},
      {"Ctrl+", false, 0, false, false, false},
      {"Ctrl+Ctrl+V", false, 0, false, false, false},
      {"F0", false, 0, false, false, false},
      {"F25", false, 0, false, false, false},
      {"Ctrl+VV", false, 0, false, false, false},
      {"Hyper+V", false, 0, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = text::ParseShortcut(c.text);
    ASSERT_EQ(s.has_value(), c.valid);
    // The assertion above has already shown that an empty result was expected here; going on would
    // dereference an empty optional.
    if (!s) continue;
    EXPECT_EQ(s->key, c.key);
    EXPECT_EQ(s->shift, c.shift);
    EXPECT_EQ(s->ctrl, c.ctrl);
    EXPECT_EQ(s->alt, c.alt);
  }
}

TEST(ShortcutTest, TextRoundTrips) {
  // These are the spellings ShortcutText gives back. "Ctrl+Shift+F12" parses to the same key and
  // flags as "Shift+Ctrl+F12", so only the latter can round-trip.
  for (const char* t : {"Ctrl+N", "Shift+Del", "Shift+Ctrl+F12", "Ctrl+Ins", "F11", "Alt+Down"}) {
    auto s = text::ParseShortcut(t);
    ASSERT_TRUE(s) << t;
    EXPECT_EQ(text::ShortcutText(*s), t);
  }
}

}  // namespace
