#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "browse/clip_list.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using browse::ClipRow;
using browse::RowIcon;
using storetest::Rows;
using Table = std::vector<std::vector<std::string>>;

// Writes dates as "d.m.yyyy h:mm" and cannot write years before 1601, as the
// Windows date functions cannot.
class FakeLocale : public browse::LocaleDates {
 public:
  // Public, so a test can set separators and markers before it loads. The sort tests pass these
  // same settings to the sort.
  text::DateSettings settings;
  text::DateSettings StoredDateSettings() const override { return settings; }
  std::optional<std::string> ShortDateTime(const text::DateTime& when) const override {
    // An empty result stands for a date the locale cannot write; the list then shows the stored
    // text.
    if (when.year < 1601) return std::nullopt;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d.%d.%04d %d:%02d", when.day, when.month, when.year,
                  when.hour, when.minute);
    return std::string(buffer);
  }
};

// The defaults make an ordinary text clip in category 1, so a test sets just the fields it is
// about.
struct Clip {
  std::int64_t category = 1;
  std::string name = "clip";
  std::int64_t size = 10;
  std::string date = "12/15/2024 14:05:09";
  std::string window = "Notepad";
  std::string type = "Text";
  std::string url;
  std::optional<std::string> hotkeyChars;  // nullopt stores NULL
};

class ClipListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database must be open before its handle can be configured, and the settings come before
    // the tables are created.
    db.Open(dir.File("stashling.db3"));
    // The program's own SQLite is built without double-quoted text literals;
    // the system one here must refuse them too.
    sqlite3_db_config(db.Handle(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    // Statements on data and on tables are switched separately. With the literals allowed, SQLite
    // may take an unknown name in double quotes as text, and a query for a missing column could
    // succeed instead of failing.
    sqlite3_db_config(db.Handle(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    store::CreateTables(db);
  }

  std::int64_t Add(const Clip& clip) {
    store::Statement insert = db.Prepare(
        "INSERT INTO CLIPDATA (CatID,Name,Size,Date,Window,Type,URL,HotkeyChars) "
        "VALUES (?,?,?,?,?,?,?,?)");
    // Parameters count from 1 and follow the column list above.
    insert.BindInt64(1, clip.category);
    insert.BindText(2, clip.name);
    insert.BindInt64(3, clip.size);
    insert.BindText(4, clip.date);
    insert.BindText(5, clip.window);
    insert.BindText(6, clip.type);
    insert.BindText(7, clip.url);
    // A parameter left unbound is NULL in SQLite, which differs from binding an empty text. The
    // hotkey filter test needs both kinds.
    if (clip.hotkeyChars) insert.BindText(8, *clip.hotkeyChars);
    insert.Step();
    // Read straight after the insert, since a later insert would replace it. This row id is the
    // clip's id everywhere in these tests.
    return db.LastInsertRowId();
  }

  std::int64_t AddNamed(std::int64_t category, const std::string& name) {
    Clip clip;
    clip.category = category;
    clip.name = name;
    return Add(clip);
  }

  // Asks for the columns by number in display order: name, size, date, window, type, address,
  // hotkey and id.
  static std::vector<std::string> Cells(const ClipRow& row) {
    std::vector<std::string> cells;
    for (int column = 0; column < browse::kClipColumnCount; ++column)
      cells.push_back(browse::CellText(row, column));
    return cells;
  }

  static std::vector<std::int64_t> Ids(const std::vector<ClipRow>& rows) {
    std::vector<std::int64_t> ids;
    for (const ClipRow& row : rows) ids.push_back(row.id);
    return ids;
  }

  // Declared before the database, so it is destroyed after it: the directory still exists when db
  // goes away.
  storetest::TempDir dir;
  store::Database db;
  FakeLocale locale;
};

// ---- Filling ----------------------------------------------------------

TEST_F(ClipListTest, LoadsTheCategoryNewestFirstWithEveryCell) {
  Clip first;
  first.name = "  padded name \t";
  first.size = 1234;
  first.url = "https://example.com/a";
  first.hotkeyChars = "1A";
  const std::int64_t a = Add(first);
  // A clip in category 2, which must not turn up when category 1 is loaded.
  Clip other;
  other.category = 2;
  Add(other);
  Clip second;
  second.name = "second";
  second.size = 0;
  second.date = "not a date";
  second.window = "Stashling";
  second.type = "Bitmap";
  second.hotkeyChars = "F5";
  const std::int64_t b = Add(second);
  Clip third;
  third.name = "12 hour";
  third.date = "3/4/2023 2:05:09 PM";
  third.type = "RTF";
  const std::int64_t c = Add(third);

  const std::vector<ClipRow> rows = browse::LoadClipRows(db, 1, false, locale);
  // Newest first means highest id first: c, b, a. The stored hotkey "1A" shows as "CTRL-ALT-A" and
  // "F5" as "F5-". Blanks around a name are dropped in the cell, and an unreadable date is shown
  // as it is stored.
  const Table expected = {
      {"12 hour", "10", "4.3.2023 14:05", "Notepad", "RTF", "", "", std::to_string(c)},
      {"second", "0", "not a date", "Stashling", "Bitmap", "", "F5-", std::to_string(b)},
      {"padded name", "1234", "15.12.2024 14:05", "Notepad", "Text", "https://example.com/a",
       "CTRL-ALT-A", std::to_string(a)},
  };
  Table cells;
  for (const ClipRow& row : rows) cells.push_back(Cells(row));
  EXPECT_EQ(cells, expected);
  // The row keeps the name and the Date as stored.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].name, "  padded name \t");
  EXPECT_EQ(rows[0].date, "3/4/2023 2:05:09 PM");
}

TEST_F(ClipListTest, DateShowsAsStoredWhenItCannotBeReadOrWritten) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  // The texts fail at different points: the one with dots and 30 February cannot be read, while
  // the year 1600 is read but FakeLocale declines to write it. In each of these the stored text is
  // shown unchanged.
  const Case cases[] = {
      {"12/15/2024 14:05:09", "15.12.2024 14:05"},
      {"", ""},
      {"15.12.2024 14:05:09", "15.12.2024 14:05:09"},
      {"12/15/1600 14:05:09", "12/15/1600 14:05:09"},  // the locale cannot write it
      {"02/30/2024 14:05:09", "02/30/2024 14:05:09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Clip clip;
    clip.category = 7;
    clip.date = c.stored;
    // Empties the table between cases, so exactly one row comes back and rows[0] is the clip just
    // added.
    db.ExecSQL("DELETE FROM CLIPDATA");
    Add(clip);
    const auto rows = browse::LoadClipRows(db, 7, false, locale);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].displayDate, c.shown);
  }
}

