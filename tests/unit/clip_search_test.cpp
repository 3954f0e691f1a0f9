/*
 * Checks searching and filtering of clips, and the index table that speeds them up. A search
 * either asks the index or reads the clips themselves, depending on a flag on the database object,
 * and the first fixture runs both ways and demands the same ids. The second fixture starts with
 * the flag on and follows the index through writes, deletes, changes made by other programs and
 * failed writes. Rows of deleted clips stay in the index until a later call removes them in
 * batches, so several tests look at the time in between.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "browse/clip_search.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store/search_index.h"
#include "store_test_support.h"
#include "text/rtf.h"

namespace {

using browse::SearchField;
using Ids = std::vector<std::int64_t>;

// Keeps the order of the records, so comparing two id lists also compares the order of the hits.
Ids IdsOf(const std::vector<store::ClipRecord>& clips) {
  Ids ids;
  for (const store::ClipRecord& clip : clips) ids.push_back(clip.id);
  return ids;
}

// Search and Filter leave the index flag on when they return, so a test that needs the slow path
// afterwards has to turn it off again.
class ClipSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
  }

  // Static and without side effects, so tests that open their own databases can use it as well.
  static store::NewClip Row(std::int64_t category, const std::string& name, const std::string& type,
                             const std::string& payload, const std::string& window = "",
                             const std::string& url = "") {
    store::NewClip clip;
    clip.categoryId = category;
    clip.name = name;
    clip.type = type;
    // The size is the caller's to give, since InsertClip stores this value: a payload of "fine" is
    // stored with size 4.
    clip.size = static_cast<std::int64_t>(payload.size());
    // One fixed date for the clips means index rows of two different clips can be compared without
    // the date getting in the way.
    clip.date = "15/12/2026 10:00:00";
    clip.window = window;
    clip.url = url;
    return clip;
  }
  std::int64_t Add(std::int64_t category, const std::string& name, const std::string& type,
                   const std::string& payload, const std::string& window = "",
                   const std::string& url = "") {
    // This overload takes the payload as a stream, while AddFromMemory hands over the bytes. One
    // of the tests below compares what the two leave behind.
    std::istringstream stream(payload);
    return store::InsertClip(db, Row(category, name, type, payload, window, url), stream);
  }
  // The same clip written from the payload in memory, indexed without reading it back.
  std::int64_t AddFromMemory(std::int64_t category, const std::string& name,
                             const std::string& type, const std::string& payload) {
    return store::InsertClip(db, Row(category, name, type, payload),
                             store::Bytes(payload.begin(), payload.end()));
  }

  // Ids found by the index when it is current, and by reading the clips
  // when it is not; the two must agree.
  Ids Search(SearchField field, const std::string& text, std::optional<std::int64_t> category) {
    return BothPaths([&] { return IdsOf(browse::SearchClips(db, {text, field, category})); });
  }
  Ids Filter(const std::string& text, std::size_t limit) {
    return BothPaths([&] { return IdsOf(browse::FilterClips(db, text, limit)); });
  }
  template <typename F>
  Ids BothPaths(F find) {
    // The slow path runs first and the flag ends up on, whatever it was before. A mismatch is
    // reported without stopping the test, and the caller still compares the index's answer with
    // its expected ids.
    db.SetSearchIndexCurrent(false);
    const Ids slow = find();
    db.SetSearchIndexCurrent(true);
    const Ids fast = find();
    EXPECT_EQ(slow, fast) << "the index and the clips disagree";
    return fast;
  }

  storetest::TempDir dir;
  store::Database db;
};

// One small set of clips is searched with many texts. Names match with LIKE wildcards, payload
// text matches literally, and both fold ASCII letters.
TEST_F(ClipSearchTest, FindsWhatTheMatchRulesSay) {
  const std::int64_t report = Add(1, "Monthly REPORT", "Text", "quarterly numbers, say \"hi\"");
  const std::int64_t items = Add(1, "500 items", "RTF",
                                 text::RtfFromPlainText("Meeting at noon\r\nwith the TEAM",
                                                        "Arial", 10));
  const std::int64_t picture = Add(2, "picture", "Bitmap", "BM report team");
  const std::int64_t notes =
      Add(2, "notes", "Text", "50% off; \xC3\x84rger", "Notepad", "http://example.com/report");
  // A clip with neither name nor text, to show that an empty name pattern matches it too, while an
  // empty text search finds nothing.
  const std::int64_t empty = Add(2, "", "Text", "");
  store::SetClipNotes(db, notes, "call back");

  // A category of nullopt searches the whole store. "team" finds the RTF clip that way but nothing
  // in category 2, because that clip is in category 1.
  struct Case {
    SearchField field;
    std::string text;
    std::optional<std::int64_t> category;
    Ids hits;
  };
  // As a name pattern "50%" means 50 and then anything, so it finds "500 items". As payload text
  // it needs a real percent sign and finds "50% off". "report" has no payload hit, because it
  // stands in a name, in a URL and in an image's bytes, and none of these is payload text.
  const Case cases[] = {
      {SearchField::Name, "report", std::nullopt, {report}},
      {SearchField::Name, "50%", std::nullopt, {items}},  // % is a wildcard
      {SearchField::Name, "it_ms", std::nullopt, {items}},
      {SearchField::Name, "", std::nullopt, {report, items, picture, notes, empty}},
      {SearchField::Name, "ITEMS", 1, {items}},
      {SearchField::Name, "report", 2, {}},
      {SearchField::Window, "note", std::nullopt, {notes}},
      {SearchField::Url, "EXAMPLE", 2, {notes}},
      {SearchField::Comments, "CALL", std::nullopt, {notes}},
      {SearchField::Text, "team", std::nullopt, {items}},  // inside RTF, never an image
      {SearchField::Text, "noon\r\nwith", std::nullopt, {items}},
      {SearchField::Text, "team", 2, {}},
      {SearchField::Text, "", std::nullopt, {}},
      {SearchField::Text, "50%", std::nullopt, {notes}},  // no wildcard in a text search
      {SearchField::Text, "5_%", std::nullopt, {}},
      {SearchField::Text, "50_ off", std::nullopt, {}},  // the index's candidate, not a hit
      {SearchField::Text, "\"hi\"", std::nullopt, {report}},
      {SearchField::Text, "e", std::nullopt, {report, items, notes}},
      {SearchField::Text, "RGER", std::nullopt, {notes}},
      {SearchField::Text, "\xC3\xA4rger", std::nullopt, {}},  // only a-z fold
      {SearchField::Text, "report", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Search(c.field, c.text, c.category), c.hits)
        << "field " << static_cast<int>(c.field) << " text '" << c.text << "'";
  }
}

// The filter looks in the name and the payload text together and takes a limit.
TEST_F(ClipSearchTest, FiltersByNameOrTextNewestFirst) {
  const std::int64_t report = Add(1, "Monthly REPORT", "Text", "quarterly numbers");
  const std::int64_t team =
      Add(1, "meeting", "RTF", text::RtfFromPlainText("with the TEAM", "Arial", 10));
  const std::int64_t picture = Add(2, "picture", "Bitmap", "BM report");
  const std::int64_t umlaut = Add(3, "notes", "Text", "\xC3\x84rger");

  struct Case {
    std::string text;
    std::size_t limit;
    Ids hits;
  };
  // "e" hits four clips: "notes" and "picture" by name, "meeting" by name and "quarterly numbers"
  // by its text. Limit 2 keeps the two newest. An empty text or a limit of 0 gives nothing. In the
  // last two rows RGER folds to rger, but the two-byte letter before it must match exactly.
  const Case cases[] = {
      {"report", 10, {report}},
      {"TEAM", 10, {team}},
      {"e", 10, {umlaut, picture, team, report}},
      {"e", 2, {umlaut, picture}},
      {"e", 0, {}},
      {"", 10, {}},
      {"\xC3\x84RGER", 10, {umlaut}},
      {"\xC3\xA4RGER", 10, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Filter(c.text, c.limit), c.hits) << "text '" << c.text << "' limit " << c.limit;
  }
}

TEST_F(ClipSearchTest, SlowPathReportsItsProgress) {
  for (int i = 0; i < 100; ++i) Add(1, "clip", "Text", "some text");
  // With the flag on the search would ask the index and not read the clips one after another.
  db.SetSearchIndexCurrent(false);
  std::vector<std::size_t> seen;
  browse::SearchClips(db, {"text", SearchField::Text, std::nullopt},
                      [&seen](std::size_t n) { seen.push_back(n); });
  ASSERT_FALSE(seen.empty());
  // The last number reported equals the number of clips, so progress runs to the end.
  EXPECT_EQ(seen.back(), 100u);
}

// ---- Keeping the index in step ---------------------------------------------------

class SearchIndexTest : public ClipSearchTest {
 protected:
  // Zero lies below the first id, and 1000 is far above the number of clips these tests add, so
  // this gives the full list of stale ids.
  Ids Stale() { return store::StaleIndexedClips(db, 0, 1000); }
  // Counts the rows really in the index, including those of deleted clips that still wait for
  // removal.
  std::int64_t IndexRows() {
    return std::stoll(storetest::Rows(db, "SELECT COUNT(*) FROM CLIPSEARCH")[0][0]);
  }
  // Searches once with the flag as it stands. Search would run both paths and turn the flag on,
  // which would hide a test's own setting.
  Ids TextHits(const std::string& text) {
    return IdsOf(browse::SearchClips(db, {text, SearchField::Text, std::nullopt}));
  }
  void SetUp() override {
    ClipSearchTest::SetUp();
    db.SetSearchIndexCurrent(true);
  }
};

// Takes two clips through write-back, payload replacement, a rename and deletion, and checks after
// the writes that the index finds the new content and not the old.
TEST_F(SearchIndexTest, EveryClipWriteKeepsItsRowInStep) {
  const std::int64_t a = Add(1, "alpha", "Text", "first words");
  const std::int64_t b = Add(2, "beta", "Text", "second words");
  EXPECT_EQ(TextHits("words"), (Ids{a, b}));

  store::WriteBackClip(db, a, store::Bytes{'e', 'd', 'i', 't', 'e', 'd'}, "Text");
  EXPECT_EQ(TextHits("edited"), Ids{a});
  EXPECT_EQ(TextHits("first"), Ids{});

  // Writing back as a picture leaves no text to find.
  store::WriteBackClip(db, a, store::Bytes{'e', 'd', 'i', 't', 'e', 'd'}, "Bitmap");
  EXPECT_EQ(TextHits("edited"), Ids{});

  // This call changes the payload without giving a type, and the clip's text must still be indexed
  // anew.
  store::ReplacePayload(db, b, store::Bytes{'a', 'p', 'p', 'e', 'n', 'd', 'e', 'd'});
  EXPECT_EQ(TextHits("appended"), Ids{b});

  store::ClipPropertiesUpdate update;
  update.name = "gamma";
  store::UpdateClipProperties(db, b, update);
  EXPECT_EQ(IdsOf(browse::SearchClips(db, {"gam", SearchField::Name, std::nullopt})), Ids{b});
  EXPECT_EQ(IdsOf(browse::FilterClips(db, "gamma", 10)), Ids{b});
  EXPECT_EQ(Stale(), Ids{});

  // Two ways of deleting are used: clip a by its id, and clip b along with its category.
  store::DeleteClipForGood(db, a);
  store::DeleteCategoriesWithClips(db, {2});
  // Their rows wait to be removed, and no search sees them meanwhile.
  EXPECT_EQ(IndexRows(), 2);
  EXPECT_EQ(Filter("words", 10), Ids{});
  EXPECT_EQ(Search(SearchField::Name, "gam", std::nullopt), Ids{});
  // The return value is the number of rows removed, here one for each deleted clip.
  EXPECT_EQ(store::RemoveWaitingIndexRows(db, 10), 2u);
  EXPECT_EQ(IndexRows(), 0);
  EXPECT_TRUE(store::SearchIndexComplete(db));
}

// ---- Trusting the index at open -----------------------------------------------

// Whether a start trusts the index after the store was changed by another
// program (any SQLite, through the triggers) or left without a part.
TEST_F(SearchIndexTest, AStartTrustsTheIndexOnlyWhenNothingChangedBehindItsBack) {
  struct Case {
    const char* what;
    const char* sql;  // run by "another program" between two starts
    bool trusted;
  };
  // Notes, category and hotkey are not part of an index row, so changing them costs nothing. Name
  // and date are, and the type decides whether a payload has text at all. The last cases damage
  // the bookkeeping itself: a missing trigger, table or state row, a second state row, or a change
  // count that has moved on.
  const std::vector<Case> cases = {
      {"nothing", "", true},
      {"notes", "UPDATE CLIPDATA SET Notes='n'", true},
      {"a move", "UPDATE CLIPDATA SET CatID=7", true},
      {"a hotkey", "UPDATE CLIPDATA SET HotkeyChars='Q'", true},
      {"a rename", "UPDATE CLIPDATA SET Name='other'", false},
      {"a date", "UPDATE CLIPDATA SET Date='01/01/2020 00:00:00'", false},
      {"a type", "UPDATE CLIPDATA SET Type='Bitmap'", false},
      {"a clip added", "INSERT INTO CLIPDATA (CatID, Name) VALUES (1, 'x')", false},
      {"a clip deleted", "DELETE FROM CLIPDATA", false},
      {"a payload edited", "UPDATE BLOBS SET ITEM=X'41'", false},
      {"a payload added", "INSERT INTO BLOBS (ClipID, ITEM) VALUES (99, X'41')", false},
      {"a payload deleted", "DELETE FROM BLOBS", false},
      {"a trigger dropped", "DROP TRIGGER CLIPSEARCH_ClipChanged", false},
      {"the state dropped (an earlier version's store)", "DROP TABLE CLIPSEARCHSTATE", false},
      {"the index dropped", "DROP TABLE CLIPSEARCH", false},
      {"the state counted on", "UPDATE CLIPSEARCHSTATE SET Changes=Changes+1", false},
      {"a second state row", "INSERT INTO CLIPSEARCHSTATE SELECT * FROM CLIPSEARCHSTATE", false},
      {"the state row deleted", "DELETE FROM CLIPSEARCHSTATE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so the damage done by one cannot reach the next.
    storetest::TempDir folder;
    const std::string path = folder.File("stashling.db3");
    {
      store::Database first;
      first.Open(path);
      store::CreateTables(first);
      EXPECT_TRUE(first.SearchIndexCurrent()) << "a new store's index is complete";
      std::istringstream payload("some words");
      // The second clip is added and deleted straight away, which leaves its index row waiting for
      // removal. The trusted cases therefore also show that a waiting row does not cost the index
      // its trust.
      store::InsertClip(first, Row(1, "clip", "Text", "some words"), payload);
      store::DeleteClipForGood(first, store::InsertClip(first, Row(1, "gone", "Text", "x"),
                                                        store::Bytes{'x'}));
    }
    {
      store::Database other;
      // Opened without CreateTables, so nothing gets repaired here and the change is seen only
      // through what the file itself contains.
      other.Open(path);
      other.ExecSQL(c.sql);
    }
    store::Database next;
    next.Open(path);
    // This call is the start under test. It restores what is missing and decides on the flag,
    // which nothing else in this block sets.
    store::CreateTables(next);
    EXPECT_EQ(next.SearchIndexCurrent(), c.trusted);
    EXPECT_EQ(store::SearchIndexComplete(next), c.trusted);
    // What follows is about getting the trust back, which a trusted store does not need.
    if (c.trusted) continue;
    // Our own writes do not hide what another program did...
    std::istringstream payload("more");
    store::InsertClip(next, Row(1, "new", "Text", "more"), payload);
    EXPECT_FALSE(store::SearchIndexComplete(next));
    // ...until a catch-up has made every row current.
    std::int64_t after = 0;
    // Each step brings some rows up to date and returns how many, and the loop ends when a step
    // finds none. The index is marked complete only after that, because marking it earlier would
    // vouch for rows that are still out of date.
    while (store::UpdateStaleIndexRows(next, after, 100) > 0) {
    }
    store::MarkSearchIndexComplete(next);
    EXPECT_TRUE(store::SearchIndexComplete(next));
    EXPECT_EQ(store::CountStaleIndexedClips(next), 0);
  }
}

// An empty store has nothing the index could lack, so new index tables are trusted at once. As
// soon as there is a clip, a missing state table means the trust is lost.
TEST_F(SearchIndexTest, AStoreMadeWithoutTheIndexButWithNoClipsIsTrusted) {
  db.ExecSQL("DROP TABLE CLIPSEARCH; DROP TABLE CLIPSEARCHSTATE;");
  store::CreateTables(db);
  EXPECT_TRUE(store::SearchIndexComplete(db));
  const std::int64_t a = Add(1, "alpha", "Text", "one");
  db.ExecSQL("DROP TABLE CLIPSEARCHSTATE");
  store::CreateTables(db);
  EXPECT_FALSE(store::SearchIndexComplete(db));
  // The flag is off, so the filter below reads the clips themselves and still finds the right one.
  EXPECT_FALSE(db.SearchIndexCurrent());
  EXPECT_EQ(Stale(), Ids{}) << "the row is there: only a check can tell";
  EXPECT_EQ(IdsOf(browse::FilterClips(db, "one", 5)), Ids{a});
}

// ---- Deleted clips' rows --------------------------------------------------------

TEST_F(SearchIndexTest, DeletedClipsRowsGoInBatchesAndNoSearchSeesThemMeanwhile) {
  Ids kept;
  Ids trash;
  // i % 3 == 1 holds for 1, 4 and 7, so three clips go to category 5 and six stay in category 1.
  for (int i = 0; i < 9; ++i) {
    // Scattered, as a real Trash is.
    const std::int64_t id = Add(i % 3 == 1 ? 5 : 1, "needle " + std::to_string(i), "Text",
                                "hay and needle");
    (i % 3 == 1 ? trash : kept).push_back(id);
  }
  EXPECT_EQ(store::DeleteClipsOfCategory(db, 5), 3u);
  EXPECT_TRUE(store::SearchIndexComplete(db)) << "a delete keeps the index complete";
  EXPECT_TRUE(store::IndexRowsWaitForRemoval(db));
  EXPECT_EQ(IndexRows(), 9);
  EXPECT_EQ(Search(SearchField::Text, "needle", std::nullopt), kept);
  EXPECT_EQ(Search(SearchField::Name, "needle", std::nullopt), kept);
  EXPECT_EQ(Search(SearchField::Text, "ne", std::nullopt), kept) << "no trigram to look up";
  // The filter lists the newest first, whereas the searches above give ascending ids.
  Ids newestFirst(kept.rbegin(), kept.rend());
  EXPECT_EQ(Filter("needle", 100), newestFirst);

  // Batches of at most two take the three waiting rows: 9 rows become 7, then 6, and a third call
  // finds nothing to do.
  EXPECT_EQ(store::RemoveWaitingIndexRows(db, 2), 2u);
  EXPECT_EQ(IndexRows(), 7);
  EXPECT_EQ(store::RemoveWaitingIndexRows(db, 2), 1u);
  EXPECT_EQ(store::RemoveWaitingIndexRows(db, 2), 0u);
  EXPECT_FALSE(store::IndexRowsWaitForRemoval(db));
  EXPECT_EQ(IndexRows(), 6);
  EXPECT_EQ(Search(SearchField::Text, "needle", std::nullopt), kept);
  EXPECT_TRUE(store::SearchIndexComplete(db));
}

// The writer ends a batch as soon as a copy comes: the rows taken so far
// are gone with their ids, the rest still wait, none is lost or counted twice.
TEST_F(SearchIndexTest, ABatchEndsWhereItIsToldItHasDoneEnough) {
  Ids gone;
  // Six rows will wait for removal and one stays, so the index holds seven rows before the first
  // case.
  for (int i = 0; i < 6; ++i) gone.push_back(Add(5, "gone " + std::to_string(i), "Text", "words"));
  const std::int64_t kept = Add(1, "kept", "Text", "words");
  store::DeleteClipsOfCategory(db, 5);
  // The cases build on each other and their order matters. They take 1, 2, 1, 2 and 0 rows, which
  // adds up to the six deleted clips, and the row count falls from 7 to 6, 4, 3 and 1.
  const struct {
    std::size_t limit;
    int enoughAfter;  // rows, or 0 for never
    std::size_t taken;
    std::int64_t rowsAfter;
  } cases[] = {
      {10, 1, 1, 6},  // told after the first row
      {10, 2, 2, 4},
      {1, 0, 1, 3},   // the limit first
      {10, 0, 2, 1},  // nothing stops it: the rest
      {10, 1, 0, 1},  // nothing waits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", enough after " << c.enoughAfter);
    int asked = 0;
    EXPECT_EQ(store::RemoveWaitingIndexRows(db, c.limit,
                                            [&] { return ++asked == c.enoughAfter; }),
              c.taken);
    EXPECT_EQ(IndexRows(), c.rowsAfter);
  }
  EXPECT_FALSE(store::IndexRowsWaitForRemoval(db));
  EXPECT_EQ(Search(SearchField::Text, "words", std::nullopt), Ids{kept});
}

// A deleted clip's id still waits for removal when a new clip receives the same id. The removal
// must not take the new clip's row.
TEST_F(SearchIndexTest, AnIdGivenAgainKeepsItsNewRow) {
  Add(1, "first", "Text", "old words");
  const std::int64_t newest = Add(1, "second", "Text", "old words");
  store::DeleteClipForGood(db, newest);
  // The highest id is given again to the next clip.
  const std::int64_t again = Add(1, "third", "Text", "new words");
  // SQLite gives a new row the highest rowid plus one unless AUTOINCREMENT is used. The rest of
  // the test has no meaning if the id is not the same.
  ASSERT_EQ(again, newest);
  EXPECT_EQ(Search(SearchField::Text, "old words", std::nullopt), Ids{1});
  // One removal is reported, yet the new clip is still found and two rows remain, one for each
  // clip in the store.
  EXPECT_EQ(store::RemoveWaitingIndexRows(db, 10), 1u);
  EXPECT_EQ(Search(SearchField::Text, "new words", std::nullopt), Ids{again});
  EXPECT_EQ(Stale(), Ids{});
  EXPECT_EQ(IndexRows(), 2);
}

TEST_F(SearchIndexTest, FindsRowsMissingOrChangedBehindItsBack) {
  const std::int64_t a = Add(1, "alpha", "Text", "one");
  const std::int64_t b = Add(1, "beta", "Text", "two");
  const std::int64_t c = Add(1, "gamma", "Text", "three");
  EXPECT_EQ(Stale(), Ids{});
  EXPECT_EQ(store::CountStaleIndexedClips(db), 0);

  // What another version or a hand edit leaves: a clip without its row,
  // one renamed, one resized.
  db.ExecSQL("DELETE FROM CLIPSEARCH WHERE rowid=" + std::to_string(a));
  db.ExecSQL("UPDATE CLIPDATA SET Name='renamed' WHERE ROWID=" + std::to_string(b));
  db.ExecSQL("UPDATE CLIPDATA SET Size=99 WHERE ROWID=" + std::to_string(c));
  // A missing row, a changed name and a changed size each make a clip stale. The ids come in
  // ascending order.
  EXPECT_EQ(Stale(), (Ids{a, b, c}));
  // The second argument is the id to continue after and the third is the limit, so a long list can
  // be fetched in pieces: after a, the next two are b and c.
  EXPECT_EQ(store::StaleIndexedClips(db, 0, 2), (Ids{a, b}));
  EXPECT_EQ(store::StaleIndexedClips(db, a, 2), (Ids{b, c}));
  EXPECT_EQ(store::CountStaleIndexedClips(db), 3);

  // The same call creates the missing row for a and refreshes the outdated ones for b and c.
  for (const std::int64_t id : {a, b, c}) store::IndexClip(db, id);
  EXPECT_EQ(Stale(), Ids{});
  EXPECT_EQ(TextHits("one"), Ids{a});
}

// Each payload is stored through both overloads, and the index rows and the payloads must come out
// the same.
TEST_F(SearchIndexTest, AClipWrittenFromMemoryIsIndexedAsOneReadBackFromTheStore) {
  struct Case {
    const char* type;
    std::string payload;
  };
  // The payloads are picked for what turning bytes into text has to handle: RTF markup, a lone
  // line feed, a byte that is not valid UTF-8, and a NUL. The NUL case gives its length because a
  // plain C string would end at the NUL, and 13 also takes in the literal's closing NUL.
  const std::vector<Case> cases = {
      {"RTF", text::RtfFromPlainText("Meeting at noon\r\nwith \xC3\x84rger\tand all", "Arial", 10)},
      {"Text", "plain UTF-8 \xC3\xA9 and a lone LF\n"},
      {"Text", "Windows-1252 \xE9"},
      {"Text", std::string("a NUL\0inside", 13)},
      {"Bitmap", "BM with words"},
      {"Text", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    const std::int64_t readBack = Add(1, "clip", c.type, c.payload);
    const std::int64_t fromMemory = AddFromMemory(1, "clip", c.type, c.payload);
    // Leaves the rowid out, because the two clips necessarily differ in it.
    const auto indexRow = [this](std::int64_t id) {
      return storetest::Rows(db, "SELECT Name, Date, Size, Text FROM CLIPSEARCH WHERE rowid=" +
                                     std::to_string(id));
    };
    EXPECT_EQ(indexRow(fromMemory), indexRow(readBack));
    // Two empty results would also be equal, so this makes sure there is a row at all, even for
    // the image and the empty text.
    EXPECT_EQ(indexRow(fromMemory).size(), 1u);
    EXPECT_EQ(store::ReadPayload(db, fromMemory), store::ReadPayload(db, readBack));
  }
  EXPECT_EQ(Stale(), Ids{});
}

TEST_F(SearchIndexTest, AStoreWithoutTheIndexHasEveryClipStale) {
  const std::int64_t a = Add(1, "alpha", "Text", "one");
  const std::int64_t b = Add(1, "beta", "Bitmap", "BM");
  db.ExecSQL("DROP TABLE CLIPSEARCH");
  // The index table comes back empty. The image is stale along with the text clip, since it should
  // have a row too, just without text.
  store::CreateTables(db);
  EXPECT_EQ(Stale(), (Ids{a, b}));
}

// The clip, its payload and its index row are written as one change. If the index row is refused,
// an insert leaves nothing behind and a write-back leaves the clip as it was.
TEST_F(SearchIndexTest, AFailedIndexWriteLeavesNoClip) {
  // An index that refuses one text stands for any failure of its write.
  db.ExecSQL("DROP TABLE CLIPSEARCH");
  // An ordinary table with the same columns takes the place of the index. Its CHECK accepts "fine"
  // and fails for a text that contains "refused".
  db.ExecSQL(
      "CREATE TABLE CLIPSEARCH (Name, Date, Size, Text CHECK (Text NOT LIKE '%refused%'))");
  const std::int64_t kept = Add(1, "kept", "Text", "fine");
  EXPECT_THROW(Add(1, "lost", "Text", "refused"), store::StoreError);
  EXPECT_THROW(AddFromMemory(1, "lost", "Text", "refused"), store::StoreError);
  EXPECT_THROW(store::WriteBackClip(db, kept, store::Bytes{'r', 'e', 'f', 'u', 's', 'e', 'd'},
                                    "Text"),
               store::StoreError);
  // Type and size are those of the first write: "fine" has four bytes, while the refused
  // write-back had seven.
  EXPECT_EQ(storetest::Rows(db, "SELECT Name, Type, Size FROM CLIPDATA"),
            (std::vector<std::vector<std::string>>{{"kept", "Text", "4"}}));
  EXPECT_EQ(storetest::Rows(db, "SELECT CAST(ITEM AS TEXT) FROM BLOBS"),
            (std::vector<std::vector<std::string>>{{"fine"}}));
}

// EscapeLike puts a backslash before %, _ and the backslash itself. The sample for CodePointCount
// has four bytes but three characters, as the first takes two bytes. A NUL inside text becomes a
// blank, so "a" and "b" stay separate words.
TEST(SearchIndexText, EscapesAndCounts) {
  EXPECT_EQ(store::EscapeLike("50%_a\\b"), "50\\%\\_a\\\\b");
  EXPECT_EQ(store::CodePointCount("\xC3\x84rg"), 3u);
  EXPECT_EQ(store::SearchableText("Bitmap", {'B', 'M'}), "");
  EXPECT_EQ(store::SearchableText("Text", {'a', 0, 'b'}), "a b");
}

}  // namespace
