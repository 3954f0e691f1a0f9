/*
 * Checks how the window layout is stored as settings rows and read back. Some tests write raw rows
 * and look at what ReadLayout makes of them; others go through SaveLayout and look at the rows or
 * at a second read. The Layout passed to ReadLayout supplies the fallback for sizes, left edge and
 * columns, but not for top and hsplit, which stay unset when nothing is stored. GoogleTest builds
 * a new fixture, and with it a new store object, for each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/layout.h"
#include "app_fakes.h"
#include "store/database.h"
#include "text/convert.h"

namespace {

const char* const kLayoutSettings[] = {"Height", "Width", "Top",  "Left", "HSplit",
                                       "VSplit", "Col0",  "Col1", "Col2", "Col3",
                                       "Col4",   "Col5",  "Col6"};

class LayoutTest : public testing::Test {
 protected:
  app_test::TempStore store;
};

TEST_F(LayoutTest, MissingOrEmptySettingsTakeDefaults) {
  // A missing row and an empty value read alike.
  store::WriteSetting(store.db, "Height", "");
  store::WriteSetting(store.db, "Col3", "");

  app::Layout defaults;
  defaults.left = 123;
  const app::Layout layout = app::ReadLayout(store.db, defaults);

  EXPECT_EQ(layout.height, 480);
  EXPECT_EQ(layout.width, 640);
  EXPECT_EQ(layout.top, std::nullopt);
  EXPECT_EQ(layout.left, 123);
  EXPECT_EQ(layout.hsplit, std::nullopt);
  EXPECT_EQ(layout.vsplit, 105);
  EXPECT_EQ(layout.columns, (std::array<int, 7>{200, 50, 75, 100, 50, 200, 50}));
}

TEST_F(LayoutTest, StoredValuesWinOverTheDefaultsGiven) {
  // The window passes its designed sizes in pixels at its DPI; what is
  // stored is pixels already and comes back unchanged.
  store::WriteSetting(store.db, "Width", "700");
  store::WriteSetting(store.db, "Col2", "90");
  app::Layout defaults;
  defaults.height = 720;
  defaults.width = 960;
  // Top and hsplit are given here to show that they are ignored: with no row stored they come back
  // unset, not as 5 and 279.
  defaults.top = 5;
  defaults.hsplit = 279;
  defaults.vsplit = 158;
  defaults.columns = {300, 75, 113, 150, 75, 300, 75};

  const app::Layout layout = app::ReadLayout(store.db, defaults);

  EXPECT_EQ(layout.width, 700);
  EXPECT_EQ(layout.height, 720);
  EXPECT_EQ(layout.vsplit, 158);
  EXPECT_EQ(layout.columns, (std::array<int, 7>{300, 75, 90, 150, 75, 300, 75}));
  // Missing, these two leave the window as it is.
  EXPECT_EQ(layout.top, std::nullopt);
  EXPECT_EQ(layout.hsplit, std::nullopt);
}

TEST_F(LayoutTest, SaveThenReadGivesSameLayout) {
  app::Layout saved;
  saved.height = 700;
  saved.width = 1024;
  saved.top = -8;  // a window on a monitor left of or above the main one
  saved.left = -1200;
  saved.hsplit = 333;
  saved.vsplit = 150;
  saved.columns = {210, 51, 76, 101, 52, 205, 53};

  app::SaveLayout(store.db, saved);
  app::Layout defaults;
  // Differs from the saved -1200, so a read that fell back to the defaults instead of using the
  // row would show.
  defaults.left = 999;
  const app::Layout read = app::ReadLayout(store.db, defaults);

  EXPECT_EQ(read.height, 700);
  EXPECT_EQ(read.width, 1024);
  EXPECT_EQ(read.top, -8);
  EXPECT_EQ(read.left, -1200);
  EXPECT_EQ(read.hsplit, 333);
  EXPECT_EQ(read.vsplit, 150);
  EXPECT_EQ(read.columns, saved.columns);
  // Stored as plain decimal text.
  EXPECT_EQ(store::ReadSetting(store.db, "Top"), "-8");
  EXPECT_EQ(store::ReadSetting(store.db, "Col6"), "53");
}

TEST_F(LayoutTest, SaveWritesEverySetting) {
  app::Layout layout;
  // Top and hsplit are optional and an unset one writes no row, so without these two lines the
  // loop would find their settings empty.
  layout.top = 10;
  layout.hsplit = 200;
  app::SaveLayout(store.db, layout);
  for (const char* name : kLayoutSettings)
    EXPECT_FALSE(store::ReadSetting(store.db, name).empty()) << name;
}

TEST_F(LayoutTest, UnsetTopAndClipListHeightKeepWhatIsStored) {
  store::WriteSetting(store.db, "Top", "40");
  store::WriteSetting(store.db, "HSplit", "250");
  app::SaveLayout(store.db, app::Layout{});
  EXPECT_EQ(store::ReadSetting(store.db, "Top"), "40");
  EXPECT_EQ(store::ReadSetting(store.db, "HSplit"), "250");
}

TEST_F(LayoutTest, SaveIsOneChangeThatAnErrorUndoes) {
  app::Layout first;
  first.top = 10;
  app::SaveLayout(store.db, first);
  // The first save has to come before this, since the trigger fires when an existing row is
  // updated. In SQLite RAISE(ABORT) undoes just the failing statement, so finding Top still 10 and
  // Width still 640 depends on the save rolling back whatever else it had written.
  store.db.ExecSQL("CREATE TRIGGER refuse BEFORE UPDATE ON SETTINGS WHEN NEW.NAME = 'Col6' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  app::Layout second = first;
  second.top = 20;
  second.width = 800;
  second.columns[6] = 99;
  EXPECT_THROW(app::SaveLayout(store.db, second), store::StoreError);
  EXPECT_EQ(store::ReadSetting(store.db, "Top"), "10");
  EXPECT_EQ(store::ReadSetting(store.db, "Width"), "640");
}

TEST_F(LayoutTest, NonNumberRaisesConversionErrorForEverySetting) {
  for (const char* name : kLayoutSettings) {
    SCOPED_TRACE(name);
    // Puts good numbers back each round, so the one bad value is the setting under test and not
    // one left over from the round before.
    for (const char* other : kLayoutSettings) store::WriteSetting(store.db, other, "1");
    store::WriteSetting(store.db, name, "12px");
    try {
      app::ReadLayout(store.db, app::Layout{});
      ADD_FAILURE() << "no error";
    } catch (const text::ConversionError& error) {
      EXPECT_STREQ(error.what(), "'12px' is not a valid integer value");
    }
  }
}

}  // namespace