TEST_F(ClipListTest, DatesAreReadWithTheLocaleSettings) {
  // Set before loading, because LoadClipRows reads the stored text with these settings while it
  // builds the row. 2.05.09 p.m. then becomes 14:05.
  locale.settings.timeSeparator = ".";
  locale.settings.pmMarker = "p.m.";
  Clip clip;
  clip.date = "12/15/2024 2.05.09 p.m.";
  Add(clip);
  const auto rows = browse::LoadClipRows(db, 1, false, locale);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].displayDate, "15.12.2024 14:05");
}

TEST_F(ClipListTest, HotkeyItemsOnlyHidesEmptyAndNullValues) {
  // One Clip is changed and added again and again. The order matters: the first Add must come
  // before hotkeyChars gets a value, or no NULL would be stored.
  Clip clip;
  clip.name = "null";
  Add(clip);
  clip.name = "empty";
  clip.hotkeyChars = "";
  Add(clip);
  clip.name = "ctrl-alt-a";
  clip.hotkeyChars = "1A";
  Add(clip);
  clip.name = "blank";
  clip.hotkeyChars = " ";
  Add(clip);
  clip.name = "f12";
  clip.hotkeyChars = "F12";
  Add(clip);
  clip.name = "other category";
  clip.category = 3;
  Add(clip);

  std::vector<std::string> all;
  for (const auto& row : browse::LoadClipRows(db, 1, false, locale)) all.push_back(row.name);
  EXPECT_EQ(all, (std::vector<std::string>{"f12", "blank", "ctrl-alt-a", "empty", "null"}));

  std::vector<std::string> withHotkey;
  for (const auto& row : browse::LoadClipRows(db, 1, true, locale)) withHotkey.push_back(row.name);
  // A blank value is not the empty text, so it stays (showing no hotkey).
  EXPECT_EQ(withHotkey, (std::vector<std::string>{"f12", "blank", "ctrl-alt-a"}));
}

TEST_F(ClipListTest, EmptyCategoryAndClosedStoreGiveNoRowsAndAnUnreadableTableThrows) {
  AddNamed(1, "elsewhere");
  EXPECT_TRUE(browse::LoadClipRows(db, 2, false, locale).empty());
  EXPECT_TRUE(browse::LoadClipRows(db, 0, true, locale).empty());
  // A query still in progress would also keep SQLite from dropping the table below.
  EXPECT_TRUE(storetest::NoOpenStatements(db));

  // A damaged store is reported, never shown as an empty list.
  db.ExecSQL("DROP TABLE CLIPDATA");
  EXPECT_THROW(browse::LoadClipRows(db, 1, false, locale), store::StoreError);

  // A database that was not opened gives an empty list without an error, unlike an open one whose
  // table is missing.
  store::Database closed;
  EXPECT_TRUE(browse::LoadClipRows(closed, 1, false, locale).empty());
}

TEST_F(ClipListTest, ColumnsAreFoundByNameInAnOlderTable) {
  // A table of another layout: columns in another order, no URL or hotkey.
  db.ExecSQL("DROP TABLE CLIPDATA");
  db.ExecSQL("CREATE TABLE CLIPDATA (Type TEXT,Date TEXT,CatID INT64,Window TEXT,Name TEXT,"
             "Size INTEGER)");
  // The values follow the order of the CREATE statement above, not the usual one. The columns for
  // address and hotkey are absent and show as empty cells, and the id is 1 because this is the
  // first row of a new table.
  db.ExecSQL("INSERT INTO CLIPDATA VALUES ('Metafile','12/15/2024 14:05:09',4,'Paint','old',9)");
  const auto rows = browse::LoadClipRows(db, 4, false, locale);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Cells(rows[0]),
            (std::vector<std::string>{"old", "9", "15.12.2024 14:05", "Paint", "Metafile", "", "",
                                      "1"}));
  // The hotkey filter names a column this table lacks: SQLite's error.
  try {
    // The filter has to fail here. Ignoring it would list clips without a hotkey as if they had
    // one.
    browse::LoadClipRows(db, 4, true, locale);
    ADD_FAILURE() << "no error";
  } catch (const store::StoreError& e) {
    // SQLite ignores case in column names, so this spelling and the one in Add mean the same
    // column; the message repeats the name as the query wrote it.
    EXPECT_STREQ(e.what(), "no such column: HotKeyChars");
  }
}

