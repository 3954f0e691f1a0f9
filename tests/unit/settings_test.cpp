/*
 * Covers how settings travel between the SETTINGS table and a Settings object: loading with
 * defaults, writing back the changes, and bringing values into range. Each fixture test starts
 * from an empty database, where a load stores some of the defaults as rows and keeps others in
 * memory only. The writer takes the settings as loaded and as edited and stores the difference as
 * one transaction. The password passes through a protector in both directions, here a fake with a
 * readable prefix. ClampSettings is tested on its own, since loading keeps numbers that are out of
 * range.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "store/database.h"
#include "store/settings.h"
#include "store_test_support.h"
#include "text/convert.h"

namespace {

using storetest::Rows;
using SettingRows = std::multimap<std::string, std::string>;

// Stores passwords as "enc:" + text and records what it was asked.
class FakeProtector : public store::SecretProtector {
 public:
  std::string Protect(const std::string& clear) override { return "enc:" + clear; }
  // Has three outcomes: a value with the prefix loses it, text without the prefix comes back as it
  // is, and "enc:bad" plays a value that can't be opened.
  std::string Unprotect(const std::string& stored) override {
    asked.push_back(stored);
    // Must come before the general prefix test, which would turn "enc:bad" into "bad". Returned
    // unchanged, the value still has the protected form.
    if (stored.rfind("enc:bad", 0) == 0) return stored;  // another user's value
    return stored.rfind("enc:", 0) == 0 ? stored.substr(4) : stored;
  }
  // Looks at the form alone, so it is true for "enc:bad" as well, even though that value can't be
  // opened.
  bool IsProtectedForm(const std::string& stored) const override {
    return stored.rfind("enc:", 0) == 0;
  }
  // Logs the Unprotect calls only. A test that checks the log has to empty it before each load.
  std::vector<std::string> asked;
};

// The test framework builds a new fixture for each test, so rows written by one test are not seen
// by the next. Within one test, repeated loads share the database and the protector.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
  }

  // The flag says whether the internal browser can be used; it matters for the URLLaunch setting.
  store::Settings Load(bool browserAvailable = true) {
    return store::LoadSettingValues(db, protector, browserAvailable);
  }

  // Collects the rows in a multimap, so a name stored twice shows up as an extra row instead of
  // being merged.
  SettingRows AllRows() {
    SettingRows rows;
    for (const auto& row : Rows(db, "SELECT NAME, VALUE FROM SETTINGS")) rows.emplace(row[0], row[1]);
    return rows;
  }

  storetest::TempDir dir;
  store::Database db;
  FakeProtector protector;
};

// The rows a first load must leave in an empty table, no more and no fewer. Several tests use it
// as their base, so a new stored default belongs here as well.
const SettingRows kFirstStartRows = {
    {"NumClips", "10"},      {"NumBaks", "3"},          {"DblClick", "1"},
    {"CommentSize", "10"},   {"DefSize", "10"},         {"SizeClipListFont", "8"},
    {"SizeCatFont", "8"},    {"StartMin", "0"},         {"WinStart", "0"},
    {"CloseButton", "1"},    {"CommentFont", "Arial"},  {"DefFont", "Arial"},
    {"ClipListFont", "Arial"}, {"CatFont", "Arial"},    {"SaveWhen", "1"},
    {"URLLaunch", "0"},      {"URLColor", "16711680"},  {"CacheSize", "100"},
    {"DirectPaste", "0"},    {"CaptureOff", "0"},
};

TEST_F(SettingsTest, FirstStartStoresExactlyTheStoredDefaults) {
  const store::Settings s = Load();
  EXPECT_EQ(AllRows(), kFirstStartRows);

  EXPECT_EQ(s.numClips, 10);
  EXPECT_EQ(s.numBaks, 3);
  EXPECT_EQ(s.dblClick, 1);
  EXPECT_EQ(s.commentSize, 10);
  EXPECT_EQ(s.defSize, 10);
  EXPECT_EQ(s.sizeClipListFont, 8);
  EXPECT_EQ(s.sizeCatFont, 8);
  // The two size limits have defaults but no row in the list above: they are held in memory and
  // not stored.
  EXPECT_EQ(s.textSize, 20480);
  EXPECT_EQ(s.imageSize, 512000);
  EXPECT_EQ(s.urlColor, 16711680);
  EXPECT_EQ(s.urlLaunch, 0);
  EXPECT_FALSE(s.startMin);
  EXPECT_TRUE(s.closeButton);
  EXPECT_EQ(s.catFont, "Arial");
  EXPECT_FALSE(s.directPaste);
  EXPECT_FALSE(s.captureOff);
  EXPECT_FALSE(s.ignoreHDROPS);
  EXPECT_EQ(s.smtpPass.clear, "");
  // These two flags are on even though no row exists for them, so a missing row doesn't mean off
  // for every flag.
  EXPECT_TRUE(s.wordWrap);
  EXPECT_TRUE(s.liveSpelling);
}

// The second load runs without the browser, which must not change the stored rows either.
TEST_F(SettingsTest, SecondLoadAddsNoRows) {
  Load();
  Load(false);
  EXPECT_EQ(AllRows(), kFirstStartRows);
}

// Numbers may have spaces around them or a sign: " 5 " loads as 5 and "+200" as 200. The font size
// -1 is kept as it is, because range checks are not part of loading.
TEST_F(SettingsTest, StoredValuesWinOverDefaults) {
  const std::pair<const char*, const char*> stored[] = {
      {"NumClips", "75"},      {"NumBaks", " 5 "},      {"DblClick", "2"},
      {"CommentSize", "12"},   {"DefSize", "-1"},       {"SizeClipListFont", "9"},
      {"SizeCatFont", "11"},   {"TextSize", "100"},     {"ImageSize", "+200"},
      {"StartMin", "1"},       {"WinStart", "1"},       {"CloseButton", "0"},
      {"CommentFont", "Courier New"}, {"DefFont", "Tahoma"}, {"ClipListFont", "Verdana"},
      {"CatFont", "MS Sans Serif"},   {"URLColor", "255"},   {"URLLaunch", "1"},
      {"email", "me@example.com"},    {"smtpserver", "mail.example.com"},
      {"smtpuser", "me"},             {"delicious", "bookmarks"},
      {"AutoExpand", "True"},         {"ExpandOnStart", "False"}, {"WordWrap", "0"},
      {"AltIE", "Opera"},             {"Backup", "1"},       {"DisableURLs", "1"},
      {"PastePicker", "1"},           {"PPickerHK", "Ctrl+Shift+V"}, {"ShowTrash", "1"},
      {"PlayWav", "1"},               {"WavFile", "C:\\ding.wav"},   {"ImageScale", "2"},
      {"IgnoreText", "1"},            {"IgnoreImage", "1"},  {"livespelling", "0"},
  };
  for (const auto& [name, value] : stored) store::WriteSetting(db, name, value);
  // Taken before the load, so the rows that the load adds can be told apart from the stored ones.
  const SettingRows before = AllRows();

  const store::Settings s = Load();
  EXPECT_EQ(s.numClips, 75);
  EXPECT_EQ(s.numBaks, 5);
  EXPECT_EQ(s.dblClick, 2);
  EXPECT_EQ(s.commentSize, 12);
  EXPECT_EQ(s.defSize, -1);
  EXPECT_EQ(s.sizeClipListFont, 9);
  EXPECT_EQ(s.sizeCatFont, 11);
  EXPECT_EQ(s.textSize, 100);
  EXPECT_EQ(s.imageSize, 200);
  EXPECT_TRUE(s.startMin);
  EXPECT_TRUE(s.winStart);
  EXPECT_FALSE(s.closeButton);
  EXPECT_EQ(s.commentFont, "Courier New");
  EXPECT_EQ(s.defFont, "Tahoma");
  EXPECT_EQ(s.clipListFont, "Verdana");
  EXPECT_EQ(s.catFont, "MS Sans Serif");
  EXPECT_EQ(s.urlColor, 255);
  EXPECT_EQ(s.urlLaunch, 1);
  EXPECT_EQ(s.email, "me@example.com");
  EXPECT_EQ(s.smtpServer, "mail.example.com");
  EXPECT_EQ(s.smtpUser, "me");
  EXPECT_EQ(s.delicious, "bookmarks");
  // AutoExpand and ExpandOnStart are stored as the words True and False, while the other flags in
  // this table use digits.
  EXPECT_TRUE(s.autoExpand);
  EXPECT_FALSE(s.expandOnStart);
  EXPECT_FALSE(s.wordWrap);
  EXPECT_EQ(s.altIE, "Opera");
  EXPECT_TRUE(s.backup);
  EXPECT_TRUE(s.disableURLs);
  EXPECT_TRUE(s.pastePicker);
  EXPECT_EQ(s.ppickerHK, "Ctrl+Shift+V");
  EXPECT_TRUE(s.showTrash);
  EXPECT_TRUE(s.playWav);
  EXPECT_EQ(s.wavFile, "C:\\ding.wav");
  EXPECT_EQ(s.imageScale, "2");
  EXPECT_TRUE(s.ignoreText);
  EXPECT_TRUE(s.ignoreImage);
  EXPECT_FALSE(s.liveSpelling);

  // Only the rows that were missing were added; stored ones kept their text.
  SettingRows expected = before;
  // These are the first-start rows that the table above leaves out, so the load has to add them
  // with their defaults. TextSize and ImageSize keep their own rows.
  for (const char* added : {"SaveWhen", "CacheSize", "DirectPaste", "CaptureOff"}) {
    expected.emplace(added, kFirstStartRows.find(added)->second);
  }
  EXPECT_EQ(AllRows(), expected);
}

// On means exactly "1". Spaces are not trimmed here, so " 1" is off, and so are "2" and "True".
TEST_F(SettingsTest, MenuTogglesAreNormalisedAndStored) {
  struct Case {
    const char* stored;
    const char* held;
  };
  const Case cases[] = {{"1", "1"}, {"0", "0"}, {"", "0"}, {"2", "0"}, {"True", "0"},
                        {" 1", "0"}, {"-1", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stored '") + c.stored + "'");
    store::WriteSetting(db, "DirectPaste", c.stored);
    store::WriteSetting(db, "CaptureOff", c.stored);
    store::WriteSetting(db, "IgnoreHDROPS", c.stored);
    const store::Settings s = Load();
    const bool on = std::string(c.held) == "1";
    EXPECT_EQ(s.directPaste, on);
    EXPECT_EQ(s.captureOff, on);
    EXPECT_EQ(s.ignoreHDROPS, on);
    // For these two the load also rewrites the row: a stored "True" is read as off and replaced
    // with "0".
    EXPECT_EQ(store::ReadSetting(db, "DirectPaste"), c.held);
    EXPECT_EQ(store::ReadSetting(db, "CaptureOff"), c.held);
    // This one is only held; its row keeps what was there.
    EXPECT_EQ(store::ReadSetting(db, "IgnoreHDROPS"), c.stored);
  }
}

// The whole text has to be a number: "8pt" is not read as 8, and 99999999999 is too large for an
// int. In these cases the setting takes its default, but the row is not repaired.
TEST_F(SettingsTest, NumberThatIsNotANumberTakesItsDefault) {
  struct Case {
    const char* name;
    const char* value;
    // A pointer to the member lets one loop check a different setting in each row.
    int store::Settings::*field;
    int held;
  };
  const Case cases[] = {
      {"NumClips", "ten", &store::Settings::numClips, 10},
      {"SizeCatFont", "8pt", &store::Settings::sizeCatFont, 8},
      {"TextSize", "20 KB", &store::Settings::textSize, 20480},
      {"URLLaunch", "yes", &store::Settings::urlLaunch, 0},
      {"URLColor", "clBlue", &store::Settings::urlColor, 16711680},
      {"NumBaks", "99999999999", &store::Settings::numBaks, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own database. In a shared one an earlier load would already have stored
    // CaptureOff, and finding that row would no longer show that this load reached its end.
    storetest::TempDir fresh;
    store::Database other;
    other.Open(fresh.File("stashling.db3"));
    store::CreateTables(other);
    store::WriteSetting(other, c.name, c.value);
    const store::Settings s = store::LoadSettingValues(other, protector, true);
    EXPECT_EQ(s.*c.field, c.held);
    // The load went on to its end, and left the odd row as it was.
    EXPECT_EQ(store::ReadSetting(other, "CaptureOff"), "0");
    EXPECT_EQ(store::ReadSetting(other, c.name), c.value);
  }
}

// An empty row is treated differently from a malformed one: where the setting has a stored
// default, that default is written over the empty text.
TEST_F(SettingsTest, ClearedNumberReloadsAndStoresItsDefault) {
  // Creates the default rows first, so the writes below empty rows that already exist.
  Load();
  const char* const sizes[] = {"CommentSize", "DefSize", "SizeClipListFont", "SizeCatFont",
                               "NumClips", "NumBaks", "DblClick", "URLColor"};
  for (const char* name : sizes) store::WriteSetting(db, name, "");
  store::WriteSetting(db, "TextSize", "");
  store::WriteSetting(db, "CatFont", "");

  const store::Settings s = Load();
  EXPECT_EQ(s.commentSize, 10);
  EXPECT_EQ(s.sizeCatFont, 8);
  EXPECT_EQ(s.textSize, 20480);
  EXPECT_EQ(s.catFont, "Arial");
  // Stored defaults are back; the size that is only used stays empty.
  SettingRows expected = kFirstStartRows;
  // TextSize has no stored default, so its empty row stays, although the setting itself is held as
  // 20480.
  expected.emplace("TextSize", "");
  EXPECT_EQ(AllRows(), expected);
}

// Without the browser the setting is held as 0 but a stored "1" keeps its row, so the choice is
// back when the browser is. An empty row is filled with the default "0" in either case.
TEST_F(SettingsTest, UrlLaunchIsOffWithoutTheInternalBrowser) {
  struct Case {
    const char* stored;
    bool browser;
    int held;
    const char* row;
  };
  const Case cases[] = {
      {"1", true, 1, "1"},
      {"1", false, 0, "1"},
      {"", false, 0, "0"},
      {"", true, 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + (c.browser ? " with browser" : " without browser"));
    store::WriteSetting(db, "URLLaunch", c.stored);
    EXPECT_EQ(Load(c.browser).urlLaunch, c.held);
    EXPECT_EQ(store::ReadSetting(db, "URLLaunch"), c.row);
  }
}

TEST_F(SettingsTest, SmtpPasswordIsMadeClearByTheProtector) {
  struct Case {
    const char* stored;
    const char* clear;
  };
  // A value without the protected form is taken as clear text. One that can't be opened gives an
  // empty password and not its stored form.
  const Case cases[] = {{"enc:s3cret", "s3cret"}, {"plain-old", "plain-old"}, {"enc:bad", ""}};
  for (const Case& c : cases) {
    // The protector lives as long as the test, so the calls of the previous case have to be
    // cleared.
    protector.asked.clear();
    store::WriteSetting(db, "smtppass", c.stored);
    EXPECT_EQ(Load().smtpPass.clear, c.clear);
    // Exactly one call is allowed for each load, and it must receive the text as stored.
    EXPECT_EQ(protector.asked, std::vector<std::string>{c.stored});
    EXPECT_EQ(store::ReadSetting(db, "smtppass"), c.stored);  // the store keeps its form
  }
}


// ---- The table and the writer ---------------------------------------------

const store::SettingInfo& InfoOf(const std::string& name) {
  for (const store::SettingInfo& info : store::SettingTable()) {
    if (info.name == name) return info;
  }
  // A misspelt name ends the test with an error instead of handing back some other setting.
  throw std::invalid_argument("no setting " + name);
}

bool FlagOf(const store::Settings& s, const std::string& name) {
  // std::get throws if the named setting is not a bool, so this can only be used for flags.
  return s.*std::get<bool store::Settings::*>(InfoOf(name).field);
}

// The visit picks the member's type and the same member is read from both objects, so the
// comparison works for flags, numbers, texts and the password alike.
bool SameValue(const store::SettingInfo& info, const store::Settings& a, const store::Settings& b) {
  return std::visit([&](auto field) { return a.*field == b.*field; }, info.field);
}

// A value of the same type that differs from the one given.
struct Change {
  // There is one overload for each type a setting can have; a further type in the table's variant
  // won't compile until it gets its own. The operators can be const although they change the
  // settings, because the object holds only a reference to them.
  void operator()(bool store::Settings::*f) const { s.*f = !(s.*f); }
  void operator()(int store::Settings::*f) const { s.*f += 7; }
  // Quotes and a line break would be damaged by a writer that built its SQL from the text.
  void operator()(std::string store::Settings::*f) const { s.*f += "it's \"new\"\r\n"; }
  // Changes the clear text and leaves the state as it was loaded, the way the password looks when
  // a new one is typed over it.
  void operator()(store::Secret store::Settings::*f) const { (s.*f).clear += "pa$$ word"; }
  store::Settings& s;
};

// Goes through the setting table instead of a list of names, so a setting added to the table is
// covered without a change to the loops.
TEST_F(SettingsTest, EverySettingRoundTripsThroughTheWriterInItsStoredForm) {
  const store::Settings loaded = Load();
  store::Settings edited = loaded;
  for (const store::SettingInfo& info : store::SettingTable()) {
    SCOPED_TRACE(info.name);
    // Loading an empty database and constructing a Settings must give the same values, or the two
    // sets of defaults have drifted apart.
    EXPECT_TRUE(SameValue(info, loaded, store::Settings())) << "a new Settings holds the defaults";
    std::visit(Change{edited}, info.field);
  }
  store::SaveSettings(db, protector, loaded, edited);

  // Loads with the browser available; without it the changed URLLaunch would be held as 0 and the
  // comparison would fail.
  const store::Settings reloaded = Load();
  for (const store::SettingInfo& info : store::SettingTable()) {
    EXPECT_TRUE(SameValue(info, reloaded, edited)) << info.name;
  }
  const SettingRows rows = AllRows();
  // Samples of the stored form after the change: NumClips is 10 + 7, StartMin was off and
  // CloseButton on, and the password is stored in its protected form. The email was empty before,
  // so its row holds just the added text.
  const std::pair<const char*, const char*> stored[] = {
      {"NumClips", "17"},     {"StartMin", "1"},         {"CloseButton", "0"},
      {"AutoExpand", "True"}, {"ExpandOnStart", "True"}, {"livespelling", "0"},
      {"WordWrap", "0"},      {"DirectPaste", "1"},      {"smtppass", "enc:pa$$ word"},
      {"email", "it's \"new\"\r\n"},
  };
  for (const auto& [name, text] : stored) {
    // One row for each name: the writer has to replace the row that the first load stored, not add
    // another beside it.
    EXPECT_EQ(rows.count(name), 1u) << name;
    EXPECT_EQ(rows.find(name)->second, text) << name;
  }
}

// Flags don't share one rule. AutoExpand and ExpandOnStart are on for exactly "True". The spelling
// flag is off for "0" but on for "1", "-1" and empty text. WordWrap is on for "1" and empty text
// and off for "x". The others shown need exactly "1", without spaces.
TEST_F(SettingsTest, FlagsReadTheirOwnOnText) {
  struct Case {
    const char* name;
    const char* stored;
    bool on;
  };
  const Case cases[] = {
      {"AutoExpand", "True", true},     {"AutoExpand", "False", false},
      {"AutoExpand", "true", false},    {"AutoExpand", "1", false},
      {"ExpandOnStart", "True", true},  {"ExpandOnStart", "", false},
      {"livespelling", "-1", true},     {"livespelling", "0", false},
      {"livespelling", "1", true},      {"livespelling", "", true},
      {"WordWrap", "", true},           {"WordWrap", "1", true},
      {"WordWrap", "0", false},         {"WordWrap", "x", false},
      {"IgnoreText", "1", true},        {"IgnoreText", "0", false},
      {"IgnoreText", "", false},        {"IgnoreText", "True", false},
      {"IgnoreImage", "Y", false},      {"PastePicker", "1", true},
      {"PastePicker", " 1", false},     {"StartMin", "-1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " '" + c.stored + "'");
    store::WriteSetting(db, c.name, c.stored);
    EXPECT_EQ(FlagOf(Load(), c.name), c.on);
  }
}

TEST_F(SettingsTest, WriterWritesOnlyTheValuesThatChanged) {
  // Texts the program would not write itself: rewritten, they would change.
  const std::pair<const char*, const char*> odd[] = {
      {"NumBaks", " 5 "}, {"StartMin", "yes"}, {"AutoExpand", "true"}, {"livespelling", "1"},
  };
  for (const auto& [name, value] : odd) store::WriteSetting(db, name, value);
  const store::Settings loaded = Load();
  // Read after the load, because loading itself adds the missing default rows.
  SettingRows expected = AllRows();

  // With nothing edited no row may change, so " 5 " must not become "5", nor "yes" become "0".
  store::SaveSettings(db, protector, loaded, loaded);
  EXPECT_EQ(AllRows(), expected);

  store::Settings edited = loaded;
  edited.numClips = 25;
  edited.ppickerHK = "Ctrl+Shift+V";
  store::SaveSettings(db, protector, loaded, edited);
  // NumClips had a row from the load and is changed in place. PPickerHK had none, so its first
  // edit adds one.
  expected.find("NumClips")->second = "25";
  expected.emplace("PPickerHK", "Ctrl+Shift+V");
  EXPECT_EQ(AllRows(), expected);
}

TEST_F(SettingsTest, WriterIsOneChangeThatAnErrorUndoes) {
  const store::Settings loaded = Load();
  // Loading has already stored rows by now, so this is the state an undone save must return to.
  const SettingRows before = AllRows();
  store::Settings edited = loaded;
  edited.numClips = 30;         // written before the refused one
  edited.catFont = "Tahoma";    // refused
  edited.imageScale = "1";      // after it
  // Fires on updates of one row. The load has already stored CatFont, so writing the new font is
  // an update and is refused.
  db.ExecSQL("CREATE TRIGGER refuse BEFORE UPDATE ON SETTINGS WHEN NEW.NAME = 'CatFont' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Caught by hand so that the message can be compared as well; getting past the call without an
  // error is itself a failure.
  try {
    store::SaveSettings(db, protector, loaded, edited);
    ADD_FAILURE() << "no error";
  } catch (const store::StoreError& e) {
    // The text given to RAISE must reach the caller unchanged.
    EXPECT_STREQ(e.what(), "refused");
  }
  EXPECT_EQ(AllRows(), before);
  // SQLite reports autocommit as on only outside a transaction, so this shows that the rollback
  // has really ended it.
  EXPECT_TRUE(sqlite3_get_autocommit(db.Handle())) << "no change is left open";
}

// The caller passes just the flag's member and the value; the row's name and its text for on and
// off follow from that. AutoExpand gives "True" where DirectPaste gives "1".
TEST_F(SettingsTest, MenuTogglesWriteTheFlagsStoredText) {
  Load();
  struct Case {
    bool store::Settings::*flag;
    bool on;
    const char* name;
    const char* stored;
  };
  const Case cases[] = {
      {&store::Settings::directPaste, true, "DirectPaste", "1"},
      {&store::Settings::directPaste, false, "DirectPaste", "0"},
      {&store::Settings::captureOff, true, "CaptureOff", "1"},
      {&store::Settings::wordWrap, false, "WordWrap", "0"},
      {&store::Settings::autoExpand, true, "AutoExpand", "True"},
      {&store::Settings::autoExpand, false, "AutoExpand", "False"},
      {&store::Settings::liveSpelling, false, "livespelling", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::WriteFlag(db, c.flag, c.on);
    EXPECT_EQ(store::ReadSetting(db, c.name), c.stored);
    // Loads again to show that the written text is one the reader takes for the same state.
    EXPECT_EQ(Load().*c.flag, c.on);
  }
}


// ---- What the program works with --------------------------------------------

TEST_F(SettingsTest, PasswordStateDecidesWhetherTheWriterProtectsItAgain) {
  struct Case {
    const char* stored;
    store::SecretState state;
    const char* afterSave;  // the row after a save with nothing edited
  };
  // An empty password counts as protected, since there is nothing left to protect. The clear one
  // comes from a row without the protected form, and the unreadable one must outlive a save,
  // because its real text isn't known.
  const Case cases[] = {
      {"", store::SecretState::Protected, ""},
      {"enc:s3cret", store::SecretState::Protected, "enc:s3cret"},
      {"old clear", store::SecretState::Clear, "enc:old clear"},
      {"enc:bad", store::SecretState::Unreadable, "enc:bad"},  // kept until a new one is typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    store::WriteSetting(db, "smtppass", c.stored);
    const store::Settings loaded = Load();
    EXPECT_EQ(loaded.smtpPass.state, c.state);
    // Both arguments are the same, so no setting differs. The clear password is still rewritten,
    // as "enc:old clear": its state alone is enough to make the writer protect it.
    store::SaveSettings(db, protector, loaded, loaded);
    EXPECT_EQ(store::ReadSetting(db, "smtppass"), c.afterSave);
  }
}

TEST(ClampSettings, OutOfRangeValuesComeIntoRangeOrTakeTheirDefault) {
  // Each case is a pair of plain functions, one that spoils a value and one that tests the result;
  // the lambdas convert to pointers because they capture nothing.
  struct Case {
    const char* what;
    void (*set)(store::Settings&);
    bool (*holds)(const store::Settings&);
  };
  // Two policies are covered. The clip count, backup count and font sizes move to the nearest
  // bound, so 999 clips becomes the maximum. The size limits, the choices and the colour have no
  // sensible nearest value and take their default: a double-click action of 3 becomes 1, and
  // 0x1000000, one more than 24 bits can hold, becomes 16711680.
  const Case cases[] = {
      {"NumClips 0", [](store::Settings& s) { s.numClips = 0; },
       [](const store::Settings& s) { return s.numClips == store::kMinNumClips; }},
      {"NumClips 999", [](store::Settings& s) { s.numClips = 999; },
       [](const store::Settings& s) { return s.numClips == store::kMaxNumClips; }},
      {"NumClips 75 kept", [](store::Settings& s) { s.numClips = 75; },
       [](const store::Settings& s) { return s.numClips == 75; }},
      {"NumBaks 0", [](store::Settings& s) { s.numBaks = 0; },
       [](const store::Settings& s) { return s.numBaks == 1; }},
      {"font size 0", [](store::Settings& s) { s.defSize = 0; },
       [](const store::Settings& s) { return s.defSize == store::kMinFontSize; }},
      {"font size of 10 digits", [](store::Settings& s) { s.sizeCatFont = 2147483647; },
       [](const store::Settings& s) { return s.sizeCatFont == store::kMaxFontSize; }},
      {"text size 0", [](store::Settings& s) { s.textSize = 0; },
       [](const store::Settings& s) { return s.textSize == 20480; }},
      {"image size negative", [](store::Settings& s) { s.imageSize = -5; },
       [](const store::Settings& s) { return s.imageSize == 512000; }},
      {"DblClick 3", [](store::Settings& s) { s.dblClick = 3; },
       [](const store::Settings& s) { return s.dblClick == 1; }},
      {"URLLaunch 7", [](store::Settings& s) { s.urlLaunch = 7; },
       [](const store::Settings& s) { return s.urlLaunch == 0; }},
      {"colour above 24 bits", [](store::Settings& s) { s.urlColor = 0x1000000; },
       [](const store::Settings& s) { return s.urlColor == 16711680; }},
      {"colour negative", [](store::Settings& s) { s.urlColor = -1; },
       [](const store::Settings& s) { return s.urlColor == 16711680; }},
      {"ImageScale 9", [](store::Settings& s) { s.imageScale = "9"; },
       [](const store::Settings& s) { return s.imageScale.empty(); }},
      {"ImageScale 2 kept", [](store::Settings& s) { s.imageScale = "2"; },
       [](const store::Settings& s) { return s.imageScale == "2"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case, so only the value under test is out of range.
    store::Settings s;
    c.set(s);
    // The second argument is the check for installed fonts; here it is null, so font names play no
    // part in these cases.
    store::ClampSettings(s, nullptr);
    EXPECT_TRUE(c.holds(s));
  }
}

// The check accepts Tahoma alone. A missing font and an empty name both become Arial, although the
// check would refuse Arial too: the default is used without being tested itself.
TEST(ClampSettings, FontsThatAreNotInstalledTakeTheDefault) {
  store::Settings s;
  s.commentFont = "Tahoma";
  s.defFont = "No Such Font";
  s.clipListFont = "";
  s.catFont = "Tahoma";
  store::ClampSettings(s, [](const std::string& face) { return face == "Tahoma"; });
  EXPECT_EQ(s.commentFont, "Tahoma");
  EXPECT_EQ(s.defFont, "Arial");
  EXPECT_EQ(s.clipListFont, "Arial");
  EXPECT_EQ(s.catFont, "Tahoma");
}

}  // namespace
