/*
 * Checks how the window layout is kept as text settings in the clip store and how a first layout
 * is fitted to the screen. The store tests write settings directly or through SaveLayout, then
 * look at what ReadLayout returns or what the rows hold. Top and HSplit are optional both ways:
 * missing when read, they stay unset whatever the defaults say, and unset when saved, they leave
 * the stored rows alone. The fitting test works on numbers and needs no store.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/layout.h"
#include "app_fakes.h"
#include "store/database.h"
#include "text/convert.h"

namespace {

// The tests that go through every setting loop over this list. A new layout setting has to be
// added here, or those tests pass without covering it.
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
  // Given to show that ReadLayout drops it, like the default for hsplit below: both come back
  // unset.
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
  // Each value differs from Layout's own defaults, and left also from the 999 given below, so a
  // setting that was not saved or not read would show.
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
  // Top and HSplit are set because SaveLayout skips them while unset, which would leave their rows
  // empty.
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
  // The trigger fires on updates alone, so the first save has to create the rows. RAISE(ABORT)
  // undoes just the refused statement; Top still at 10 and Width at 640 therefore show that the
  // writes share one transaction, which is rolled back.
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
    // Clears the bad value left by the previous round, so the setting named here is the single
    // cause of the error.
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

namespace {

TEST_F(LayoutTest, AnyLayoutSettingCountsAsAStoredLayout) {
  EXPECT_FALSE(app::HasStoredLayout(store.db));
  store::WriteSetting(store.db, "NumClips", "10");  // not a layout setting
  store::WriteSetting(store.db, "Width", "");       // empty reads as missing
  EXPECT_FALSE(app::HasStoredLayout(store.db));
  for (const char* name : kLayoutSettings) {
    SCOPED_TRACE(name);
    for (const char* other : kLayoutSettings) store::WriteSetting(store.db, other, "");
    store::WriteSetting(store.db, name, "7");
    EXPECT_TRUE(app::HasStoredLayout(store.db));
  }
}

TEST(FirstLayout, TheWindowHoldsTheTreeAndEveryColumnWithinTheWorkArea) {
  app::Layout designed;  // 640 x 480, tree 105
  designed.left = 30;
  const std::array<int, 7> columns{200, 68, 133, 114, 68, 200, 91};  // 874 together
  // frame 16 + tree 105 + splitter 4 + list chrome 20 + columns 874 = 1019
  struct Case {
    const char* what;
    // As the cases fill it: frame, list chrome and splitter widths, the window's top, then the
    // left, top, right and bottom edges of the work area. These are edges, not sizes: 100 to 600
    // leaves a width of 500.
    app::ScreenFit screen;
    int width, height, left, top;
  };
  // The position follows from the fitted size. In the second case 1024 - 1019 moves left from 30
  // to 5, and in the last 994 - 480 moves top from 700 to 514.
  const Case cases[] = {
      {"a large screen: as wide as needed, where the system put it",
       {16, 20, 4, 40, 0, 0, 1920, 1050}, 1019, 480, 30, 40},
      {"it would stand out on the right: moved left into the work area",
       {16, 20, 4, 40, 0, 0, 1024, 738}, 1019, 480, 5, 40},
      {"a screen narrower than needed: as wide as the work area, at its left",
       {16, 20, 4, 40, 0, 0, 800, 570}, 800, 480, 0, 40},
      {"a work area smaller than designed: never larger than it",
       {16, 20, 4, 40, 100, 30, 600, 430}, 500, 400, 100, 30},
      {"a task bar at the top: below it",
       {16, 20, 4, 0, 0, 28, 1280, 1024}, 1019, 480, 30, 28},
      {"low on the screen: moved up so the bottom shows",
       {16, 20, 4, 700, 0, 0, 1280, 994}, 1019, 480, 30, 514},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const app::Layout layout = app::FitFirstLayout(designed, columns, c.screen);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.left, c.left);
    EXPECT_EQ(layout.top, c.top);
    // The columns keep their widths even in the 800 pixel case, where 874 pixels of columns cannot
    // fit.
    EXPECT_EQ(layout.columns, columns);
    EXPECT_EQ(layout.vsplit, designed.vsplit);
  }
  // Columns narrower than the designed window: the designed width stays.
  const std::array<int, 7> narrow{100, 50, 75, 50, 50, 100, 50};
  // These columns add up to 475, and with the other 145 pixels to 620, which is below the designed
  // 640.
  EXPECT_EQ(app::FitFirstLayout(designed, narrow, {16, 20, 4, 40, 0, 0, 1920, 1050}).width, 640);
}

}  // namespace