TEST_F(ClipListTest, CategoryNameAndStatusText) {
  db.ExecSQL("INSERT INTO CATEGORIES (ParentID,CatName) VALUES (0,'Work')");
  const std::int64_t work = db.LastInsertRowId();
  // The root's id 0 and an id with no row both give an empty name instead of an error.
  EXPECT_EQ(store::ReadCategoryName(db, work), "Work");
  EXPECT_EQ(store::ReadCategoryName(db, 0), "");
  EXPECT_EQ(store::ReadCategoryName(db, work + 1), "");

  struct Case {
    const char* name;
    std::size_t count;
    const char* status;
  };
  // The word stays "items" for a count of 1, and an empty name still leaves the dash in place.
  const Case cases[] = {
      {"Work", 0, "Work - 0 items     "},
      {"Work", 1, "Work - 1 items     "},
      {"Trash", 10000, "Trash - 10000 items     "},
      {"", 3, " - 3 items     "},
  };
  for (const Case& c : cases) EXPECT_EQ(browse::StatusText(c.name, c.count), c.status);
}

TEST(ClipListStatus, SearchAndFilterTexts) {
  // Eight blanks after a search's texts, five after the filter's, as after a category's.
  EXPECT_EQ(browse::SearchingStatus(1), "Searching Item 1        ");
  EXPECT_EQ(browse::SearchingStatus(120000), "Searching Item 120000        ");
  EXPECT_EQ(browse::SearchResultsStatus(0), "Search Results - 0 items        ");
  EXPECT_EQ(browse::SearchResultsStatus(37), "Search Results - 37 items        ");
  // The last argument says that the list was cut short, and the count is then worded as "first 500
  // items".
  EXPECT_EQ(browse::FilterStatus("inv", 12, false), "Filter \"inv\" - 12 items     ");
  EXPECT_EQ(browse::FilterStatus("a", 500, true), "Filter \"a\" - first 500 items     ");
}

TEST(ClipListRow, IconFollowsTypeUnlessThereIsAnAddress) {
  // A search hit shows a metafile with the text icon; every other icon is the list's.
  struct Case {
    const char* type;
    const char* url;
    RowIcon icon;
    RowIcon hitIcon;
  };
  // An address that is not blank decides the icon whatever the type is; one blank counts as no
  // address. The type is trimmed first but its case matters: " Bitmap " is an image while "bitmap"
  // falls back to text, as an empty type does.
  const Case cases[] = {
      {"Text", "", RowIcon::Text, RowIcon::Text},
      {"RTF", "", RowIcon::Text, RowIcon::Text},
      {"Bitmap", "", RowIcon::Image, RowIcon::Image},
      {" Bitmap ", "", RowIcon::Image, RowIcon::Image},
      {"bitmap", "", RowIcon::Text, RowIcon::Text},
      {"Drop Files", "", RowIcon::FileList, RowIcon::FileList},
      {"Metafile", "", RowIcon::Metafile, RowIcon::Text},
      {"Metafile\t", " ", RowIcon::Metafile, RowIcon::Text},
      {"Metafile", "http://example.com", RowIcon::Web, RowIcon::Web},
      {"", "", RowIcon::Text, RowIcon::Text},
      {"Bitmap", "http://example.com", RowIcon::Web, RowIcon::Web},
      {"Drop Files", "x", RowIcon::Web, RowIcon::Web},
      {"Text", " mailto:a@b ", RowIcon::Web, RowIcon::Web},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "|" + c.url);
    EXPECT_EQ(browse::RowIconFor(c.type, c.url), c.icon);
    browse::ClipRow row;
    row.type = c.type;
    row.url = c.url;
    EXPECT_EQ(browse::RowIconOf(row), c.icon);
    // The same row is asked again with just this flag changed, so a different icon can come from
    // nothing else.
    row.searchHit = true;
    EXPECT_EQ(browse::RowIconOf(row), c.hitIcon);
  }
}

// Having an address is not enough to open it: "mailto:" is refused here, although a row with such
// an address gets the web icon.
TEST(ClipListRow, OnlyAddressesWithASchemeOpen) {
  EXPECT_TRUE(browse::IsLaunchableLink("https://example.com"));
  EXPECT_TRUE(browse::IsLaunchableLink("ftp://host/file"));
  EXPECT_FALSE(browse::IsLaunchableLink("mailto:someone@example.com"));
  EXPECT_FALSE(browse::IsLaunchableLink("example.com"));
  EXPECT_FALSE(browse::IsLaunchableLink(""));
}

TEST(ClipListRow, TrimRemovesBlanksAndControlCharactersOnly) {
  EXPECT_EQ(browse::TrimBlanks("  a b \t\r\n"), "a b");
  EXPECT_EQ(browse::TrimBlanks("\x01x\x1f"), "x");
  // The bytes of é lie above 127 and would be negative as signed characters, so a plain "not above
  // blank" test could trim them away.
  EXPECT_EQ(browse::TrimBlanks(" \xC3\xA9 "), "\xC3\xA9");
  EXPECT_EQ(browse::TrimBlanks("   "), "");
}

// ---- Sorting ----------------------------------------------------------

TEST(ClipListSortState, ClickingColumnsPicksKeyAndDirection) {
  // One state goes through all steps, so each row depends on those before it. Clicking the current
  // key turns the direction round; clicking another key keeps the direction. From 2 ascending, a
  // click on column 1 therefore sorts ascending too. Column 7 and -1 share key 6 with column 6, so
  // those clicks turn it round.
  struct Step {
    int column;
    int key;
    bool descending;
  };
  // Starts on key 0 ascending, so the first click on Name sorts descending.
  const Step steps[] = {
      {0, 0, true}, {2, 2, true}, {2, 2, false}, {1, 1, false}, {7, 6, false},
      {6, 6, true}, {-1, 6, false}, {5, 5, false}, {5, 5, true}, {0, 0, true},
  };
  browse::SortState state;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.column);
    state.ColumnClicked(s.column);
    EXPECT_EQ(state.key, s.key);
    EXPECT_EQ(state.descending, s.descending);
  }
  // Columns 0 to 5 have keys of their own; the others tried here fall to key 6.
  const std::pair<int, int> keys[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4},
                                      {5, 5}, {6, 6}, {7, 6}, {8, 6}, {-1, 6}};
  for (const auto& k : keys) EXPECT_EQ(browse::SortKeyForColumn(k.first), k.second);
}

