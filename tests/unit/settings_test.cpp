#include <gtest/gtest.h>

#include <map>
#include <string>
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
  std::string Unprotect(const std::string& stored) override {
    asked.push_back(stored);
    return stored.rfind("enc:", 0) == 0 ? stored.substr(4) : stored;
  }
  std::vector<std::string> asked;
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
  }

  store::Settings Load(bool browserAvailable = true) {
    return store::LoadSettingValues(db, protector, browserAvailable);
  }

  SettingRows AllRows() {
    SettingRows rows;
    for (const auto& row : Rows(db, "SELECT NAME, VALUE FROM SETTINGS")) rows.emplace(row[0], row[1]);
    return rows;
  }

  storetest::TempDir dir;
  store::Database db;
  FakeProtector protector;
};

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
  EXPECT_EQ(s.textSize, 20480);
  EXPECT_EQ(s.imageSize, 512000);
  EXPECT_EQ(s.urlColor, 16711680);
  EXPECT_EQ(s.urlLaunch, 0);
  EXPECT_EQ(s.startMin, "0");
  EXPECT_EQ(s.closeButton, "1");
  EXPECT_EQ(s.catFont, "Arial");
  EXPECT_EQ(s.directPaste, "0");
  EXPECT_EQ(s.captureOff, "0");
  EXPECT_EQ(s.ignoreHDROPS, "0");
  EXPECT_EQ(s.smtpPass, "");
  EXPECT_TRUE(s.WordWrapOn());
  EXPECT_TRUE(s.LiveSpellingOn());
}

TEST_F(SettingsTest, SecondLoadAddsNoRows) {
  Load();
  Load(false);
  EXPECT_EQ(AllRows(), kFirstStartRows);
}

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
  EXPECT_EQ(s.startMin, "1");
  EXPECT_EQ(s.winStart, "1");
  EXPECT_EQ(s.closeButton, "0");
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
  EXPECT_EQ(s.autoExpand, "True");
  EXPECT_EQ(s.expandOnStart, "False");
  EXPECT_FALSE(s.WordWrapOn());
  EXPECT_EQ(s.altIE, "Opera");
  EXPECT_EQ(s.backup, "1");
  EXPECT_EQ(s.disableURLs, "1");
  EXPECT_EQ(s.pastePicker, "1");
  EXPECT_EQ(s.ppickerHK, "Ctrl+Shift+V");
  EXPECT_EQ(s.showTrash, "1");
  EXPECT_EQ(s.playWav, "1");
  EXPECT_EQ(s.wavFile, "C:\\ding.wav");
  EXPECT_EQ(s.imageScale, "2");
  EXPECT_EQ(s.ignoreText, "1");
  EXPECT_EQ(s.ignoreImage, "1");
  EXPECT_FALSE(s.LiveSpellingOn());

  // Only the rows that were missing were added; stored ones kept their text.
  SettingRows expected = before;
  for (const char* added : {"SaveWhen", "CacheSize", "DirectPaste", "CaptureOff"}) {
    expected.emplace(added, kFirstStartRows.find(added)->second);
  }
  EXPECT_EQ(AllRows(), expected);
}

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
    EXPECT_EQ(s.directPaste, c.held);
    EXPECT_EQ(s.captureOff, c.held);
    EXPECT_EQ(s.ignoreHDROPS, c.held);
    EXPECT_EQ(store::ReadSetting(db, "DirectPaste"), c.held);
    EXPECT_EQ(store::ReadSetting(db, "CaptureOff"), c.held);
    // This one is only held; its row keeps what was there.
    EXPECT_EQ(store::ReadSetting(db, "IgnoreHDROPS"), c.stored);
  }
}

TEST_F(SettingsTest, NumberThatIsNotANumberStopsTheLoad) {
  struct Case {
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"NumClips", "ten"}, {"SizeCatFont", "8pt"}, {"TextSize", "20 KB"},
      {"URLLaunch", "yes"}, {"URLColor", "clBlue"}, {"NumBaks", "99999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storetest::TempDir fresh;
    store::Database other;
    other.Open(fresh.File("stashling.db3"));
    store::CreateTables(other);
    store::WriteSetting(other, c.name, c.value);
    try {
      store::LoadSettingValues(other, protector, true);
      ADD_FAILURE() << "no error";
    } catch (const text::ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + c.value + "' is not a valid integer value");
    }
    // The load stopped before the menu toggles were stored.
    EXPECT_EQ(store::ReadSetting(other, "CaptureOff"), "");
    EXPECT_EQ(store::ReadSetting(other, c.name), c.value);
  }
}

TEST_F(SettingsTest, ClearedNumberReloadsAndStoresItsDefault) {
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
  expected.emplace("TextSize", "");
  EXPECT_EQ(AllRows(), expected);
}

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
  const Case cases[] = {{"enc:s3cret", "s3cret"}, {"plain-old", "plain-old"}};
  for (const Case& c : cases) {
    protector.asked.clear();
    store::WriteSetting(db, "smtppass", c.stored);
    EXPECT_EQ(Load().smtpPass, c.clear);
    EXPECT_EQ(protector.asked, std::vector<std::string>{c.stored});
    EXPECT_EQ(store::ReadSetting(db, "smtppass"), c.stored);  // the store keeps its form
  }
}

}  // namespace
