/*
 * Runs the store's clip and category functions on an SQLite file and checks both what they return
 * and what plain SQL then finds in the tables. The fixture opens a store and makes its tables, and
 * its helpers add clips and hotkeys to it. One table of calls is replayed under an SQLite trace to
 * look at the statement texts, while other tests drop tables or add refusing triggers to see how a
 * failure comes out. The two tests at the end need no store and check how stored type names are
 * read.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "store/clip_kind.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using storetest::NoOpenStatements;
using storetest::Rows;
using Table = std::vector<std::vector<std::string>>;

// GoogleTest builds a new fixture object for each test, so no test sees the rows of another and
// ids start over.
class ClipRepositoryTest : public ::testing::Test {
 protected:
  // The tables must exist before AddClip or SetHotkey runs, and a failure here throws before the
  // test body starts.
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
  }

  // Uses the name as the payload too, and returns the new clip's id. The size is left at its
  // default, so the stored size is 0 even though a clip named "first" has a payload of five bytes.
  std::int64_t AddClip(std::int64_t category, const std::string& name) {
    store::NewClip clip;
    clip.categoryId = category;
    clip.name = name;
    clip.type = "Text";
    std::istringstream payload(name);
    return store::InsertClip(db, clip, payload);
  }

  // Writes the two hotkey columns with plain SQL, so the tests can store values such as NULL or an
  // empty string without going through the store's own update.
  void SetHotkey(std::int64_t clipId, const char* chars, int action) {
    store::Statement update =
        db.Prepare("UPDATE CLIPDATA SET HotkeyChars=?, HotkeyAction=? WHERE ROWID=?");
    // A parameter that is not bound counts as NULL in SQLite, so passing nullptr stores NULL,
    // which is not the same as passing "".
    if (chars) update.BindText(1, chars);
    update.BindInt64(2, action);
    update.BindInt64(3, clipId);
    update.Step();
  }

  // Members are destroyed in reverse order, so db goes before dir and lets go of its file before
  // the folder object is destroyed. Keep dir declared first.
  storetest::TempDir dir;
  store::Database db;
};

// Every call the program makes with ids, on a store whose ids are large
// numbers that can be looked for in the statement texts.
const std::vector<std::function<void(store::Database&, std::int64_t clip, std::int64_t category)>>
    kCallsWithIds = {
        [](store::Database& db, std::int64_t, std::int64_t category) {
          // Both values of the flag are run, so a statement text used for just one of them is
          // traced as well.
          for (bool hotkeyItemsOnly : {false, true}) {
            store::ReadClipsOfCategory(db, category, hotkeyItemsOnly,
                                       [](const store::ClipRecord&) {});
            store::ReadClipIdsOfCategory(db, category, hotkeyItemsOnly);
          }
          store::CountClipsInCategory(db, category);
          store::NewestClipOfCategory(db, category);
          store::ReadCategoryName(db, category);
          store::CategoryExists(db, category);
        },
        [](store::Database& db, std::int64_t clip, std::int64_t) {
          // These calls need the clip's row to be there, which is why the group that deletes it
          // comes last in the table.
          store::ReadClipDates(db, {clip});
          store::ReadClipsById(db, {clip}, [](const store::ClipRecord&) {});
          store::ReadClipNames(db, {clip});
          store::ReadClipType(db, clip);
          store::ReadClip(db, clip);
          store::ReadClipNotes(db, clip);
          store::SetClipNotes(db, clip, "notes");
          store::ReadClipDetails(db, clip);
          store::FindOtherClipWithHotkey(db, "1A", clip);
          store::UpdateClipProperties(db, clip, {"n", "w", "u", "notes", "1A", 1});
          store::ReadPayload(db, clip);
          store::WriteBackClip(db, clip, store::Bytes{1, 2}, "RTF");
        },
        [](store::Database& db, std::int64_t clip, std::int64_t category) {
          // The order matters: the rows are changed first and deleted last. The child is inserted
          // under the category and is not itself in the list to delete, so it is the one category
          // row left at the end.
          store::MoveClipToCategory(db, clip, category);
          store::RenameCategory(db, category, "Renamed");
          store::SetCategoryParent(db, category, category + 1);
          store::InsertCategory(db, category, "Child", "N00000");
          store::DeleteClipForGood(db, clip);
          store::DeleteCategoriesWithClips(db, {category});
        },
};

// Ids must reach SQLite as bound parameters. The test runs the whole call table under a trace and
// then looks for the digits of both ids in the statement texts.
TEST_F(ClipRepositoryTest, AnIdNeverBecomesPartOfTheStatementText) {
  const std::int64_t category = 987654321;
  // These inserts do carry the ids in their text, so they have to run before the trace is switched
  // on.
  db.ExecSQL("INSERT INTO CATEGORIES (ROWID, ParentID, CatName) VALUES (987654321, 0, 'Big')");
  db.ExecSQL("INSERT INTO CLIPDATA (ROWID, CatID, Name) VALUES (123456789, 987654321, 'clip')");
  const std::int64_t clip = 123456789;

  std::vector<std::string> statements;
  // The trace calls back when a statement starts to run. The vector is handed over as the context
  // pointer, because a lambda passed as a C callback cannot capture anything.
  sqlite3_trace_v2(
      db.Handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* stmt, void*) -> int {
        // sqlite3_sql gives the text as it was prepared, with a ? where a value is bound. The
        // expanded text would show the bound ids and make the check below fail for correct
        // statements.
        static_cast<std::vector<std::string>*>(context)->push_back(
            sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        return 0;
      },
      &statements);
  for (const auto& call : kCallsWithIds) call(db, clip, category);
  // A zero mask turns the trace off. It must be off before the vector goes out of scope, since the
  // callback would otherwise write through a dangling pointer, and it also keeps the checking
  // queries below out of the list.
  sqlite3_trace_v2(db.Handle(), 0, nullptr, nullptr);

  // Without this the loop would pass on an empty list, for example if the trace had not been
  // installed.
  ASSERT_GT(statements.size(), 15u);
  for (const std::string& sql : statements) {
    EXPECT_EQ(sql.find("987654321"), std::string::npos) << sql;
    EXPECT_EQ(sql.find("123456789"), std::string::npos) << sql;
  }
  // The calls did their work on those rows.
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM CLIPDATA"), Table{{"0"}});
  // The renamed category is gone, and the child still carries the deleted category's id as its
  // parent.
  EXPECT_EQ(Rows(db, "SELECT CatName, ParentID FROM CATEGORIES"), (Table{{"Child", "987654321"}}));
}

// Separates two outcomes: a row that is not there gives an empty value, while a statement SQLite
// cannot prepare gives a StoreError carrying SQLite's message.
TEST_F(ClipRepositoryTest, AMissingRowReadsAsNothingButABrokenStatementThrows) {
  const std::int64_t gone = AddClip(1, "gone");
  store::DeleteClipForGood(db, gone);
  EXPECT_EQ(store::ReadClipType(db, gone), std::nullopt);
  EXPECT_FALSE(store::ReadClip(db, gone).has_value());
  EXPECT_EQ(store::ReadClipNotes(db, gone), "");
  EXPECT_TRUE(store::ReadPayload(db, gone).empty());
  EXPECT_TRUE(store::ReadClipDates(db, {gone}).empty());
  // The deleted clip was the only one in category 1, so the category has no newest clip.
  EXPECT_EQ(store::NewestClipOfCategory(db, 1), std::nullopt);
  EXPECT_EQ(store::ReadCategoryName(db, 5), "");
  // Creating the tables adds no top-level category called Trash, so a new store has none to find.
  EXPECT_EQ(store::FindTopLevelCategory(db, "Trash"), std::nullopt);
  EXPECT_EQ(store::ReadTreeBlob(db), std::nullopt);

  // A store whose tables are gone: every read names what is missing.
  db.ExecSQL("DROP TABLE CLIPDATA; DROP TABLE BLOBS; DROP TABLE CATEGORIES; DROP TABLE CATS");
  // The message repeats the table name as the statement spells it. That is why "Blobs" and
  // "Categories" stand beside "CLIPDATA" and "CATEGORIES", and why changing the case of a name in
  // a query changes the text expected here.
  const struct {
    const char* what;
    std::function<void()> read;
    const char* error;
  } broken[] = {
      {"clips", [&] { store::ReadClipsOfCategory(db, 1, false, [](const store::ClipRecord&) {}); },
       "no such table: CLIPDATA"},
      {"type", [&] { store::ReadClipType(db, gone); }, "no such table: CLIPDATA"},
      {"clip", [&] { store::ReadClip(db, gone); }, "no such table: CLIPDATA"},
      {"notes", [&] { store::ReadClipNotes(db, gone); }, "no such table: CLIPDATA"},
      {"hotkeys", [&] { store::ReadClipHotkeys(db, 255); }, "no such table: CLIPDATA"},
      {"count", [&] { store::CountClipsInCategory(db, 1); }, "no such table: CLIPDATA"},
      {"payload", [&] { store::ReadPayload(db, gone); }, "no such table: Blobs"},
      {"categories", [&] { store::ReadCategories(db); }, "no such table: Categories"},
      {"name", [&] { store::ReadCategoryName(db, 1); }, "no such table: CATEGORIES"},
      {"tree", [&] { store::ReadTreeBlob(db); }, "no such table: CATS"},
  };
  // The failure is recorded when read returns normally, and the trace names the entry, so one
  // wrong entry does not hide the ones after it.
  for (const auto& c : broken) {
    SCOPED_TRACE(c.what);
    try {
      c.read();
      ADD_FAILURE() << "no error";
    } catch (const store::StoreError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // A read that threw must have given up its statement too, not just the reads that came back
  // normally.
  EXPECT_TRUE(NoOpenStatements(db));
}

// The list's row of a written-back clip is read again: it must be the
// record the category's listing gives, with the new size and type.
TEST_F(ClipRepositoryTest, AClipReadsAsItsCategoryListsItAfterAWriteBack) {
  const std::int64_t first = AddClip(4, "first");
  const std::int64_t edited = AddClip(4, "edited");
  SetHotkey(edited, "F9", 1);
  // Parentheses pick the constructor that takes a count and a value, so this is 1234 bytes of 'x'.
  // The clip had the type "Text", so type and size both change.
  store::WriteBackClip(db, edited, store::Bytes(1234, 'x'), "Drop Files");

  std::vector<store::ClipRecord> listed;
  store::ReadClipsOfCategory(db, 4, false,
                             [&](const store::ClipRecord& clip) { listed.push_back(clip); });
  ASSERT_EQ(listed.size(), 2u);
  for (const store::ClipRecord& expected : listed) {
    // The single read and the listing are separate functions, so their records are compared field
    // by field for both clips, the edited one and the untouched one.
    const std::optional<store::ClipRecord> read = store::ReadClip(db, expected.id);
    ASSERT_TRUE(read.has_value());
    // std::tie builds tuples of references, so the comparison covers exactly the fields named. A
    // field added to the record is not compared until it is added on both sides.
    EXPECT_EQ(std::tie(read->id, read->name, read->size, read->date, read->window, read->type,
                       read->url, read->hotkeyChars),
              std::tie(expected.id, expected.name, expected.size, expected.date, expected.window,
                       expected.type, expected.url, expected.hotkeyChars));
  }
  const std::optional<store::ClipRecord> read = store::ReadClip(db, edited);
  EXPECT_EQ(read->size, "1234");
  EXPECT_EQ(read->type, "Drop Files");
  EXPECT_EQ(read->hotkeyChars, "F9");
  EXPECT_EQ(store::ReadClip(db, first)->size, "0");
  EXPECT_TRUE(NoOpenStatements(db));
}

// A clip counts as having a hotkey when its characters are neither NULL nor the empty string. A
// single blank is a value, and action 0 does not exclude the clip.
TEST_F(ClipRepositoryTest, HotkeysAreTheClipsWithAValueInIdOrderUpToTheLimit) {
  const std::int64_t none = AddClip(1, "none");
  const std::int64_t empty = AddClip(1, "empty");
  const std::int64_t blank = AddClip(2, "blank");
  const std::int64_t f12 = AddClip(3, "f12");
  // Both clips get action 1, so it is the missing characters that keep them out of the result and
  // not a zero action.
  SetHotkey(none, nullptr, 1);
  SetHotkey(empty, "", 1);
  SetHotkey(blank, " ", 0);
  SetHotkey(f12, "F12", 2);

  const std::vector<store::ClipHotkey> all = store::ReadClipHotkeys(db, 255);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].clipId, blank);
  EXPECT_EQ(all[0].chars, " ");
  EXPECT_EQ(all[0].action, 0);
  EXPECT_EQ(all[1].clipId, f12);
  EXPECT_EQ(all[1].chars, "F12");
  EXPECT_EQ(all[1].action, 2);

  // With a limit of 1 the lower id wins, so "blank" is kept and "f12" is cut.
  const std::vector<store::ClipHotkey> first = store::ReadClipHotkeys(db, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].clipId, blank);
}

TEST_F(ClipRepositoryTest, HotkeysComeInIdOrderThroughTheirIndex) {
  // Ids ascending while the values descend: an index walk alone would reverse them.
  const std::vector<std::int64_t> ids = {AddClip(1, "z"), AddClip(1, "m"), AddClip(1, "a")};
  // In value order the clips would come as A, M, Z, which is ids[2], ids[1], ids[0], the reverse
  // of what is wanted.
  SetHotkey(ids[0], "Z", 0);
  SetHotkey(ids[1], "M", 0);
  SetHotkey(ids[2], "A", 0);
  std::vector<std::int64_t> read;
  for (const store::ClipHotkey& hotkey : store::ReadClipHotkeys(db, 255))
    read.push_back(hotkey.clipId);
  EXPECT_EQ(read, ids);
  // The limit has to apply after the ordering by id. Taking the first two by value would keep A
  // and M, and putting those in id order would end with ids[2].
  EXPECT_EQ(store::ReadClipHotkeys(db, 2).back().clipId, ids[1]);

  std::string plan;
  // The unary plus stops SQLite from using the table's own rowid order for the sort, which leaves
  // it free to find the rows through the hotkey index. The last column of each plan row holds the
  // description.
  for (const auto& row : Rows(db, "EXPLAIN QUERY PLAN SELECT HotKeyChars, HotKeyAction, ROWID "
                                   "FROM CLIPDATA WHERE HotKeyChars<>'' ORDER BY +ROWID LIMIT 9"))
    plan += row.back() + "; ";
  EXPECT_NE(plan.find("USING INDEX CLIPDATA_HotkeyChars"), std::string::npos) << plan;
}

// Reading by id takes a long list holding one deleted id and one that never existed. Both are left
// out of the result without an error.
TEST_F(ClipRepositoryTest, ClipsReadByIdAreThoseStillThereInAnyNumber) {
  std::vector<std::int64_t> ids;
  // Odd i go to category 2 and even i to category 1, so of the numbers 0 to 1202 category 2 gets
  // 601 clips. The deleted ids[600] belongs to category 1 and does not disturb that count.
  for (int i = 0; i < 1203; ++i) ids.push_back(AddClip(i % 2 + 1, "clip " + std::to_string(i)));
  store::DeleteClipForGood(db, ids[600]);
  std::vector<std::int64_t> wanted = ids;
  wanted.push_back(999999);  // never was

  std::map<std::int64_t, std::string> read;
  store::ReadClipsById(db, wanted, [&](const store::ClipRecord& clip) { read[clip.id] = clip.name; });
  EXPECT_EQ(read.size(), ids.size() - 1);
  // The count comes before the lookups below because operator[] on a map inserts a missing key.
  EXPECT_EQ(read.count(ids[600]), 0u);
  EXPECT_EQ(read[ids[0]], "clip 0");
  EXPECT_EQ(read[ids[1202]], "clip 1202");
  const auto names = store::ReadClipNames(db, wanted);
  EXPECT_EQ(names.size(), ids.size() - 1);
  EXPECT_EQ(names.count(ids[600]), 0u);
  EXPECT_EQ(names.at(ids[1202]), "clip 1202");

  // A category's ids, newest first.
  const std::vector<std::int64_t> second = store::ReadClipIdsOfCategory(db, 2, false);
  ASSERT_EQ(second.size(), 601u);
  EXPECT_EQ(second.front(), ids[1201]);
  EXPECT_EQ(second.back(), ids[1]);
  // Walking backwards must give ascending ids, which means the list itself runs from the highest
  // id to the lowest.
  EXPECT_TRUE(std::is_sorted(second.rbegin(), second.rend()));
  SetHotkey(ids[3], "F3", 0);
  EXPECT_EQ(store::ReadClipIdsOfCategory(db, 2, true), std::vector<std::int64_t>{ids[3]});
  EXPECT_TRUE(NoOpenStatements(db));
}

// One call deletes several clips with their payloads, and either the whole list goes or none of it
// does.
TEST_F(ClipRepositoryTest, DeletingClipsTakesTheirPayloadsAndIsOneChange) {
  const std::int64_t a = AddClip(1, "a");
  const std::int64_t b = AddClip(1, "b");
  const std::int64_t c = AddClip(2, "c");
  // A payload row left from a clip whose record is already gone.
  store::InsertPayload(db, store::Bytes{9}, 77);

  // A refusal on the last clip undoes the deletes before it.
  db.ExecSQL("CREATE TRIGGER refuse BEFORE DELETE ON CLIPDATA WHEN OLD.Name = 'b' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The order in the list matters: a and the stray payload 77 come before b, so there is work to
  // undo when the trigger refuses b.
  EXPECT_THROW(store::DeleteClipsForGood(db, {a, 77, b}), store::StoreError);
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM CLIPDATA"), Table{{"3"}});
  EXPECT_EQ(Rows(db, "SELECT ClipID FROM BLOBS ORDER BY ClipID"),
            (Table{{std::to_string(a)}, {std::to_string(b)}, {std::to_string(c)}, {"77"}}));
  // SQLite is in autocommit mode just when no transaction is open, so a nonzero result shows that
  // the failed call ended its own.
  EXPECT_TRUE(sqlite3_get_autocommit(db.Handle())) << "no change is left open";

  db.ExecSQL("DROP TRIGGER refuse");
  // The same list now goes through. Id 77 has no clip record, yet its payload is removed as well.
  store::DeleteClipsForGood(db, {a, 77, b});
  EXPECT_EQ(Rows(db, "SELECT Name FROM CLIPDATA"), Table{{"c"}});
  EXPECT_EQ(Rows(db, "SELECT ClipID FROM BLOBS"), Table{{std::to_string(c)}});
  EXPECT_TRUE(NoOpenStatements(db));
}

// Writing the blob inserts into CATS, where the trigger refuses it. The bytes 1, 2, 3 must still
// be there afterwards, so whatever the write did before the insert is undone.
TEST_F(ClipRepositoryTest, ATreeBlobThatCannotBeWrittenLeavesTheOldOne) {
  store::WriteTreeBlob(db, store::Bytes{1, 2, 3});
  db.ExecSQL(
      "CREATE TRIGGER refuse BEFORE INSERT ON CATS BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW(store::WriteTreeBlob(db, store::Bytes{4}), store::StoreError);
  EXPECT_EQ(store::ReadTreeBlob(db), std::optional<store::Bytes>(store::Bytes{1, 2, 3}));
}

// The name written for a kind must read back as that kind. Blanks, tabs and line ends around a
// stored type are ignored, but case counts and the whole name must match, so "bitmap" and "Bitmap
// Image" are not images.
TEST(ClipKind, StoredTypesNameTheirKindWithBlanksAroundIgnored) {
  for (const store::ClipKind kind :
       {store::ClipKind::Rtf, store::ClipKind::Text, store::ClipKind::Bitmap,
        store::ClipKind::Metafile, store::ClipKind::DropFiles}) {
    EXPECT_EQ(store::KindOfType(store::TypeName(kind)), kind) << store::TypeName(kind);
  }
  const struct {
    const char* type;
    bool image;
  } cases[] = {
      {"Bitmap", true}, {"Metafile", true}, {" Bitmap\r\n", true}, {"\tMetafile ", true},
      {"bitmap", false}, {"Text", false},   {"Drop Files", false}, {"", false},
      {"Bitmap Image", false},
  };
  for (const auto& c : cases) EXPECT_EQ(store::IsImageType(c.type), c.image) << c.type;
}

// The same reading of the type applies here: " RTF\r\n" takes appended text, while "text" and
// "Text Image" do not.
TEST(ClipKind, AppendedTextGoesOnlyOntoTextAndRichText) {
  const struct {
    const char* type;
    bool takes;
  } cases[] = {
      {"Text", true},       {"RTF", true},     {" RTF\r\n", true}, {"\tText ", true},
      {"Bitmap", false},    {"Metafile", false}, {"Drop Files", false}, {"text", false},
      {"", false},          {"Text Image", false},
  };
  for (const auto& c : cases) EXPECT_EQ(store::TakesAppendedText(c.type), c.takes) << c.type;
}

}  // namespace