class ClipListSortTest : public ClipListTest {
 protected:
  // The remaining fields stay at their defaults, so this suits sorts by name or size.
  static ClipRow Row(std::int64_t id, std::string name, std::string size = "0") {
    ClipRow row;
    row.id = id;
    row.name = std::move(name);
    row.size = std::move(size);
    return row;
  }

  // Takes the rows by value, so a test can sort the same list in both directions. The database and
  // the settings matter for the date key, whose values are read from the store.
  std::vector<std::int64_t> Sorted(std::vector<ClipRow> rows, int key, bool descending) {
    browse::SortState state;
    state.key = key;
    state.descending = descending;
    browse::SortRows(rows, state, db, locale.settings);
    return Ids(rows);
  }
};

TEST_F(ClipListSortTest, NamesFoldOnlyAsciiLettersAndCompareUtf16Units) {
  const std::vector<ClipRow> rows = {
      Row(1, "banana"),
      Row(2, "Apple"),
      Row(3, "  cherry"),              // compared trimmed
      Row(4, "\xC3\xA9" "clair"),       // é is not folded and sorts after ASCII
      Row(5, "\xC3\x89" "CLAIR"),      // É sorts before é
      Row(6, "\xF0\x9F\x98\x80 smile"),  // U+1F600: a surrogate pair, below U+FF21
      Row(7, "\xEF\xBC\xA1 wide"),       // U+FF21
      Row(8, "apple"),                 // equal to "Apple": keeps its place
      Row(9, "[bracket"),              // '[' lies between 'Z' and 'a'
  };
  // Letters are folded to upper case, which puts '[' after banana and cherry; folded to lower case
  // it would come first. The smiling face begins with the unit 0xD83D, below 0xFF21, although its
  // code point is the higher one.
  EXPECT_EQ(Sorted(rows, 0, false), (std::vector<std::int64_t>{2, 8, 1, 3, 9, 5, 4, 6, 7}));
  // Descending is not a plain reversal: "Apple" and "apple" compare equal and keep their order, 2
  // before 8.
  EXPECT_EQ(Sorted(rows, 0, true), (std::vector<std::int64_t>{7, 6, 4, 5, 9, 3, 1, 2, 8}));
}

