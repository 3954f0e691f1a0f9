#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "paste/clip_hotkey.h"
#include "paste/send_keys.h"

namespace paste {

// Readable failure output for the event lists.
void PrintTo(const KeyEvent& e, std::ostream* os) {
  *os << (e.up ? "up " : "down ");
  if (e.unicode != 0) {
    *os << "U+" << std::hex << static_cast<int>(e.unicode) << std::dec;
    return;
  }
  *os << e.vk << (e.withScanCode ? "" : " (no scan)");
}
void PrintTo(const HotkeyKeys& k, std::ostream* os) {
  *os << "modifiers " << k.modifiers << " vk " << k.vk;
}

}  // namespace paste

namespace {

using paste::HotkeyKeys;
using paste::KeyEvent;
using paste::KeyScan;
using Groups = std::vector<std::vector<KeyEvent>>;

constexpr int kShift = 0x10, kCtrl = 0x11, kAlt = 0x12;

// A layout from a table: characters missing from it cannot be typed.
class FakeLayout : public paste::KeyboardLayout {
 public:
  explicit FakeLayout(std::map<char16_t, KeyScan> keys) : keys_(std::move(keys)) {}
  std::optional<KeyScan> KeyForChar(char16_t ch) const override {
    auto it = keys_.find(ch);
    if (it == keys_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<char16_t, KeyScan> keys_;
};

// US-like: capitals need Shift, '@' needs Ctrl+Alt (as AltGr layouts report
// it), 'ã' (227) has a key; '~' and everything else cannot be typed.
FakeLayout UsLikeLayout() {
  std::map<char16_t, KeyScan> keys;
  for (char c = 'a'; c <= 'z'; ++c) keys[c] = {c - 'a' + 'A', 0};
  for (char c = 'A'; c <= 'Z'; ++c) keys[c] = {c, 1};
  for (char c = '0'; c <= '9'; ++c) keys[c] = {c, 0};
  keys[u' '] = {0x20, 0};
  keys[u'@'] = {0x51, 6};
  keys[227] = {0xDE, 0};
  return FakeLayout(keys);
}

KeyEvent Down(int vk) { return {vk, false, true}; }
KeyEvent Up(int vk) { return {vk, true, true}; }
// Modifier presses that wrap a key go without a scan code.
KeyEvent WrapDown(int vk) { return {vk, false, false}; }
KeyEvent WrapUp(int vk) { return {vk, true, false}; }
std::vector<KeyEvent> Tap(int vk) { return {Down(vk), Up(vk)}; }

Groups EventsFor(std::u16string text) { return paste::KeyEventsForText(text, UsLikeLayout()); }

TEST(KeyEventsForText, CharactersAreWrappedInTheShiftStateTheLayoutAsksFor) {
  EXPECT_EQ(EventsFor(u"Ab"),
            (Groups{{WrapDown(kShift), Down('A'), Up('A'), WrapUp(kShift)}, Tap('B')}));
  // Several bits: pressed Shift, Ctrl, Alt; released Alt, Ctrl, Shift.
  EXPECT_EQ(EventsFor(u"@"), (Groups{{WrapDown(kCtrl), WrapDown(kAlt), Down(0x51), Up(0x51),
                                      WrapUp(kAlt), WrapUp(kCtrl)}}));
  EXPECT_EQ(EventsFor(u""), Groups{});
}

TEST(KeyEventsForText, EachSingleCodeSendsItsKey) {
  struct Case {
    char16_t code;
    int vk;
  };
  const Case cases[] = {
      {0, 0},       {8, 8},       {9, 9},       {10, 10},     {13, 13},     {27, 27},
      {31, 31},     {u' ', 0x20}, {u'7', '7'},  {227, 0xDE},  {228, 112},   {233, 117},
      {239, 123},   {240, 0x24},  {241, 0x23},  {242, 0x26},  {243, 0x28},  {244, 0x25},
      {245, 0x27},  {246, 0x21},  {247, 0x22},  {248, 0x2D},  {249, 0x2E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(EventsFor(std::u16string(1, c.code)), Groups{Tap(c.vk)});
  }
}

TEST(KeyEventsForText, ModifierCodesPressOrReleaseOneKeyWithItsScanCode) {
  EXPECT_EQ(EventsFor({250, 251, 252, 253, 254, 255}),
            (Groups{{Down(kShift)}, {Up(kShift)}, {Down(kCtrl)}, {Up(kCtrl)}, {Down(kAlt)},
                    {Up(kAlt)}}));
}

TEST(KeyEventsForText, NoShiftStateIsAddedWhileAModifierIsHeld) {
  EXPECT_EQ(EventsFor({paste::kCtrlDownCode, u'V', paste::kCtrlUpCode}),
            (Groups{{Down(kCtrl)}, Tap('V'), {Up(kCtrl)}}));
  EXPECT_EQ(EventsFor({paste::kAltUpCode, paste::kCtrlDownCode, u'v', paste::kCtrlUpCode}),
            (Groups{{Up(kAlt)}, {Down(kCtrl)}, Tap('V'), {Up(kCtrl)}}));
  // Any release ends the hold, even of another modifier.
  EXPECT_EQ(EventsFor({paste::kShiftDownCode, u'@', paste::kCtrlUpCode, u'A'}),
            (Groups{{Down(kShift)},
                    Tap(0x51),
                    {Up(kCtrl)},
                    {WrapDown(kShift), Down('A'), Up('A'), WrapUp(kShift)}}));
}

TEST(KeyEventsForText, TheHoldDoesNotOutliveACall) {
  const FakeLayout layout = UsLikeLayout();
  paste::KeyEventsForText(std::u16string(1, paste::kShiftDownCode), layout);
  EXPECT_EQ(paste::KeyEventsForText(u"A", layout),
            (Groups{{WrapDown(kShift), Down('A'), Up('A'), WrapUp(kShift)}}));
}

TEST(KeyEventsForText, LineBreakIsEnterThenTheKeylessCodeTen) {
  EXPECT_EQ(EventsFor(u"a\r\nb"), (Groups{Tap('A'), Tap(13), Tap(10), Tap('B')}));
}

TEST(KeyEventsForText, UntypableCharactersSendNothingAndTheRestStillGoes) {
  // '~' has no key on the layout; the others are beyond the code table.
  EXPECT_EQ(EventsFor(u"a~b\u0100\u20AC\U0001F600c"),
            (Groups{Tap('A'), {}, Tap('B'), {}, {}, {}, {}, Tap('C')}));
}

// ---- A clip's text, typed as it reads ---------------------------------------

// A character input of one UTF-16 unit: no key, so no modifier either.
std::vector<KeyEvent> Char(char16_t unit) { return {{0, false, false, unit}, {0, true, false, unit}}; }
std::vector<KeyEvent> Shifted(int vk) {
  return {WrapDown(kShift), Down(vk), Up(vk), WrapUp(kShift)};
}
std::vector<KeyEvent> Joined(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The US-like layout, plus keys as other layouts have them: 'é' and 'ü' on
// keys of their own (French, German), '€' with AltGr and Shift, and three
// characters whose key would need Ctrl alone, Alt alone or a shift bit
// beyond Alt.
FakeLayout WorldLayout() {
  std::map<char16_t, KeyScan> keys;
  for (char c = 'a'; c <= 'z'; ++c) keys[c] = {c - 'a' + 'A', 0};
  for (char c = 'A'; c <= 'Z'; ++c) keys[c] = {c, 1};
  keys[u' '] = {0x20, 0};
  keys[u'!'] = {'1', 1};
  keys[u'@'] = {0x51, 6};
  keys[u'\u00e9'] = {'2', 0};
  keys[u'\u00fc'] = {0xBA, 0};
  keys[u'\u20ac'] = {'E', 7};
  keys[u'\u00a7'] = {0xC0, 2};
  keys[u'\u00a4'] = {0xC1, 4};
  keys[u'\u00b5'] = {0xC2, 8};
  return FakeLayout(keys);
}

TEST(KeyEventsForTypedText, EveryCharacterIsItsKeyOrACharacterInput) {
  struct Case {
    const char* what;
    std::u16string text;
    Groups groups;
  };
  const Case cases[] = {
      {"plain ASCII", u"ab c", {Tap('A'), Tap('B'), Tap(0x20), Tap('C')}},
      {"keys with Shift", u"A!", {Shifted('A'), Shifted('1')}},
      {"AltGr, with and without Shift",
       u"@\u20ac",
       {{WrapDown(kCtrl), WrapDown(kAlt), Down(0x51), Up(0x51), WrapUp(kAlt), WrapUp(kCtrl)},
        {WrapDown(kShift), WrapDown(kCtrl), WrapDown(kAlt), Down('E'), Up('E'), WrapUp(kAlt),
         WrapUp(kCtrl), WrapUp(kShift)}}},
      // 233 and 252 are F6 and "Ctrl pressed" as codes; here the layout's keys.
      {"accented letters the layout has", u"\u00e9\u00fc", {Tap('2'), Tap(0xBA)}},
      {"accented letters it lacks", u"\u00e4\u00df\u00ff", {Char(0xE4), Char(0xDF), Char(0xFF)}},
      {"dashes", u"\u2014\u2013-", {Char(0x2014), Char(0x2013), Char(u'-')}},
      {"Greek", u"\u03a9\u03bc", {Char(0x03A9), Char(0x03BC)}},
      {"an emoji is one surrogate pair",
       u"\U0001F600!",
       {Joined(Char(0xD83D), Char(0xDE00)), Shifted('1')}},
      {"a lone surrogate goes as it is", std::u16string{0xDE00, u'a', 0xD83D},
       {Char(0xDE00), Tap('A'), Char(0xD83D)}},
      {"a key needing Ctrl or Alt alone, or more than Alt, would be a command",
       u"\u00a7\u00a4\u00b5",
       {Char(0xA7), Char(0xA4), Char(0xB5)}},
      {"tab and every line break",
       u"a\tb\r\nc\rd\ne",
       {Tap('A'), Tap(9), Tap('B'), Tap(13), Tap('C'), Tap(13), Tap('D'), Tap(13), Tap('E')}},
      {"blank lines stay", u"\r\n\r\n\n\r", {Tap(13), Tap(13), Tap(13), Tap(13)}},
      {"other control characters type nothing",
       std::u16string{u'a', 0, 8, 27, 0x7F, 0x85, 0x9F, u'b'},
       {Tap('A'), {}, {}, {}, {}, {}, {}, Tap('B')}},
      {"empty", u"", {}},
  };
  const FakeLayout layout = WorldLayout();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(paste::KeyEventsForTypedText(c.text, layout), c.groups);
  }
}

TEST(KeyEventsForTypedText, NoLatin1LetterIsAKeyCode) {
  // On the US-like layout 160 ... 255 have no key but 227: each is its own
  // character, where the code table makes 228 ... 255 the F keys, arrows and
  // modifier presses.
  const FakeLayout layout = UsLikeLayout();
  for (char16_t ch = 160; ch <= 255; ++ch) {
    SCOPED_TRACE(static_cast<int>(ch));
    EXPECT_EQ(paste::KeyEventsForTypedText(std::u16string(1, ch), layout),
              Groups{ch == 227 ? Tap(0xDE) : Char(ch)});
  }
}

// ---- Clip hotkeys ----------------------------------------------------------

using paste::kModAlt;
using paste::kModCtrl;
using paste::kModShift;

TEST(ClipHotkeyKeys, EveryFormThePropertiesDialogWrites) {
  struct Case {
    const char* value;
    HotkeyKeys keys;
  };
  const Case cases[] = {
      {"1A", {kModCtrl | kModAlt, 'A'}},   {"2B", {kModShift | kModAlt, 'B'}},
      {"3Z", {kModCtrl | kModShift, 'Z'}}, {"4M", {kModAlt, 'M'}},
      {"5K", {kModCtrl, 'K'}},             {"6Q", {kModShift, 'Q'}},
      {"10", {kModCtrl | kModAlt, '0'}},   {"59", {kModCtrl, '9'}},
      // The first character alone decides the form.
      {"1F", {kModCtrl | kModAlt, 'F'}},
      // One character: Ctrl+Alt plus that key.
      {"A", {kModCtrl | kModAlt, 'A'}},    {"7", {kModCtrl | kModAlt, '7'}},
      {"F1", {0, 112}},                    {"F7", {0, 118}},
      {"F9", {0, 120}},                    {"F10", {0, 121}},
      {"F12", {0, 123}},
  };
  const FakeLayout layout = UsLikeLayout();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(paste::ClipHotkeyKeys(c.value, layout), c.keys);
  }
}

TEST(ClipHotkeyKeys, ValuesThatRegisterNothing) {
  const char* const cases[] = {
      "",   "F",  "F0", "F13", "F99", "F100", "Fx", "F1A", "F01", "F-1", "F 1",
      "9Z", "0A", "7A", "XA",  " 1A", "f1",
      "1a", "1@", "1 ", "a",   "@",   "~",
      "1AB", "5KK", "1A ",
  };
  const FakeLayout layout = UsLikeLayout();
  for (const char* value : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(paste::ClipHotkeyKeys(value, layout), std::nullopt);
  }
  EXPECT_EQ(paste::ClipHotkeyKeys(std::string("1\0", 2), layout), std::nullopt);
}

TEST(ClipHotkeyKeys, TheKeyComesFromTheLayoutWithoutItsShiftState) {
  // As on a French layout: 'A' sits on the key of 'Q', '1' needs Shift, and
  // no key types 'B'.
  const FakeLayout layout({{u'A', {0x51, 1}}, {u'1', {0x31, 1}}});
  EXPECT_EQ(paste::ClipHotkeyKeys("1A", layout), (HotkeyKeys{kModCtrl | kModAlt, 0x51}));
  EXPECT_EQ(paste::ClipHotkeyKeys("51", layout), (HotkeyKeys{kModCtrl, 0x31}));
  EXPECT_EQ(paste::ClipHotkeyKeys("5B", layout), std::nullopt);
  EXPECT_EQ(paste::ClipHotkeyKeys("B", layout), std::nullopt);
  // Function keys do not ask the layout.
  EXPECT_EQ(paste::ClipHotkeyKeys("F5", layout), (HotkeyKeys{0, 116}));
}

}  // namespace
