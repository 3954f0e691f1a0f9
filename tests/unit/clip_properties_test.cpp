/*
 * Checks the rules behind a clip's properties: how a stored hotkey string becomes two list
 * positions and back, which controls are enabled, what labels and messages say, and what a save
 * writes or refuses. The first tests run functions over tables of cases without a store. The
 * saving tests each start from a fresh database with two clips, pass a form to SaveClipProperties
 * and compare the row as plain SQL returns it; the last one reads through ReadClipDetails instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "browse/clip_properties.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using browse::HotkeyChoice;

// A stored hotkey string with the list positions it stands for; -1 means that nothing is selected
// in that list.
struct HotkeyCase {
  std::string chars;
  int sysKey;
  int key;
  std::string sysKeyText;  // what the lists show
  std::string keyText;
};

TEST(ClipPropertiesHotkey, EveryWrittenFormShowsInTheListsAndComesBack) {
  // The first digit minus one is the modifier's position. In the key list, letters take 0 to 25
  // and digits 26 to 35, so "59" gives 5-1=4, CTRL, and 26+9=35, the key 9. Function keys follow
  // the six modifiers in the first list: F1 is at 6 and F12 at 17, with no key beside them.
  const HotkeyCase cases[] = {
      {"1A", 0, 0, "CTRL-ALT", "A"},     {"2B", 1, 1, "SHIFT-ALT", "B"},
      {"3Z", 2, 25, "CTRL-SHIFT", "Z"},  {"4M", 3, 12, "ALT", "M"},
      {"59", 4, 35, "CTRL", "9"},        {"60", 5, 26, "SHIFT", "0"},
      {"1F", 0, 5, "CTRL-ALT", "F"},     {"F1", 6, -1, "F1", ""},
      {"F10", 15, -1, "F10", ""},        {"F12", 17, -1, "F12", ""},
  };
  for (const HotkeyCase& c : cases) {
    SCOPED_TRACE(c.chars);
    const HotkeyChoice choice = browse::HotkeyChoiceFromChars(c.chars);
    EXPECT_TRUE(choice.assigned);
    // These two are ASSERTs because the numbers index the item arrays below; a wrong one must end
    // the test before it reads out of range.
    ASSERT_EQ(choice.sysKey, c.sysKey);
    ASSERT_EQ(choice.key, c.key);
    EXPECT_EQ(browse::kSysKeyItems[static_cast<std::size_t>(choice.sysKey)], c.sysKeyText);
    const std::string keyText =
        choice.key >= 0 ? browse::kHotKeyItems[static_cast<std::size_t>(choice.key)] : "";
    EXPECT_EQ(keyText, c.keyText);
    EXPECT_EQ(browse::HotkeyCharsFromChoice(choice), c.chars);
  }
}

TEST(ClipPropertiesHotkey, ValuesNeverWrittenShowWhatTheyCanAndFormNoValue) {
  const HotkeyCase cases[] = {
      {"1", 0, -1, "", ""},     // one character: its modifier, no key
      {"1a", 0, -1, "", ""},    // a lower-case key is none of the items
      {"7A", -1, -1, "", ""},   // no such modifier
      {"F", -1, -1, "", ""},    // no function key number
      {"F13", -1, -1, "", ""},
      {"F01", -1, -1, "", ""},
  };
  for (const HotkeyCase& c : cases) {
    SCOPED_TRACE(c.chars);
    const HotkeyChoice choice = browse::HotkeyChoiceFromChars(c.chars);
    // A value the lists cannot show still counts as assigned; only the empty string below does
    // not.
    EXPECT_TRUE(choice.assigned);
    EXPECT_EQ(choice.sysKey, c.sysKey);
    EXPECT_EQ(choice.key, c.key);
    // nullopt means that no string can be formed. The empty string at the end of this test is
    // different: it is the proper value for "no hotkey", even with positions 0 and 0 that would
    // otherwise give "1A".
    EXPECT_EQ(browse::HotkeyCharsFromChoice(choice), std::nullopt);
  }
  EXPECT_FALSE(browse::HotkeyChoiceFromChars("").assigned);
  EXPECT_EQ(browse::HotkeyCharsFromChoice({false, 0, 0}), "");
}

TEST(ClipPropertiesHotkey, EnablingFollowsTheCheckTheListAndTheClipKind) {
  struct Case {
    HotkeyChoice choice;
    std::string type;
    bool lists, keyList, paste, sendKeys;
  };
  // In these rows lists and paste follow the check alone. The key list also needs one of the
  // modifiers 0 to 5, and sendKeys needs a Text or RTF clip, with blanks around the type ignored.
  const Case cases[] = {
      {{false, -1, -1}, "Text", false, false, false, false},
      {{true, 0, 0}, "Text", true, true, true, true},
      {{true, 0, 0}, " RTF ", true, true, true, true},
      {{true, 0, 0}, "Bitmap", true, true, true, false},
      {{true, 0, 0}, "Drop Files", true, true, true, false},
      {{true, 0, 0}, "Metafile", true, true, true, false},
      {{true, 10, -1}, "Text", true, false, true, true},  // F5: no key list
      {{true, 5, -1}, "Text", true, true, true, true},    // SHIFT, key not chosen yet
  };
  for (const Case& c : cases) {
    // Several rows share the type Text, so the modifier's position tells them apart in a failure
    // report.
    SCOPED_TRACE(c.type + " " + std::to_string(c.choice.sysKey));
    const browse::HotkeyGroupState state = browse::HotkeyGroup(c.choice, c.type);
    EXPECT_EQ(state.lists, c.lists);
    EXPECT_EQ(state.keyList, c.keyList);
    EXPECT_EQ(state.paste, c.paste);
    EXPECT_EQ(state.sendKeys, c.sendKeys);
  }
}

TEST(ClipPropertiesDetails, LabelsAndKindIcon) {
  EXPECT_EQ(browse::TypeLabel(" Text "), "Type : Text");
  EXPECT_EQ(browse::TypeLabel("Drop Files"), "Type : Drop File (Converts to Text if edited)");
  EXPECT_EQ(browse::SizeLabel(" 1234 "), "Size : 1234 (bytes)");

  struct Case {
    std::string type, url;
    browse::RowIcon icon;
  };
  // A URL turns the icon to Web for RTF but not for Bitmap or Metafile, and a URL of blanks counts
  // as none.
  const Case cases[] = {
      {"Text", "", browse::RowIcon::Text},
      {"Text", "  ", browse::RowIcon::Text},
      {"RTF", "http://a.example/", browse::RowIcon::Web},
      {"Bitmap", "http://a.example/", browse::RowIcon::Image},
      {"Drop Files", "", browse::RowIcon::FileList},
      {"Metafile", "x", browse::RowIcon::Metafile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + "|" + c.url);
    EXPECT_EQ(browse::KindIcon(c.type, c.url), c.icon);
  }
}

TEST(ClipPropertiesDetails, ATakenHotkeyIsNamedAsTheListShowsIt) {
  // The expected names end in a blank, so a message that ran on directly after "F5" would not
  // match.
  for (const auto& [chars, keys] : {std::pair<std::string, std::string>{"1J", "CTRL-ALT-J "},
                                    {"F5", "F5 "},
                                    {"59", "CTRL-9 "}}) {
    SCOPED_TRACE(chars);
    EXPECT_NE(browse::HotkeyTakenMessage(chars).find("The HotKey " + keys), std::string::npos);
  }
}

// ---- Saving ---------------------------------------------------------------------

class ClipPropertiesSave : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
    first = AddClip("first");
    second = AddClip("second");
  }

  std::int64_t AddClip(const std::string& name) {
    store::NewClip clip;
    clip.categoryId = 1;
    clip.name = name;
    clip.type = "Text";
    std::istringstream payload(name);
    return store::InsertClip(db, clip, payload);
  }

  // Name, Window, URL, Notes, HotkeyChars, HotkeyAction of the clip.
  std::vector<std::string> Stored(std::int64_t id) {
    // at(0) throws if the clip has no row, which fails the test. The columns come back as text, so
    // actions are compared with "0", "1" and "2".
    return storetest::Rows(db, "SELECT Name, Window, URL, Notes, HotkeyChars, HotkeyAction "
                               "FROM CLIPDATA WHERE ROWID=" + std::to_string(id))
        .at(0);
  }

  // The fixed texts hold a trailing blank, a leading blank and a CRLF, so trimming or newline
  // conversion on the way into the store would show.
  static browse::PropertiesForm Form(const std::string& name, HotkeyChoice hotkey,
                                     bool paste = false, bool sendKeys = false) {
    return {name, "Window ", " http://x.example/", "line 1\r\nline 2", hotkey, paste, sendKeys};
  }

  // Members are destroyed in reverse order, so db goes before the directory that holds its file.
  storetest::TempDir dir;
  store::Database db;
  std::int64_t first = 0, second = 0;
};

TEST_F(ClipPropertiesSave, StoresTheTextsAsTypedWithTheHotkeyAndAction) {
  struct Case {
    HotkeyChoice hotkey;
    bool paste, sendKeys;
    std::string chars, action;
  };
  // The cases are saved one after another over the same clip, so each must replace what the one
  // before left. The last clears "1A" and stores action 0 although both boxes are ticked.
  const Case cases[] = {
      {{true, 4, 35}, false, false, "59", "0"},
      {{true, 17, -1}, true, false, "F12", "1"},
      {{true, 0, 0}, true, true, "1A", "2"},  // both ticked: typing wins
      {{false, -1, -1}, true, true, "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    ASSERT_EQ(browse::SaveClipProperties(db, first, Form("name  ", c.hotkey, c.paste, c.sendKeys)),
              browse::SaveResult::Saved);
    EXPECT_EQ(Stored(first), (std::vector<std::string>{"name  ", "Window ", " http://x.example/",
                                                        "line 1\r\nline 2", c.chars, c.action}));
  }
  EXPECT_EQ(Stored(second)[0], "second");
}

TEST_F(ClipPropertiesSave, AnotherClipsHotkeyIsRefusedAndItsOwnAccepted) {
  ASSERT_EQ(browse::SaveClipProperties(db, first, Form("one", {true, 0, 0}, true)),
            browse::SaveResult::Saved);
  const std::vector<std::string> before = Stored(second);
  // The first clip already holds "1A". The refusal covers the whole form, so the new name "two"
  // must not reach the row either.
  EXPECT_EQ(browse::SaveClipProperties(db, second, Form("two", {true, 0, 0})),
            browse::SaveResult::HotkeyInUse);
  EXPECT_EQ(Stored(second), before);

  // The search for a taken hotkey must leave out the clip being saved, or a clip could not keep
  // its own hotkey on a second save.
  EXPECT_EQ(browse::SaveClipProperties(db, first, Form("one again", {true, 0, 0})),
            browse::SaveResult::Saved);
  EXPECT_EQ(Stored(first)[0], "one again");
  // No hotkey never meets another clip's "no hotkey".
  EXPECT_EQ(browse::SaveClipProperties(db, second, Form("two", {false, -1, -1})),
            browse::SaveResult::Saved);
}

TEST_F(ClipPropertiesSave, AModifierWithoutAKeyStoresNothing) {
  const std::vector<std::string> before = Stored(first);
  // Position 4 is CTRL and -1 is no key, so no string can be formed. The new name is dropped along
  // with the hotkey.
  EXPECT_EQ(browse::SaveClipProperties(db, first, Form("changed", {true, 4, -1})),
            browse::SaveResult::NoKeyChosen);
  EXPECT_EQ(Stored(first), before);
}

TEST_F(ClipPropertiesSave, DetailsReadBackWhatWasSaved) {
  // Positions 1 and 2 form "2C", and paste without sendKeys is stored as action 1.
  ASSERT_EQ(browse::SaveClipProperties(db, second, Form("two", {true, 1, 2}, true)),
            browse::SaveResult::Saved);
  const std::optional<store::ClipDetails> details = store::ReadClipDetails(db, second);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->record.name, "two");
  EXPECT_EQ(details->record.hotkeyChars, "2C");
  EXPECT_EQ(details->hotkeyAction, 1);
  EXPECT_EQ(details->notes, "line 1\r\nline 2");
  EXPECT_EQ(details->categoryId, 1);
  EXPECT_FALSE(store::ReadClipDetails(db, second + 100));
}

}  // namespace