TEST_F(ClipListSortTest, EachTextKeySortsItsOwnColumn) {
  std::vector<ClipRow> rows(3);
  // The columns are filled in different orders, so sorting by the wrong one gives a wrong list.
  // Windows b, c, a must come out as 3, 1, 2, and the hotkeys as 2, 1, 3. Sizes and dates have
  // their own tests.
  const char* const windows[] = {"b", "c", "a"};
  const char* const types[] = {"Text", "Bitmap", "RTF"};
  const char* const urls[] = {"", "http://z", "http://a"};
  const char* const hotkeys[] = {"F5-", "CTRL-ALT-A", "SHIFT-B"};
  for (int i = 0; i < 3; ++i) {
    rows[i].id = i + 1;
    rows[i].name = std::string(1, static_cast<char>('a' + i));
    rows[i].window = windows[i];
    rows[i].type = types[i];
    rows[i].url = urls[i];
    rows[i].hotkey = hotkeys[i];
  }
  struct Case {
    int key;
    std::vector<std::int64_t> ascending;
  };
  const Case cases[] = {
      {0, {1, 2, 3}}, {3, {3, 1, 2}}, {4, {2, 3, 1}}, {5, {1, 3, 2}}, {6, {2, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Sorted(rows, c.key, false), c.ascending);
    // No column holds a value twice, so here descending is exactly the ascending list backwards.
    const std::vector<std::int64_t> descending(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(Sorted(rows, c.key, true), descending);
  }
}

TEST_F(ClipListSortTest, SizesCompareAsNumbers) {
  // Compared as text, "10" would come before "9". " 100 " is read without its blanks, and
  // 99999999999 needs more than 32 bits but fits in 64.
  const std::vector<ClipRow> rows = {
      Row(1, "", "10"), Row(2, "", "9"),  Row(3, "", " 100 "), Row(4, "", "abc"),
      Row(5, "", "-1"), Row(6, "", "0"),  Row(7, "", "99999999999"), Row(8, ""),
      Row(9, "", "99999999999999999999"),
  };
  // "abc", an absent size and a number too large for 64 bits count as 0 and
  // keep their order among the zeros.
  EXPECT_EQ(Sorted(rows, 1, false), (std::vector<std::int64_t>{5, 4, 6, 8, 9, 2, 1, 3, 7}));
  // The four zeros 4, 6, 8 and 9 keep their order in this direction as well.
  EXPECT_EQ(Sorted(rows, 1, true), (std::vector<std::int64_t>{7, 3, 1, 2, 4, 6, 8, 9, 5}));
}

TEST_F(ClipListSortTest, DatesComeFromTheStoreAndUnreadableOnesAreEarliest) {
  locale.settings.pmMarker = "PM";
  const char* const dates[] = {
      "12/15/2024 2:05:09 PM",  // 14:05:09
      "12/15/2024 11:00:00",
      "garbage",
      "01/01/2025 00:00:00",
      "12/15/2024 2:05:09 AM",
      "12/15/2023 23:59:59",
      "",
  };
  std::vector<ClipRow> rows;
  for (const char* date : dates) {
    Clip clip;
    clip.date = date;
    ClipRow row;
    // The id is what links the row to its stored date.
    row.id = Add(clip);
    // The row's own copy says otherwise: the sort must read the store.
    row.date = "01/01/1990 00:00:00";
    rows.push_back(row);
  }
  // Treated like an unreadable date: it sorts as earliest and does not make the sort fail.
  ClipRow gone;  // a clip that is no longer in the store
  gone.id = 9999;
  rows.push_back(gone);

  // Rows 3, 7 and 9999 have no usable date and come first in their given order. Then come 2023,
  // 2:05 in the morning, 11:00, 14:05 and the new year: 6, 5, 2, 1, 4.
  EXPECT_EQ(Sorted(rows, 2, false), (std::vector<std::int64_t>{3, 7, 9999, 6, 5, 2, 1, 4}));
  // The three without a date move to the end but stay in the order 3, 7, 9999.
  EXPECT_EQ(Sorted(rows, 2, true), (std::vector<std::int64_t>{4, 1, 2, 5, 6, 3, 7, 9999}));
}

TEST_F(ClipListSortTest, DateSortReadsEveryClipOfALongList) {
  // More clips than one date query holds.
  std::vector<ClipRow> rows;
  // One transaction for the whole batch; otherwise SQLite would commit each insert by itself,
  // which is slow.
  db.ExecSQL("BEGIN");
  for (int i = 0; i < 1203; ++i) {
    Clip clip;
    text::DateTime when;
    // Scatters the years so that insertion order is not date order: the first clips get 2000,
    // 2007, 2014, 2021, 2005. Days stop at 28, so they exist in every month.
    when.year = 2000 + (i * 7919) % 23;
    when.month = 1 + i % 12;
    when.day = 1 + i % 28;
    when.hour = i % 24;
    when.minute = i % 60;
    when.second = (i * 13) % 60;
    clip.date = text::FormatClipDate24(when);
    ClipRow row;
    row.id = Add(clip);
    rows.push_back(row);
  }
  db.ExecSQL("COMMIT");
  browse::SortState state;
  state.key = 2;
  // The result is a list of indexes into rows, which stay where they are. That is why the check
  // below can still look up rows[index].
  const std::vector<std::size_t> order = browse::SortOrder(rows, state, db, locale.settings);
  ASSERT_EQ(order.size(), rows.size());
  // Reads one date at a time with its own query, so the check does not lean on the way the sort
  // gathers its dates.
  auto when = [&](std::size_t index) {
    const auto stored = Rows(db, "SELECT DATE FROM CLIPDATA WHERE ROWID=" +
                                     std::to_string(rows[index].id));
    // The results are used unchecked because the loop above wrote these rows and dates.
    return text::SecondsSinceEpoch(*text::ParseClipDate(stored.at(0).at(0), locale.settings));
  };
  for (std::size_t i = 1; i < order.size(); ++i) {
    ASSERT_LE(when(order[i - 1]), when(order[i])) << "position " << i;
  }
  EXPECT_TRUE(storetest::NoOpenStatements(db));
}

TEST_F(ClipListSortTest, DateSortWithoutAReadableStoreThrows) {
  std::vector<ClipRow> rows = {Row(3, "c"), Row(1, "a"), Row(2, "b")};
  db.ExecSQL("DROP TABLE CLIPDATA");
  // One missing clip is tolerated, but a missing table is an error. Sorting on with no dates would
  // look like a valid order.
  EXPECT_THROW(Sorted(rows, 2, false), store::StoreError);
}

// ---- Store changes ----------------------------------------------------

TEST_F(ClipListTest, MovingAClipChangesOnlyItsCategory) {
  const std::int64_t a = AddNamed(1, "a");
  const std::int64_t b = AddNamed(1, "b");
  // The payload is kept under the clip's id, so a change of category must leave it readable
  // without touching it.
  store::InsertPayload(db, {1, 2, 3}, a);
  store::MoveClipToCategory(db, a, 5);
  EXPECT_EQ(Rows(db, "SELECT ROWID,CatID,Name FROM CLIPDATA ORDER BY ROWID"),
            (Table{{std::to_string(a), "5", "a"}, {std::to_string(b), "1", "b"}}));
  EXPECT_EQ(store::ReadPayload(db, a), (store::Bytes{1, 2, 3}));
  EXPECT_EQ(Ids(browse::LoadClipRows(db, 5, false, locale)), (std::vector<std::int64_t>{a}));
}

TEST_F(ClipListTest, DeleteMovesToTrashOutsideTrashAndRemovesForGoodInside) {
  const std::int64_t trash = 9;
  const std::int64_t a = AddNamed(1, "a");
  const std::int64_t b = AddNamed(1, "b");
  const std::int64_t c = AddNamed(trash, "c");
  // The payload is the clip's own id as a byte, so a payload given to the wrong clip would show.
  for (std::int64_t id : {a, b, c}) store::InsertPayload(db, {static_cast<std::uint8_t>(id)}, id);

  // The category the clip is deleted from is compared with the Trash id: 1 differs from 9, so the
  // clip is moved and keeps its payload.
  EXPECT_EQ(browse::DeleteClip(db, a, 1, trash), browse::DeleteOutcome::MovedToTrash);
  EXPECT_EQ(Rows(db, "SELECT Name,CatID FROM CLIPDATA ORDER BY ROWID"),
            (Table{{"a", "9"}, {"b", "1"}, {"c", "9"}}));
  EXPECT_EQ(store::ReadPayload(db, a), (store::Bytes{static_cast<std::uint8_t>(a)}));
  EXPECT_EQ(store::CountClipsInCategory(db, trash), 2);

  // Here both are 9, so the clip row and its payload row go. The two clips outside this call keep
  // theirs.
  EXPECT_EQ(browse::DeleteClip(db, c, trash, trash), browse::DeleteOutcome::DeletedForGood);
  EXPECT_EQ(Rows(db, "SELECT Name FROM CLIPDATA ORDER BY ROWID"), (Table{{"a"}, {"b"}}));
  EXPECT_EQ(Rows(db, "SELECT ClipID FROM BLOBS ORDER BY ClipID"),
            (Table{{std::to_string(a)}, {std::to_string(b)}}));
  EXPECT_EQ(store::CountClipsInCategory(db, trash), 1);
}

TEST_F(ClipListTest, DeletingForGoodLeavesNoPayloadForTheNextClipWithTheSameId) {
  AddNamed(9, "older");
  const std::int64_t last = AddNamed(9, "last");
  // Two payload rows of the same clip, as a failed rewrite could leave.
  store::InsertPayload(db, {1}, last);
  store::InsertPayload(db, {2}, last);
  // Both payload rows have to go. Removing one would hand the other to the next clip that receives
  // this id.
  store::DeleteClipForGood(db, last);
  // SQLite gives the highest id again to the next clip.
  const std::int64_t next = AddNamed(9, "next");
  // Confirms that the id really is used again. Without that, the check below would pass even if a
  // payload had been left behind.
  ASSERT_EQ(next, last);
  EXPECT_TRUE(store::ReadPayload(db, next).empty());
}

TEST_F(ClipListTest, CountsClipsOfOneCategory) {
  // A category without clips counts 0, while a missing table throws below, so a damaged store is
  // not mistaken for an empty category.
  EXPECT_EQ(store::CountClipsInCategory(db, 9), 0);
  AddNamed(9, "a");
  AddNamed(9, "b");
  AddNamed(1, "c");
  EXPECT_EQ(store::CountClipsInCategory(db, 9), 2);
  EXPECT_EQ(store::CountClipsInCategory(db, 1), 1);
  db.ExecSQL("DROP TABLE CLIPDATA");
  EXPECT_THROW(store::CountClipsInCategory(db, 9), store::StoreError);
}

}  // namespace

// ---- Rows made on demand ----------------------------------------------

// Makes "clip <id>" rows as a store would, for the ids it still holds, and
// notes every load.
struct FakeLoader {
  // Holds one entry for each call, listing the ids asked for, so tests can check both how often
  // and for what the rows were loaded.
  std::vector<std::vector<std::int64_t>> loads;
  std::vector<std::int64_t> gone;

  browse::ClipRows::Loader Get() {
    // The function keeps a pointer to this object, so the loader must outlive the ClipRows it is
    // given to. The tests declare it first for that reason.
    return [this](const std::vector<std::int64_t>& ids) {
      loads.push_back(ids);
      std::vector<ClipRow> rows;
      for (std::int64_t id : ids) {
        // A clip that is gone is left out, so the answer can be shorter than the request. Together
        // with the reversed order this forces ClipRows to match rows by id and not by place.
        if (std::find(gone.begin(), gone.end(), id) != gone.end()) continue;
        ClipRow row;
        row.id = id;
        row.name = "clip " + std::to_string(id);
        rows.push_back(row);
      }
      std::reverse(rows.begin(), rows.end());  // the store's order is not the list's
      return rows;
    };
  }
};

// Index i holds count minus i, so in a list of 10000 the row at index 5 is clip 9995.
std::vector<std::int64_t> Descending(std::int64_t count) {
  std::vector<std::int64_t> ids;
  for (std::int64_t id = count; id >= 1; --id) ids.push_back(id);
  return ids;
}

TEST(ClipRows, IdsBecomeRowsABlockAtATimeAndOnlySoManyAreKept) {
  FakeLoader loader;
  browse::ClipRows rows;
  rows.AssignIds(Descending(10000), loader.Get());
  EXPECT_EQ(rows.Count(), 10000u);
  EXPECT_EQ(rows.IdAt(9999), 1);
  EXPECT_TRUE(loader.loads.empty());  // nothing is made before it is asked for

  // Asking for index 5 makes the whole block 0 to 63, which is why index 0 needs no further load
  // below.
  EXPECT_EQ(rows.At(5).name, "clip 9995");
  ASSERT_EQ(loader.loads.size(), 1u);
  EXPECT_EQ(loader.loads[0].size(), browse::ClipRows::kBlock);
  EXPECT_EQ(rows.At(0).name, "clip 10000");  // same block: no load
  EXPECT_EQ(loader.loads.size(), 1u);

  // The control's hint for the rows about to be drawn: one load, of the rows not made.
  rows.Load(60, 99);
  ASSERT_EQ(loader.loads.size(), 2u);
  // Both ends of the hint count. Rows 60 to 63 are there already, so ids 9936 down to 9901 are
  // asked for: 36 rows, not a whole block.
  std::vector<std::int64_t> notMade;
  for (std::int64_t index = 64; index <= 99; ++index) notMade.push_back(10000 - index);
  EXPECT_EQ(loader.loads[1], notMade);
  EXPECT_EQ(rows.At(99).name, "clip 9901");

  // Walking the whole list: every row right, and the first ones let go of.
  for (std::size_t i = 0; i < rows.Count(); ++i) ASSERT_EQ(rows.At(i).id, rows.IdAt(i)) << i;
  // Taken after the walk: the last row is still kept and costs no load, while row 0 was let go and
  // costs exactly one.
  const std::size_t walked = loader.loads.size();
  EXPECT_EQ(rows.At(9999).name, "clip 1");
  EXPECT_EQ(loader.loads.size(), walked);
  EXPECT_EQ(rows.At(0).name, "clip 10000");
  EXPECT_EQ(loader.loads.size(), walked + 1);
  // A hint wider than what is kept is cut to it.
  rows.Load(0, 9999);
  EXPECT_EQ(loader.loads.back().size(), browse::ClipRows::kMadeRows);
}

TEST(ClipRows, AClipGoneFromTheStoreIsARowWithItsIdAlone) {
  FakeLoader loader;
  // In a list of 8 these ids sit at indexes 1 and 5. They keep their places, so the count and the
  // other rows' positions do not shift.
  loader.gone = {7, 3};
  browse::ClipRows rows;
  rows.AssignIds(Descending(8), loader.Get());
  EXPECT_EQ(rows.At(1).id, 7);
  EXPECT_EQ(rows.At(1).name, "");
  EXPECT_EQ(rows.At(2).name, "clip 6");
  std::vector<std::string> names;
  // All gives the rows in list order although the loader returned them reversed.
  for (const ClipRow& row : rows.All()) names.push_back(std::to_string(row.id) + ":" + row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"8:clip 8", "7:", "6:clip 6", "5:clip 5", "4:clip 4",
                                             "3:", "2:clip 2", "1:clip 1"}));
}

