/*
 * Exercises the SQLite store against real database files in temporary directories. Most tests
 * start from a fixture that opens a fresh file and creates the tables, act through the store's
 * functions, and then read the result back as plain SQL rows. Lock tests open a second connection
 * to the same file and hold a lock there, with a pause hook standing in for real waiting so that
 * retries can be counted and the lock released between two tries. Failures are compared by the
 * exact text of the error, and many tests end by checking that no prepared statement is left open
 * on the connection.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/clip_repository.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using storetest::NoOpenStatements;
using storetest::Rows;
using Table = std::vector<std::vector<std::string>>;

// Gives each test its own directory, file and open connection with the tables already made. Tests
// that need a file without those tables open another database in the same directory.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
  }

  // A second, independent connection to the same file.
  sqlite3* OpenOther() {
    // Returns a raw connection that the caller must close. It has no busy timeout of its own, and
    // since the open flags leave out SQLITE_OPEN_CREATE, the file must already exist.
    sqlite3* other = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db.Path().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    return other;
  }

  // Declared before db, so it is destroyed after it: the connection is gone before the directory
  // object is.
  storetest::TempDir dir;
  store::Database db;
};

// Runs the action and gives back the message of the StoreError it threw, or a marker text when
// nothing was thrown, so that a missing error shows up as a plain mismatch. Exceptions of other
// types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const store::StoreError& e) {
    return e.what();
  }
  return "<no error>";
}

// ---- Opening and the schema -------------------------------------------

TEST_F(StoreTest, NewFileGetsTheSixTablesInOrderAndNoRows) {
  // SQLite keeps the text of a CREATE TABLE statement in sqlite_master, so the comparison covers
  // column order, declared types and spacing. Changing even a blank in the schema fails here.
  const Table expected = {
      {"CATEGORIES", "CREATE TABLE CATEGORIES (ParentID INT64,CatName TEXT,PurgeOpts TEXT)"},
      {"CLIPDATA",
       "CREATE TABLE CLIPDATA (CatID INT64,Name TEXT,Size INTEGER,Date TEXT,Window TEXT,"
       "Type TEXT,URL TEXT,BlobFile TEXT,Notes TEXT,HotkeyChars TEXT,HotkeyAction INTEGER)"},
      {"BLOBS", "CREATE TABLE BLOBS (ClipID INT64,ITEM BLOB)"},
      {"RULES",
       "CREATE TABLE RULES (Name TEXT,Field1 TEXT,Op1 TEXT,Val1 TEXT,Field2 TEXT,Op2 TEXT,"
       "Val2 TEXT,Logic TEXT,FolderName TEXT,Prompt TEXT,PasteWin TEXT,RepSrc TEXT,"
       "RepNew TEXT,PRIMARY KEY (NAME))"},
      {"CATS", "CREATE TABLE CATS (DATA BLOB)"},
      {"SETTINGS", "CREATE TABLE SETTINGS (NAME TEXT,VALUE TEXT)"},
  };
  // The search index's tables come after the six, and apart from them.
  EXPECT_EQ(Rows(db,
                 "SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                 "AND name NOT LIKE 'CLIPSEARCH%' ORDER BY rowid"),
            expected);
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'CLIPSEARCH'"),
            Table{{"1"}});
  for (const auto& table : expected) {
    EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM " + table[0]), Table{{"0"}}) << table[0];
  }
  EXPECT_TRUE(NoOpenStatements(db));
}

TEST_F(StoreTest, ExistingTablesAreLeftAsTheyAre) {
  // The fixture's own file already has the full schema, so a second file is built by hand with two
  // of the six tables, one of them with different columns.
  store::Database old;
  old.Open(dir.File("old.db3"));
  old.ExecSQL("CREATE TABLE CLIPDATA (CatID INT64,Name TEXT,Extra TEXT);"
              "INSERT INTO CLIPDATA (CatID) VALUES (5);"
              "CREATE TABLE SETTINGS (NAME TEXT,VALUE TEXT);");
  store::WriteSetting(old, "NumClips", "25");

  // Must add the four tables that are absent and leave CLIPDATA and SETTINGS with their columns
  // and rows, which makes the count of six below.
  store::CreateTables(old);
  store::CreateTables(old);  // every start runs them again

  EXPECT_EQ(Rows(old, "SELECT sql FROM sqlite_master WHERE name = 'CLIPDATA'"),
            Table{{"CREATE TABLE CLIPDATA (CatID INT64,Name TEXT,Extra TEXT)"}});
  EXPECT_EQ(Rows(old, "SELECT CatID FROM CLIPDATA"), Table{{"5"}});
  EXPECT_EQ(store::ReadSetting(old, "NumClips"), "25");
  EXPECT_EQ(Rows(old,
                 "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                 "AND name NOT LIKE 'CLIPSEARCH%'"),
            Table{{"6"}});
  // The lookups by clip, category, setting and rule name go through an index.
  for (const char* lookup : {"SELECT ITEM FROM BLOBS WHERE ClipID = 1",
                             "SELECT ROWID FROM CLIPDATA WHERE CatID = 5",
                             "SELECT VALUE FROM SETTINGS WHERE NAME = 'NumClips'",
                             "SELECT * FROM RULES WHERE Name = 'x'"}) {
    // The last column of a query plan row is its description. A lookup through an index reads like
    // "SEARCH ... USING INDEX ...", while a walk over the whole table has no " INDEX " in it. The
    // blanks around the word keep a mere part of a name from matching.
    const Table plan = Rows(old, std::string("EXPLAIN QUERY PLAN ") + lookup);
    ASSERT_FALSE(plan.empty()) << lookup;
    EXPECT_NE(plan[0].back().find(" INDEX "), std::string::npos) << lookup << ": "
                                                                     << plan[0].back();
  }
  // A statement naming the column this file lacks fails with SQLite's text.
  store::StoreError error(0, "");
  // ErrorOf keeps the message alone. Here the whole error is copied out, because its SQLite code
  // is checked too.
  try {
    old.ExecSQL("UPDATE CLIPDATA SET Notes = NULL WHERE ROWID=1");
    FAIL() << "no error";
  } catch (const store::StoreError& e) {
    error = e;
  }
  EXPECT_STREQ(error.what(), "no such column: Notes");
  EXPECT_EQ(error.Code(), SQLITE_ERROR);
  EXPECT_TRUE(NoOpenStatements(old));
}

TEST(StoreOpen, FailuresCarrySqliteMessages) {
  storetest::TempDir dir;
  {
    store::Database db;
    // SQLite creates a missing file but not a missing folder, so the open itself fails, and the
    // object must then report itself as closed.
    EXPECT_EQ(ErrorOf([&] { db.Open(dir.File("missing-folder/stashling.db3")); }),
              "unable to open database file");
    EXPECT_FALSE(db.IsOpen());
  }
  {
    // SQLite opens any file; a foreign one shows itself at the first statement.
    std::ofstream(dir.File("notes.txt")) << std::string(4096, 'x');
    store::Database db;
    db.Open(dir.File("notes.txt"));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(ErrorOf([&] { store::CreateTables(db); }), "file is not a database");
  }
}

TEST(StoreOpen, ANameOfOurTablesTakenByAViewOrIndexIsRefusedBeforeAnythingIsWritten) {
  storetest::TempDir dir;
  // SQLite compares names without regard to ASCII case, so a view called Categories blocks the
  // table CATEGORIES. The message spells the name as the file has it.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"CREATE VIEW Categories AS SELECT 0 AS ParentID, '' AS CatName, '' AS PurgeOpts",
       "Categories is not a table (it is a view)"},
      {"CREATE TABLE t (x); CREATE INDEX SETTINGS ON t (x)", "SETTINGS is not a table (it is a index)"},
  };
  int n = 0;
  for (const auto& [schema, error] : cases) {
    SCOPED_TRACE(schema);
    const std::string path = dir.File("store" + std::to_string(n++) + ".db3");
    {
      store::Database db;
      db.Open(path);
      db.ExecSQL(schema);
    }
    // Comparing raw bytes catches any write at all. SETTINGS is the last of the six tables, so a
    // check made only on reaching it would already have added the other five to the file.
    std::ifstream in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    store::Database db;
    db.Open(path);
    EXPECT_EQ(ErrorOf([&] { store::CreateTables(db); }), error);
    // The connection is closed before the file is read again, so that the bytes compared are its
    // final state.
    db.Close();
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
              before)
        << "no table was added to it";
  }
}

// A closed database treats its callers differently. ExecSQL and WriteSetting return quietly, even
// for text that is not SQL, and ReadSetting gives an empty value, but Prepare has to throw because
// it has no statement to return.
TEST(StoreOpen, ExecSqlBeforeOpenDoesNothing) {
  store::Database db;
  EXPECT_NO_THROW(db.ExecSQL("this is not sql"));
  EXPECT_THROW(db.Prepare("SELECT 1"), store::StoreError);
  EXPECT_EQ(store::ReadSetting(db, "NumClips"), "");
  EXPECT_NO_THROW(store::WriteSetting(db, "NumClips", "1"));
}

TEST_F(StoreTest, OpenAgainAfterCloseSeesEarlierWrites) {
  store::WriteSetting(db, "DataCheck", "kept");
  const std::string path = db.Path();
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  EXPECT_NO_THROW(db.ExecSQL("DELETE FROM SETTINGS"));  // closed: nothing happens
  db.Open(path);
  EXPECT_EQ(store::ReadSetting(db, "DataCheck"), "kept");
}

// ---- Statements ---------------------------------------------------------

TEST_F(StoreTest, ExecSqlRunsEveryStatementAndStopsAtTheFailingOne) {
  // The failing statement is the third of four. Rows 1 and 2 are expected afterwards, and row 4
  // must be absent because the script stops at the error.
  const std::string script =
      "INSERT INTO CATEGORIES (ParentID) VALUES (1);\n"
      "  -- a comment between statements\n"
      "INSERT INTO CATEGORIES (ParentID) VALUES (2);"
      "INSERT INTO NOSUCHTABLE (x) VALUES (3);"
      "INSERT INTO CATEGORIES (ParentID) VALUES (4);";
  EXPECT_EQ(ErrorOf([&] { db.ExecSQL(script); }), "no such table: NOSUCHTABLE");
  // No rollback: what ran before the failure stays done.
  EXPECT_EQ(Rows(db, "SELECT ParentID FROM CATEGORIES ORDER BY ROWID"), (Table{{"1"}, {"2"}}));
  EXPECT_TRUE(NoOpenStatements(db));

  // Statements that return rows are stepped to their end too.
  EXPECT_NO_THROW(db.ExecSQL("SELECT * FROM CATEGORIES; DELETE FROM CATEGORIES;  "));
  // The blanks after the last semicolon above hold no statement. ExecSQL has to take them as the
  // end of the script, whereas Prepare reports an empty text as an error.
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM CATEGORIES"), Table{{"0"}});
}

TEST_F(StoreTest, StepFailureRaisesSqliteMessage) {
  // Name is the primary key of RULES, so a second row with the same name breaks its unique index.
  // Step returns false for an insert because it finishes without a row.
  auto insert = db.Prepare("INSERT INTO RULES (Name) VALUES (?)");
  insert.BindText(1, "Only once");
  EXPECT_FALSE(insert.Step());
  auto again = db.Prepare("INSERT INTO RULES (Name) VALUES (?)");
  again.BindText(1, "Only once");
  // The second insert is valid SQL and prepares without trouble. The conflict appears when it
  // runs, so Step is what has to throw.
  EXPECT_EQ(ErrorOf([&] { again.Step(); }), "UNIQUE constraint failed: RULES.Name");
}

TEST_F(StoreTest, QueryThatCannotBePreparedThrows) {
  EXPECT_EQ(ErrorOf([&] { db.Prepare("SELECT * FROM NOSUCHTABLE"); }),
            "no such table: NOSUCHTABLE");
  EXPECT_EQ(ErrorOf([&] { db.Prepare("SELEC 1"); }), "near \"SELEC\": syntax error");
  // SQLite itself accepts an empty text and hands back a null statement with no error, so this
  // message has to come from the store.
  EXPECT_EQ(ErrorOf([&] { db.Prepare(""); }), "empty statement");
  EXPECT_TRUE(NoOpenStatements(db));

  // A store without the table is damaged: its settings are an error, not
  // empty values, and nothing is written.
  store::Database bare;
  // Open creates the file but no tables. This differs from a closed database, where the same two
  // calls return quietly.
  bare.Open(dir.File("bare.db3"));
  EXPECT_EQ(ErrorOf([&] { store::ReadSetting(bare, "NumClips"); }), "no such table: SETTINGS");
  EXPECT_EQ(ErrorOf([&] { store::WriteSetting(bare, "NumClips", "10"); }),
            "no such table: SETTINGS");
  EXPECT_EQ(Rows(bare, "SELECT COUNT(*) FROM sqlite_master"), Table{{"0"}});
}

TEST_F(StoreTest, StatementMovesKeepOneOwner) {
  store::Statement first = db.Prepare("SELECT 1");
  sqlite3_stmt* handle = first.Handle();
  store::Statement second(std::move(first));
  // The source of a move must give up its handle. If it kept it, both destructors would finalize
  // the same statement.
  EXPECT_EQ(first.Handle(), nullptr);
  EXPECT_EQ(second.Handle(), handle);
  store::Statement third = db.Prepare("SELECT 2");
  third = std::move(second);  // finalizes "SELECT 2"
  EXPECT_EQ(third.Handle(), handle);
  // One open statement proves both halves of the move assignment: the old "SELECT 2" was
  // finalized, and the moved handle was not.
  EXPECT_EQ(storetest::OpenStatements(db), std::vector<sqlite3_stmt*>{handle});
}

TEST_F(StoreTest, ColumnIndexByNameFoldsAsciiCaseOnly) {
  // The string is split after \x9F because a hex escape takes every hex digit that follows, and
  // the "e" is one. Joined together, the two would form a single escape.
  auto query = db.Prepare(
      "SELECT 1 AS Alpha, 2 AS beta, 3 AS ALPHA, 4 AS \"stra\xC3\x9F" "e\", 5 AS \"\xC3\xA9t\xC3\xA9\"");
  ASSERT_TRUE(query.Step());
  struct Case {
    const char* name;
    int index;
  };
  const Case cases[] = {
      {"alpha", 0},  // the first of two matches
      {"ALPHA", 0},
      {"BeTa", 1},
      {"STRA\xC3\x9F" "E", 3},
      {"\xC3\xA9t\xC3\xA9", 4},
      {"\xC3\x89T\xC3\x89", -1},  // only ASCII letters fold
      {"gamma", -1},
      {"", -1},
  };
  // Positions count from zero and -1 means no such column, which is also the answer for an empty
  // name.
  for (const Case& c : cases) {
    EXPECT_EQ(store::ColumnIndexByName(query, c.name), c.index) << c.name;
  }
}

// ---- Settings rows --------------------------------------------------------

TEST_F(StoreTest, WriteSettingInsertsOnceThenUpdates) {
  store::WriteSetting(db, "NumClips", "10");
  store::WriteSetting(db, "NumClips", "25");
  EXPECT_EQ(Rows(db, "SELECT NAME, VALUE, typeof(VALUE) FROM SETTINGS"),
            (Table{{"NumClips", "25", "text"}}));
  EXPECT_EQ(store::ReadSetting(db, "NumClips"), "25");
  EXPECT_EQ(store::ReadSetting(db, "numclips"), "");  // names match exactly
  EXPECT_TRUE(NoOpenStatements(db));
}

TEST_F(StoreTest, WriteSettingUpdatesEveryRowOfTheName) {
  // SETTINGS has no unique key on NAME, so a file can hold several rows of one name. An update
  // must change them all and leave other names alone.
  db.ExecSQL("INSERT INTO SETTINGS (NAME, VALUE) VALUES ('Dup', 'a');"
             "INSERT INTO SETTINGS (NAME, VALUE) VALUES ('Dup', 'b');"
             "INSERT INTO SETTINGS (NAME, VALUE) VALUES ('Other', 'c');");
  store::WriteSetting(db, "Dup", "z");
  EXPECT_EQ(Rows(db, "SELECT NAME, VALUE FROM SETTINGS ORDER BY ROWID"),
            (Table{{"Dup", "z"}, {"Dup", "z"}, {"Other", "c"}}));
}

TEST_F(StoreTest, ReadSettingOfNullOrMissingIsEmpty) {
  db.ExecSQL("INSERT INTO SETTINGS (NAME, VALUE) VALUES ('Nothing', NULL);"
             "INSERT INTO SETTINGS (NAME, VALUE) VALUES ('Twice', 'first');"
             "INSERT INTO SETTINGS (NAME, VALUE) VALUES ('Twice', 'second');");
  // A NULL value and a missing row read the same, so a caller of ReadSetting cannot tell them
  // apart. With two rows of one name, the one inserted first is read.
  EXPECT_EQ(store::ReadSetting(db, "Nothing"), "");
  EXPECT_EQ(store::ReadSetting(db, "Missing"), "");
  EXPECT_EQ(store::ReadSetting(db, "Twice"), "first");
}

TEST_F(StoreTest, AwkwardNamesAndValuesRoundTrip) {
  struct Case {
    std::string name;
    std::string value;
  };
  // The names and values hold quotes, SQL keywords and the table's own column names, which would
  // break or change a statement built by pasting them in. "Name" and "NAME" differ only in case
  // and must remain two rows.
  const Case cases[] = {
      {"Name", "Value"},
      {"Value", "Name"},
      {"NAME", "it's \"quoted\""},
      {"x' OR '1'='1", "'; DROP TABLE SETTINGS; --"},
      {"SELECT", "WHERE NAME = ?"},
      {"Unicode \xE2\x82\xAC", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"Lines", "one\r\ntwo\n"},
      {"Empty", ""},
      {"", "nameless"},
  };
  for (const Case& c : cases) store::WriteSetting(db, c.name, c.value);
  for (const Case& c : cases) store::WriteSetting(db, c.name, c.value);  // updates, no new rows
  // Reading starts after all the writes are done, so a write that landed on another name's row is
  // noticed.
  for (const Case& c : cases) {
    EXPECT_EQ(store::ReadSetting(db, c.name), c.value) << c.name;
  }
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM SETTINGS"),
            Table{{std::to_string(std::size(cases))}});
  // ReadSetting returns an empty string for NULL as well, so the type is checked in SQL: the row
  // named "Empty" must hold an empty text.
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM SETTINGS WHERE typeof(VALUE) <> 'text'"),
            Table{{"0"}});
}

// ---- Payloads -------------------------------------------------------------

store::Bytes Pattern(std::size_t size) {
  // Fills the bytes from their index, with i / 251 added so that the sequence does not simply
  // repeat every 256 bytes. Byte 0 is 0, byte 256 is (1792 + 1) & 0xFF = 1, and byte 65536 is 5
  // because 65536 / 251 is 261. A block written at the wrong offset therefore shows up in a
  // comparison.
  store::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::string AsString(const store::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(StoreTest, ReadPayloadOfClipWithoutRowIsEmpty) {
  store::InsertPayload(db, Pattern(10), 1);
  EXPECT_TRUE(store::ReadPayload(db, 2).empty());
  EXPECT_EQ(store::ReadPayload(db, 1), Pattern(10));
  EXPECT_TRUE(NoOpenStatements(db));
}

TEST_F(StoreTest, ReadPayloadTakesTheFirstRowOfTheClip) {
  store::InsertPayload(db, store::Bytes{1, 2, 3}, 9);
  store::InsertPayload(db, store::Bytes{4, 5}, 9);
  EXPECT_EQ(store::ReadPayload(db, 9), (store::Bytes{1, 2, 3}));
}

// Every way of writing a payload, so every payload case runs through each.
struct PayloadWriter {
  const char* name;
  // A plain function pointer, which the lambdas below convert to because they capture nothing. It
  // returns the ROWID of the new row in BLOBS, not the clip's id.
  std::int64_t (*write)(store::Database&, const store::Bytes&, std::int64_t);
};

const PayloadWriter kWriters[] = {
    {"bound", [](store::Database& db, const store::Bytes& payload, std::int64_t clipId) {
       return store::InsertPayload(db, payload, clipId);
     }},
    {"streamed", [](store::Database& db, const store::Bytes& payload, std::int64_t clipId) {
       std::istringstream source(AsString(payload));
       return store::InsertPayloadStreamed(db, source, clipId);
     }},
    {"streamed from memory",
     [](store::Database& db, const store::Bytes& payload, std::int64_t clipId) {
       return store::InsertPayloadStreamed(db, payload, clipId);
     }},
};

TEST_F(StoreTest, PayloadsRoundTripWithTheirClipId) {
  // Covers an empty payload, a single byte, the sizes on both sides of 65536, and one several
  // times larger.
  const std::size_t sizes[] = {0, 1, 65535, 65536, 65537, 300000};
  std::int64_t clipId = 100;
  for (const PayloadWriter& writer : kWriters) {
    for (std::size_t size : sizes) {
      SCOPED_TRACE(std::string(writer.name) + " " + std::to_string(size));
      // ReadPayload returns the first row of a clip, so each write needs an id of its own. Three
      // writers with six sizes use the ids 101 to 118.
      ++clipId;
      const store::Bytes payload = Pattern(size);
      const std::int64_t rowId = writer.write(db, payload, clipId);
      EXPECT_EQ(rowId, db.LastInsertRowId());
      // For size 0 this tells an empty blob from NULL, which ReadPayload's result could not: the
      // type must be "blob" and the length 0.
      EXPECT_EQ(Rows(db, "SELECT ClipID, typeof(ITEM), length(ITEM) FROM BLOBS WHERE ROWID=" +
                             std::to_string(rowId)),
                (Table{{std::to_string(clipId), "blob", std::to_string(size)}}));
      EXPECT_EQ(store::ReadPayload(db, clipId), payload);
      EXPECT_TRUE(NoOpenStatements(db));
    }
  }
}

TEST_F(StoreTest, StreamedPayloadIsWrittenIncrementallyFromTheStreamPosition) {
  // Record how the insert statement was bound.
  std::vector<std::string> inserts;
  // The callback receives the statement as it starts to run. Its expanded SQL shows bound
  // parameters as literals, so payload bytes bound to the insert would appear in the recorded
  // text.
  sqlite3_trace_v2(
      db.Handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* stmt, void* text) -> int {
        // A trigger's run is traced as "-- TRIGGER name" on the same statement.
        if (std::string(static_cast<const char*>(text)).rfind("--", 0) == 0) return 0;
        // The expanded text is allocated by SQLite and must be released with sqlite3_free. It can
        // be null, which is why it is tested before use.
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql && std::string(sql).rfind("INSERT", 0) == 0) {
          static_cast<std::vector<std::string>*>(context)->push_back(sql);
        }
        sqlite3_free(sql);
        return 0;
      },
      &inserts);

  const store::Bytes whole = Pattern(200000 + 13);
  std::istringstream source(AsString(whole));
  // The stream holds 200013 bytes and starts at 13, so 200000 remain. That is the size expected in
  // the first placeholder, while the copy from memory takes all 200013.
  source.seekg(13);
  const std::int64_t rowId = store::InsertPayloadStreamed(db, source, 42);
  store::InsertPayloadStreamed(db, whole, 43);
  // The trace holds a pointer to a local vector, and the fixture's connection outlives this test
  // body, so the trace is switched off here.
  sqlite3_trace_v2(db.Handle(), 0, nullptr, nullptr);

  // The payload went in as a zero-filled placeholder, never as bound bytes.
  EXPECT_EQ(inserts,
            (std::vector<std::string>{"INSERT INTO Blobs (ITEM) VALUES (zeroblob(200000))",
                                      "INSERT INTO Blobs (ITEM) VALUES (zeroblob(200013))"}));
  EXPECT_EQ(store::ReadPayload(db, 42), store::Bytes(whole.begin() + 13, whole.end()));
  EXPECT_EQ(store::ReadPayload(db, 43), whole);
  EXPECT_EQ(Rows(db, "SELECT ClipID FROM BLOBS WHERE ROWID=" + std::to_string(rowId)),
            Table{{"42"}});
}

TEST_F(StoreTest, StreamedPayloadFromAStreamAlreadyAtItsEndIsEmpty) {
  std::istringstream source("abc");
  std::string all;
  // The stream has nothing left to give, yet a row must still be made, holding a blob of length 0.
  source >> all;  // leaves eofbit set
  ASSERT_TRUE(source.eof());
  store::InsertPayloadStreamed(db, source, 3);
  EXPECT_EQ(Rows(db, "SELECT typeof(ITEM), length(ITEM) FROM BLOBS WHERE ClipID=3"),
            (Table{{"blob", "0"}}));
}

// ---- Category tree blob -----------------------------------------------------

TEST_F(StoreTest, TreeBlobKeepsOneRow) {
  // Without a row the result is nullopt. This is how callers tell a tree that was never stored
  // from one stored empty, as checked further down.
  EXPECT_FALSE(store::ReadTreeBlob(db).has_value());
  store::WriteTreeBlob(db, Pattern(5000));
  store::WriteTreeBlob(db, store::Bytes{9, 8, 7});
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM CATS"), Table{{"1"}});
  EXPECT_EQ(store::ReadTreeBlob(db), std::optional<store::Bytes>(store::Bytes{9, 8, 7}));

  // An empty tree is still a row, read back as present and empty.
  store::WriteTreeBlob(db, store::Bytes{});
  const auto empty = store::ReadTreeBlob(db);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  // Binding a null pointer as a blob stores NULL, and an empty vector's data() may be null. The
  // type shows that a real blob of length 0 was stored.
  EXPECT_EQ(Rows(db, "SELECT typeof(DATA) FROM CATS"), Table{{"blob"}});
  EXPECT_TRUE(NoOpenStatements(db));
}

// ---- Busy retries ---------------------------------------------------------
// The retries of a connection without a busy timeout; the lock is held by a
// second connection of this thread, so SQLite's own wait could only time out.

struct BlobOperation {
  const char* name;
  std::function<void(store::Database&)> run;
};

// The operations expected to retry on a locked file. WriteTreeBlob is left out because it fails at
// the first refusal, as PlainStatementsDoNotRetry shows.
const BlobOperation kBlobOperations[] = {
    {"InsertPayload", [](store::Database& db) { store::InsertPayload(db, Pattern(10), 1); }},
    {"InsertPayloadStreamed",
     [](store::Database& db) {
       std::istringstream source("payload");
       store::InsertPayloadStreamed(db, source, 1);
     }},
    {"InsertPayloadStreamed from memory",
     [](store::Database& db) { store::InsertPayloadStreamed(db, Pattern(10), 1); }},
    {"ReadPayload", [](store::Database& db) { store::ReadPayload(db, 1); }},
    {"ReadTreeBlob", [](store::Database& db) { store::ReadTreeBlob(db); }},
};

TEST_F(StoreTest, BlobStepsRetryEightTimesThenFail) {
  // With SQLite's own wait switched off, each try comes back at once as busy, leaving the store's
  // retry loop as the one thing that is measured.
  db.SetBusyTimeout(0);
  sqlite3* other = OpenOther();
  // An exclusive transaction shuts out readers as well as writers here, so the two read operations
  // run into the lock too.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (const BlobOperation& op : kBlobOperations) {
    SCOPED_TRACE(op.name);
    std::vector<int> pauses;
    // The hook takes the place of the real pause and notes the length asked for. It refers to this
    // pass's vector, so it is set again for each operation.
    db.SetRetryPauseForTesting([&](int ms) { pauses.push_back(ms); });
    int code = 0;
    EXPECT_EQ(ErrorOf([&] {
                // ErrorOf returns just the message, so the SQLite code is noted on the way and the
                // error thrown on.
                try {
                  op.run(db);
                } catch (const store::StoreError& e) {
                  code = e.Code();
                  throw;
                }
              }),
              "database is locked");
    EXPECT_EQ(code, SQLITE_BUSY);
    // Eight tries have seven gaps between them, hence seven pauses of 10 ms and none after the
    // last failure.
    EXPECT_EQ(pauses, std::vector<int>(7, 10));
    EXPECT_TRUE(NoOpenStatements(db));
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(other);
}

TEST_F(StoreTest, PlainStatementsDoNotRetry) {
  db.SetBusyTimeout(0);
  sqlite3* other = OpenOther();
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  int pauses = 0;
  db.SetRetryPauseForTesting([&](int) { ++pauses; });
  EXPECT_EQ(ErrorOf([&] { db.ExecSQL("DELETE FROM CATS"); }), "database is locked");
  EXPECT_EQ(ErrorOf([&] { store::WriteTreeBlob(db, store::Bytes{1}); }), "database is locked");
  EXPECT_EQ(pauses, 0);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(other);
}

TEST_F(StoreTest, BlobStepSucceedsOnceTheLockIsReleased) {
  db.SetBusyTimeout(0);
  sqlite3* other = OpenOther();
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  int pauses = 0;
  db.SetRetryPauseForTesting([&](int) {
    // Releasing the lock from inside the pause makes the order exact without a second thread:
    // three tries fail, the lock goes during the third pause, and the fourth try succeeds.
    if (++pauses == 3) sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  const std::int64_t rowId = store::InsertPayload(db, store::Bytes{1, 2, 3}, 77);
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(Rows(db, "SELECT ClipID, hex(ITEM) FROM BLOBS WHERE ROWID=" + std::to_string(rowId)),
            (Table{{"77", "010203"}}));
  sqlite3_close_v2(other);
}

TEST_F(StoreTest, TheBusyTimeoutWaitsOutALockReleasedMeanwhile) {
  EXPECT_EQ(db.BusyTimeout(), store::Database::kBusyTimeoutMs);
  sqlite3* other = OpenOther();
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The main thread will be blocked inside SQLite's wait, so another thread has to release the
  // lock. The 200 ms must stay below the default busy timeout, and the main thread leaves this
  // connection alone until the join.
  std::thread releaser([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  // ExecSQL does not retry, so its success shows that SQLite's own wait outlasted the lock.
  db.ExecSQL("INSERT INTO CATS (data) VALUES (x'01')");
  EXPECT_EQ(store::ReadTreeBlob(db), std::optional<store::Bytes>(store::Bytes{1}));
  releaser.join();

  // A short wait for a scope: SQLite waits, the blob step does not try again
  // (that would wait as long once more for each try), and the connection
  // gets its own wait back.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  int pauses = 0;
  db.SetRetryPauseForTesting([&](int) { ++pauses; });
  {
    // Replaces the connection's wait with 20 ms until the end of the block. As this is not zero,
    // the store leaves the waiting to SQLite and the pause hook must stay unused.
    store::BusyWait shortWait(db, 20);
    EXPECT_EQ(ErrorOf([&] { store::ReadPayload(db, 1); }), "database is locked");
  }
  EXPECT_EQ(pauses, 0);
  EXPECT_EQ(db.BusyTimeout(), store::Database::kBusyTimeoutMs);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(other);
}

// ---- Changes made of several statements ---------------------------------

TEST_F(StoreTest, ARefusedCommitRollsTheWholeChangeBackAndTheNextOneCommits) {
  db.SetBusyTimeout(10);
  const std::string journal = db.Path() + "-journal";
  sqlite3* reader = OpenOther();
  // The open transaction keeps the reader's shared lock after its SELECT has ended. The writer can
  // still prepare its change, but the commit needs the file to itself and is refused.
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM CLIPDATA", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  store::NewClip clip;
  clip.name = "refused";
  // Big enough that the transaction has grown the file: a rollback to its
  // savepoint then leaves a commit that needs the lock the reader blocks.
  std::istringstream payload(std::string(100000, 'x'));
  EXPECT_EQ(ErrorOf([&] { store::InsertClip(db, clip, payload); }), "database is locked");
  // Autocommit is on when no transaction is open. If the refused change stayed open, the next
  // InsertClip would run inside it instead of committing by itself.
  EXPECT_TRUE(sqlite3_get_autocommit(db.Handle())) << "the transaction stayed open";
  EXPECT_FALSE(std::ifstream(journal).good()) << "its journal stayed";
  EXPECT_TRUE(NoOpenStatements(db));

  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  clip.name = "next";
  // The first attempt may have consumed its stream, so the next clip gets a fresh one.
  std::istringstream next("more");
  store::InsertClip(db, clip, next);
  // Committed: another connection sees it, and only it.
  Table seen;
  // Reads through the other connection, which sees committed rows only. The callback returns 0 to
  // go on to the next row.
  sqlite3_exec(reader, "SELECT Name FROM CLIPDATA",
               [](void* out, int, char** values, char**) {
                 static_cast<Table*>(out)->push_back({values[0]});
                 return 0;
               },
               &seen, nullptr);
  EXPECT_EQ(seen, (Table{{"next"}}));
  // The single blob belongs to "next": the refused clip's payload went together with its row.
  EXPECT_EQ(Rows(db, "SELECT count(*) FROM BLOBS"), (Table{{"1"}}));
  sqlite3_close_v2(reader);
}

TEST_F(StoreTest, AFailedInnerChangeLeavesTheOuterOneOpen) {
  // RAISE(ABORT) undoes the failing statement and keeps the transaction open, so whatever happens
  // to the outer change is up to the store.
  db.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON CATS BEGIN SELECT RAISE(ABORT, 'refused'); END");
  store::Savepoint outer(db);
  db.ExecSQL("INSERT INTO SETTINGS (NAME) VALUES ('kept')");
  EXPECT_EQ(ErrorOf([&] { store::WriteTreeBlob(db, store::Bytes{1}); }), "refused");
  // Autocommit still off means that the inner failure rolled back its own part and not the whole
  // transaction. The 'kept' row can then be committed.
  EXPECT_FALSE(sqlite3_get_autocommit(db.Handle()));
  outer.Commit();
  EXPECT_TRUE(sqlite3_get_autocommit(db.Handle()));
  EXPECT_EQ(Rows(db, "SELECT NAME FROM SETTINGS"), (Table{{"kept"}}));
}

TEST_F(StoreTest, ReplacedPayloadIsWholeOrNotAtAll) {
  db.ExecSQL("INSERT INTO CLIPDATA (Name, Size) VALUES ('clip', 3)");
  const std::int64_t clip = db.LastInsertRowId();
  store::InsertPayload(db, store::Bytes{1, 2, 3}, clip);

  store::ReplacePayload(db, clip, Pattern(5));
  // One row of length 5 shows that the old payload was replaced, not joined by a second one. The
  // clip's Size must change in the same step.
  EXPECT_EQ(Rows(db, "SELECT count(*), length(ITEM) FROM BLOBS"), (Table{{"1", "5"}}));
  EXPECT_EQ(Rows(db, "SELECT Size FROM CLIPDATA"), (Table{{"5"}}));

  // A new payload that cannot be written leaves the old one and its size.
  db.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON BLOBS BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(ErrorOf([&] { store::ReplacePayload(db, clip, Pattern(9)); }), "refused");
  // The trigger refuses the new row, so anything done to the old payload or to Size before that
  // point has to be rolled back.
  EXPECT_EQ(store::ReadPayload(db, clip), Pattern(5));
  EXPECT_EQ(Rows(db, "SELECT Size FROM CLIPDATA"), (Table{{"5"}}));
  EXPECT_TRUE(sqlite3_get_autocommit(db.Handle())) << "no change is left open";
  EXPECT_TRUE(NoOpenStatements(db));
}

TEST_F(StoreTest, SavepointsNestAndOnlyTheOutermostCommitWrites) {
  sqlite3* other = OpenOther();
  auto otherCount = [&] {
    // Starts at -1 so that a query that fails, for example on a lock, is not mistaken for a count
    // of 0.
    int count = -1;
    sqlite3_exec(other, "SELECT count(*) FROM CATS",
                 [](void* out, int, char** values, char**) {
                   *static_cast<int*>(out) = std::stoi(values[0]);
                   return 0;
                 },
                 &count, nullptr);
    return count;
  };
  {
    store::Savepoint outer(db);
    {
      store::Savepoint inner(db);
      db.ExecSQL("INSERT INTO CATS (data) VALUES (x'01')");
      // Committing an inner savepoint merely hands its changes to the outer one. The other
      // connection still counts 0 rows, and the row disappears when the outer one ends without a
      // commit.
      inner.Commit();
    }
    EXPECT_EQ(otherCount(), 0);
    // Left without a commit: the inner change goes too.
  }
  EXPECT_EQ(Rows(db, "SELECT count(*) FROM CATS"), (Table{{"0"}}));
  {
    store::Savepoint outer(db);
    db.ExecSQL("INSERT INTO CATS (data) VALUES (x'02')");
    outer.Commit();
  }
  EXPECT_EQ(otherCount(), 1);
  sqlite3_close_v2(other);
}

TEST_F(StoreTest, CommitWaitsForAReaderToFinish) {
  db.SetBusyTimeout(0);
  db.ExecSQL("INSERT INTO CLIPDATA (Name) VALUES ('clip')");
  const std::int64_t clip = db.LastInsertRowId();
  sqlite3* reader = OpenOther();
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM BLOBS", nullptr, nullptr, nullptr),
            SQLITE_OK);
  int pauses = 0;
  db.SetRetryPauseForTesting([&](int) {
    // The reader's shared lock lets the change be prepared but not committed. It is released
    // during the second pause, so the third try goes through.
    if (++pauses == 2) sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  });
  // The clip has no payload yet, so this also shows that replacing nothing stores the new payload.
  store::ReplacePayload(db, clip, store::Bytes{7});
  EXPECT_EQ(pauses, 2);
  EXPECT_EQ(Rows(db, "SELECT hex(ITEM) FROM BLOBS"), (Table{{"07"}}));
  sqlite3_close_v2(reader);
}

}  // namespace

// A change larger than the cache, made on one connection, while another
// reads: by default the change spills to the file and locks the reader out
// until it commits; kept in memory, the reader reads the file as it was.
TEST(StoreChangesInMemory, ALargeChangeLetsOtherConnectionsReadUntilItCommits) {
  for (const bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "kept in memory" : "spilled");
    storetest::TempDir dir;
    store::Database writer;
    writer.Open(dir.File("clips.db3"));
    writer.ExecSQL("CREATE TABLE t (v BLOB); PRAGMA cache_size = 20;");
    store::Database reader;
    reader.Open(dir.File("clips.db3"));
    reader.SetBusyTimeout(0);
    // Filled in one of the two passes only. It is declared before the savepoint, so it is
    // destroyed after it and stays in force through the commit.
    std::optional<store::ChangesInMemory> keep;
    if (inMemory) keep.emplace(writer);
    store::Savepoint change(writer);
    store::Statement insert = writer.Prepare("INSERT INTO t VALUES (zeroblob(4000))");
    for (int i = 0; i < 500; ++i) {  // about 500 pages, the cache holds 20
      insert.Step();
      // A finished statement is reset before it runs again, which lets one prepared insert add all
      // 500 rows.
      insert.Reset();
    }
    bool read = false;
    // A reader that is locked out throws and leaves read false. Otherwise the count must be 0, the
    // table as it was before the change. The statement's scope ends with the block, so its read
    // lock is gone before the writer commits.
    try {
      store::Statement count = reader.Prepare("SELECT COUNT(*) FROM t");
      read = count.Step() && count.ColumnInt64(0) == 0;
    } catch (const store::StoreError&) {
    }
    EXPECT_EQ(read, inMemory);
    change.Commit();
  }
}