TEST(ClipRows, AFailedLoadIsThrownOnceAndLeavesEmptyRows) {
  int calls = 0;
  browse::ClipRows rows;
  // Fails on each call, so the counter shows how often ClipRows tried.
  rows.AssignIds(Descending(100), [&](const std::vector<std::int64_t>&) -> std::vector<ClipRow> {
    ++calls;
    throw store::StoreError(5, "database is locked");
  });
  EXPECT_THROW(rows.At(3), store::StoreError);
  // The block counts as made after the failure: the row has its id and no name, and the loader is
  // not asked again. A list that keeps redrawing therefore reports the error once.
  EXPECT_EQ(rows.At(3).id, 97);
  EXPECT_EQ(rows.At(3).name, "");
  EXPECT_EQ(calls, 1);
  EXPECT_THROW(rows.At(64), store::StoreError);  // another block tries again
  EXPECT_EQ(calls, 2);
}

TEST(ClipRows, NamesComeFromMadeRowsAndTheNameLoaderWithoutMakingRows) {
  FakeLoader loader;
  std::vector<std::vector<std::int64_t>> nameLoads;
  browse::ClipRows rows;
  // The third argument loads names alone, as a map by id. An id missing from the map gives an
  // empty name.
  rows.AssignIds(Descending(10), loader.Get(), [&](const std::vector<std::int64_t>& ids) {
    nameLoads.push_back(ids);
    std::unordered_map<std::int64_t, std::string> names;
    for (std::int64_t id : ids)
      if (id != 4) names[id] = "name " + std::to_string(id);  // clip 4 is gone
    return names;
  });
  ClipRow renamed;
  renamed.id = 9;
  renamed.name = "renamed";
  // Puts a complete row at index 1, clip 9, without a load. Names must then use this row and leave
  // 9 out of its request.
  rows.Update(1, renamed);
  // The arguments are a first index and a count: eight names from index 0 are clips 10 down to 3.
  EXPECT_EQ(rows.Names(0, 8), (std::vector<std::string>{"name 10", "renamed", "name 8", "name 7",
                                                        "name 6", "name 5", "", "name 3"}));
  EXPECT_EQ(nameLoads, (std::vector<std::vector<std::int64_t>>{{10, 8, 7, 6, 5, 4, 3}}));
  EXPECT_TRUE(loader.loads.empty());
  EXPECT_EQ(rows.Names(8, 5), (std::vector<std::string>{"name 2", "name 1"}));  // cut at the end
  // A start at the very end of the list gives nothing instead of reading past it.
  EXPECT_TRUE(rows.Names(10, 5).empty());

  // Without a name loader the rows are made.
  rows.AssignIds(Descending(10), loader.Get());
  // Assigning again dropped the earlier rows and the name loader, so the names now come from
  // freshly made rows.
  EXPECT_EQ(rows.Names(2, 2), (std::vector<std::string>{"clip 8", "clip 7"}));
  EXPECT_EQ(loader.loads.size(), 1u);
}

TEST(ClipRows, EditsKeepIdsAndMadeRowsInStep) {
  FakeLoader loader;
  browse::ClipRows rows;
  rows.AssignIds(Descending(300), loader.Get());
  rows.At(0);  // rows 0..63 made, the rest not
  ClipRow fresh;
  fresh.id = 301;
  fresh.name = "captured";
  // Everything moves down by one: clip 299, at index 1 until now, is the row that Update changes
  // at index 2.
  rows.InsertAtTop(fresh);
  ClipRow renamed;
  renamed.id = 299;
  renamed.name = "renamed";
  rows.Update(2, renamed);
  // The indexes refer to the list before the removal. Index i holds clip 301 minus i here, so 200
  // is clip 101. Removing them one by one from the front would shift the later ones.
  rows.Remove({1, 3, 200});  // ids 300, 298 and 101
  const std::size_t loadsBefore = loader.loads.size();
  EXPECT_EQ(rows.At(0).name, "captured");
  EXPECT_EQ(rows.At(1).name, "renamed");
  EXPECT_EQ(rows.At(2).name, "clip 297");
  // The edits and the three reads needed no load, so the made rows moved along with their ids.
  EXPECT_EQ(loader.loads.size(), loadsBefore);
  EXPECT_EQ(rows.Count(), 298u);
  EXPECT_EQ(rows.IndexOf(101), -1);
  // Clip 100 stood at index 201, and three rows before it were removed. An id no longer in the
  // list gives -1.
  EXPECT_EQ(rows.IndexOf(100), 198);

  // Reversed: All reads only what is not made yet, and the new order is the one kept.
  std::vector<std::size_t> order(rows.Count());
  // Runs from 297 down to 0, so each index appears once.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
  rows.Reorder(order);
  const std::vector<ClipRow> all = rows.All();
  // 64 rows were made and one was inserted, and two of the removed ones, 300 and 298, were among
  // them. That leaves 63 that need no loading; clip 101 had not been made.
  EXPECT_EQ(loader.loads.back().size(), 298u - 63u);
  ASSERT_EQ(all.size(), 298u);
  EXPECT_EQ(all.front().name, "clip 1");
  EXPECT_EQ(all.back().name, "captured");
  // The edited rows are found at their new places with their edited names, so they were carried
  // along and not loaded afresh.
  EXPECT_EQ(rows.At(297).name, "captured");
  EXPECT_EQ(rows.At(296).name, "renamed");
  EXPECT_EQ(rows.IdAt(0), 1);
}

TEST(ClipRows, RowsHandedOverWholeAreAllKeptAndNeverLoaded) {
  // 500 rows more than are kept when rows are loaded on demand. There is no loader to bring a
  // dropped row back, so the limit must not apply here.
  std::vector<ClipRow> whole(browse::ClipRows::kMadeRows + 500);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    whole[i].id = 7;  // search hits may be given in any form; rows are kept by place
    whole[i].name = "hit " + std::to_string(i);
  }
  browse::ClipRows rows;
  rows.Assign(whole);
  // A hint over the whole list must do no harm when there is nothing to load from.
  rows.Load(0, whole.size() - 1);
  for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(rows.At(i).name, whole[i].name);
  EXPECT_EQ(rows.All().back().name, whole.back().name);
}

// A locale whose month names differ in width, with day-half markers.
class NamedMonthLocale : public browse::LocaleDates {
 public:
  text::DateSettings StoredDateSettings() const override { return {}; }
  std::optional<std::string> ShortDateTime(const text::DateTime& when) const override {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d-%s-%d %d:%02d %s", when.day,
                  kMonths[when.month - 1], when.year, (when.hour + 11) % 12 + 1, when.minute,
                  when.hour < 12 ? "AM" : "PM");
    return std::string(buffer);
  }
};

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(FirstStartColumns, SamplesAreTheWidestTextsEachColumnShows) {
  const auto columns = browse::FirstStartColumnTexts(NamedMonthLocale(), 2027);
  const std::vector<std::string> captions{"Name", "Size", "Date", "Window", "Type", "URL",
                                          "Hotkey"};
  for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(columns[i].caption, captions[i]);
  // Names and addresses have no bound: they keep their designed widths.
  EXPECT_TRUE(columns[browse::kColName].samples.empty());
  EXPECT_TRUE(columns[browse::kColUrl].samples.empty());

  // The date with its time, in the locale's own words: every month, both day halves.
  const auto& dates = columns[browse::kColDate].samples;
  EXPECT_EQ(dates.size(), 24u);
  for (const char* date : {"28-May-2027 10:58 AM", "28-Dec-2027 10:58 PM", "28-Jan-2027 10:58 PM"})
    EXPECT_TRUE(Contains(dates, date)) << date;

  const auto& types = columns[browse::kColType].samples;
  for (const char* type : {"Text", "RTF", "Bitmap", "Metafile", "Drop Files"})
    EXPECT_TRUE(Contains(types, type)) << type;
  // Every modifier the properties dialog offers, and the function keys' form.
  const auto& hotkeys = columns[browse::kColHotkey].samples;
  for (const char* hotkey : {"CTRL-ALT-W", "SHIFT-ALT-M", "CTRL-SHIFT-W", "SHIFT-W", "F12-"})
    EXPECT_TRUE(Contains(hotkeys, hotkey)) << hotkey;
  EXPECT_EQ(columns[browse::kColSize].samples, std::vector<std::string>{"99999999"});
  EXPECT_EQ(columns[browse::kColWindow].samples, std::vector<std::string>{"Untitled - Notepad"});
}

TEST(FirstStartColumns, EachColumnFitsItsWidestTextAndSortedCaption) {
  const std::array<int, 7> designed{200, 50, 75, 100, 50, 200, 50};
  const browse::ColumnPadding padding{6, 6, 16};
  struct Case {
    const char* what;
    std::array<browse::ColumnTextWidths, 7> widths;
    std::array<int, 7> expected;
  };
  const Case cases[] = {
      {"texts narrower than designed keep the designed widths",
       {{{20, 0}, {20, 30}, {20, 40}, {20, 60}, {20, 30}, {20, 0}, {20, 30}}},
       designed},
      {"an 8-point list: the date and time, the hotkey and the longest type widen their columns",
       {{{30, 0}, {23, 56}, {26, 121}, {44, 102}, {25, 56}, {20, 0}, {39, 79}}},
       {200, 68, 133, 114, 68, 200, 91}},
      {"a 12-point list: the sorted caption and the size grow too",
       {{{45, 0}, {60, 80}, {38, 149}, {63, 146}, {37, 79}, {30, 0}, {56, 115}}},
       {200, 92, 161, 158, 91, 200, 127}},
      {"a caption wider than every text: room for it and its arrow",
       {{{30, 0}, {70, 20}, {26, 40}, {44, 60}, {25, 30}, {20, 0}, {39, 30}}},
       {200, 98, 75, 100, 53, 200, 67}},
      {"a column without samples keeps its width however wide its caption",
       {{{400, 0}, {20, 30}, {20, 40}, {20, 60}, {20, 30}, {300, 0}, {20, 30}}},
       designed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(browse::FitColumnWidths(c.widths, padding, designed), c.expected);
  }
}
