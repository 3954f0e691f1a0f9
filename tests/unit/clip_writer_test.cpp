// Clips the store does not take wait, in order, and are written later; a
// refused write leaves no transaction behind; waiting clips survive a restart
// in a file. Real store files, with a second connection as the other process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <new>
#include <string_view>
#include <string>
#include <tuple>
#include <vector>

#include "capture/clip_writer.h"
#include "platform_fakes.h"
#include "text/byte_fields.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using namespace std::string_literals;
using capture::ClipWriter;
using capture::PendingClip;
using storetest::Rows;
using Table = std::vector<std::vector<std::string>>;

const char kFolder[] = "C:\\data";
// Must stay inside kFolder, the folder SetUp adds to the fake file system.
const char kFile[] = "C:\\data\\waiting-clips.dat";

// Every text and the payload derive from the name, so a test can work out a whole clip from it.
// "one" gives the size 4, the payload 6F 6E 65 00 and the window "Editor - one". The size counts
// the closing zero, so it equals the payload's length until a test replaces the payload.
PendingClip Clip(const std::string& name, const std::string& notes = "", bool append = false,
                 std::int64_t category = 5) {
  PendingClip clip;
  clip.row = {category, name, static_cast<std::int64_t>(name.size()) + 1,
              "12/15/2026 10:00:00", "Editor - " + name, "Text", "http://x/" + name};
  clip.payload = store::Bytes(name.begin(), name.end());
  clip.payload.push_back(0);  // bytes, not text
  clip.notes = notes;
  clip.append = append;
  return clip;
}

// The tuple holds references into the clip, not copies. A temporary such as Fields(Clip("one")) is
// fine inside one EXPECT_EQ, because it lives until that expression ends; a tuple kept longer than
// its clip would dangle.
auto Fields(const PendingClip& c) {
  return std::tie(c.row.categoryId, c.row.name, c.row.size, c.row.date, c.row.window,
                  c.row.type, c.row.url, c.payload, c.notes, c.append);
}

// Keeps the order of the outcome, so comparing the result with a list checks the order of writing
// as well as the names.
std::vector<std::string> Names(const std::vector<capture::WrittenClip>& written) {
  std::vector<std::string> names;
  for (const auto& w : written) names.push_back(w.clip.row.name);
  return names;
}

// Joins the texts with a '+' between them.
store::Bytes Merge(const store::Bytes& older, const store::Bytes& added) {
  // The older text keeps its closing zero in front of the '+'. "first\0" (6 bytes) and "a\0" (2
  // bytes) become the 9 bytes "first\0+a\0", which lets a test see every seam in the stored
  // payload.
  store::Bytes merged = older;
  merged.push_back('+');
  merged.insert(merged.end(), added.begin(), added.end());
  return merged;
}

class ClipWriterTest : public ::testing::Test {
 protected:
  // The database must be opened and its tables made first: the second connection is opened without
  // SQLITE_OPEN_CREATE, so it fails when the file does not exist yet. A failed ASSERT here skips
  // the test body, but TearDown still runs, and closing a null connection does nothing.
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
    ASSERT_EQ(sqlite3_open_v2(db.Path().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    fs.AddFolder(kFolder);
  }
  void TearDown() override { sqlite3_close_v2(other); }

  // An ASSERT returns only from this function, not from the test that called it, so a failed
  // statement marks the test as failed while its later lines still run. One call may hold several
  // statements separated by semicolons, and a transaction begun here stays open until a later call
  // ends it.
  void OtherRuns(const char* sql) {
    ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  // The clips as another process sees them: name, size, type, notes, payload.
  Table Stored() {
    // Read through the second connection, the rows are what db has committed; a row still inside
    // an open transaction of db would not show.
    Table rows;
    sqlite3_stmt* query = nullptr;
    // The LEFT JOIN keeps a clip that has no payload in the result instead of hiding it. ifnull
    // matters because a NULL column comes back as a null pointer, from which no std::string can be
    // made; hex turns payload bytes, zeros included, into comparable text.
    sqlite3_prepare_v2(other,
                       "SELECT Name, Size, Window, Type, URL, ifnull(Notes, '<null>'), "
                       "hex(ITEM) FROM CLIPDATA LEFT JOIN BLOBS ON ClipID = CLIPDATA.ROWID "
                       "ORDER BY CLIPDATA.ROWID",
                       -1, &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW) {
      std::vector<std::string> row;
      // The bound has to match the number of columns in the SELECT above.
      for (int i = 0; i < 7; ++i)
        row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(query, i)));
      rows.push_back(row);
    }
    sqlite3_finalize(query);
    return rows;
  }
  // SQLite switches autocommit off at BEGIN and on again at COMMIT or ROLLBACK, so a non-zero
  // value means that db has no transaction open.
  bool OutsideTransaction() { return sqlite3_get_autocommit(db.Handle()) != 0; }

  // The order of these members counts. They are destroyed in reverse, so the writer goes before
  // the file system and the database it was given, and the directory goes last. The writer is also
  // constructed before SetUp opens db, so its constructor gets a database that is not open yet.
  storetest::TempDir dir;
  store::Database db;
  sqlite3* other = nullptr;
  platform_test::FakeFileSystem fs;
  ClipWriter writer{db, fs, Merge};
};

// Both rounds use the fixture's one writer, so the second round only starts properly if the first
// left its queue empty, which the checks after Retry make sure of.
TEST_F(ClipWriterTest, ClipsWaitForAReaderOrAWriterAndAreWrittenInOrderOnceItEnds) {
  struct Lock {
    const char* take;
    const char* release;
  };
  // A plain BEGIN takes no lock. The SELECT takes a shared one, which the open transaction keeps,
  // and with a rollback journal that holds off another connection's commit. BEGIN IMMEDIATE takes
  // the write lock at once, so here the writer is up against another writer instead of a reader.
  for (const Lock& lock : {Lock{"BEGIN; SELECT count(*) FROM CLIPDATA", "COMMIT"},
                           Lock{"BEGIN IMMEDIATE", "ROLLBACK"}}) {
    SCOPED_TRACE(lock.take);
    OtherRuns("DELETE FROM CLIPDATA; DELETE FROM BLOBS");
    OtherRuns(lock.take);
    for (const char* name : {"one", "two", "three"}) {
      const ClipWriter::Outcome outcome = writer.Add(Clip(name, std::string("notes of ") + name));
      EXPECT_TRUE(outcome.written.empty());
      EXPECT_FALSE(outcome.error) << "a busy store is no error to show";
      EXPECT_TRUE(OutsideTransaction()) << "the refused write left its transaction open";
    }
    EXPECT_EQ(writer.Waiting(), 3u);
    EXPECT_EQ(writer.WaitingStatus(), "3 clips waiting: the store is busy");
    // A retry while the lock is still held must write nothing and lose nothing; the three names
    // expected after the release show that the queue survived it.
    EXPECT_EQ(writer.Retry().written.size(), 0u);

    OtherRuns(lock.release);
    const ClipWriter::Outcome outcome = writer.Retry();
    ASSERT_EQ(Names(outcome.written), (std::vector<std::string>{"one", "two", "three"}));
    // Only the order of the ids is compared, not their values, because the second round inserts
    // into tables that were emptied rather than new.
    EXPECT_LT(outcome.written[0].clipId, outcome.written[2].clipId);
    EXPECT_TRUE(outcome.written[0].inserted);
    EXPECT_EQ(writer.Waiting(), 0u);
    EXPECT_EQ(writer.WaitingStatus(), "");
    EXPECT_EQ(Stored(), (Table{
        {"one", "4", "Editor - one", "Text", "http://x/one", "notes of one", "6F6E6500"},
        {"two", "4", "Editor - two", "Text", "http://x/two", "notes of two", "74776F00"},
        {"three", "6", "Editor - three", "Text", "http://x/three", "notes of three",
         "746872656500"}}));
  }
}

// "first" gets row 1 and "elsewhere" row 2, so the newest clip of the whole store is in category
// 6. The appended texts must still find row 1, the newest of their own category 5.
TEST_F(ClipWriterTest, AppendedTextsWaitTooAndMergeInOrderIntoTheNewestClip) {
  writer.WriteNow(Clip("first", "", /*append=*/true));  // an empty category: a new clip
  writer.WriteNow(Clip("elsewhere", "", false, /*category=*/6));
  OtherRuns("BEGIN IMMEDIATE");
  writer.Add(Clip("a", "", true));
  writer.Add(Clip("b", "last notes", true));
  EXPECT_EQ(writer.WaitingStatus(), "2 clips waiting: the store is busy");
  OtherRuns("COMMIT");

  const ClipWriter::Outcome outcome = writer.Retry();
  ASSERT_EQ(outcome.written.size(), 2u);
  for (const auto& written : outcome.written) {
    EXPECT_FALSE(written.inserted);
    EXPECT_EQ(written.clipId, 1);
  }
  // The s suffix keeps the embedded zeros; a plain literal would end the string at the first one.
  // The payload grows from 6 bytes to 9 with "a" and to 12 with "b", and the Size column has to
  // follow it.
  const std::string merged = "first\0+a\0+b\0"s;
  EXPECT_EQ(store::ReadPayload(db, 1), store::Bytes(merged.begin(), merged.end()));
  // "a" came without notes and "b" with "last notes", so the row ends up with the notes of "b".
  EXPECT_EQ(Rows(db, "SELECT Name, Size, Notes FROM CLIPDATA WHERE ROWID=1"),
            (Table{{"first", std::to_string(merged.size()), "last notes"}}));
  // Two rows, "first" and "elsewhere": neither appended text made a row of its own.
  EXPECT_EQ(Rows(db, "SELECT count(*) FROM CLIPDATA"), (Table{{"2"}}));
}

TEST_F(ClipWriterTest, AnAppendedTextGoesOnlyOntoATextOrRichTextClip) {
  // The type is matched with surrounding white space ignored, as " Text\r\n" shows, and an empty
  // type takes nothing. The last entry must be one that is not appended to, because the check
  // after the loop needs "added" to have become a clip of its own.
  const struct {
    const char* newestType;  // of the newest clip of the category
    bool appended;
  } cases[] = {
      {"Text", true},      {"RTF", true},         {" Text\r\n", true}, {"Bitmap", false},
      {"Metafile", false}, {"Drop Files", false}, {"", false},         {"Image", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newestType);
    OtherRuns("DELETE FROM CLIPDATA; DELETE FROM BLOBS");
    // The payload is swapped for four bytes while the size stays 6, from "older" and its zero. A
    // Size of 6 afterwards therefore shows an untouched row, and 11 one whose size was worked out
    // again from the merged payload: 4 + 1 + 6.
    PendingClip older = Clip("older");
    older.row.type = c.newestType;
    older.payload = {'B', 'M', 0, 0xFF};
    const std::int64_t olderId = writer.WriteNow(older).clipId;
    // An older text behind it takes nothing either: only the newest counts.
    writer.WriteNow(Clip("elsewhere", "", false, /*category=*/6));

    const ClipWriter::Outcome outcome = writer.Add(Clip("added", "", /*append=*/true));
    ASSERT_EQ(outcome.written.size(), 1u);
    EXPECT_EQ(outcome.written[0].inserted, !c.appended);
    EXPECT_EQ(outcome.written[0].clipId == olderId, c.appended);
    // 2B is the '+' of Merge and 616464656400 is "added" with its zero. Without an append the four
    // original bytes must be unchanged.
    const std::string olderPayload = c.appended ? "424D00FF2B616464656400" : "424D00FF";
    EXPECT_EQ(Rows(db, "SELECT Type, Size, hex(ITEM) FROM CLIPDATA JOIN BLOBS ON "
                       "ClipID = CLIPDATA.ROWID WHERE CLIPDATA.ROWID=" +
                           std::to_string(olderId)),
              (Table{{c.newestType, c.appended ? "11" : "6", olderPayload}}));
    EXPECT_EQ(Rows(db, "SELECT count(*) FROM CLIPDATA WHERE CatID=5"),
              (Table{{c.appended ? "1" : "2"}}));
  }
  // The text that became a clip of its own takes the next appended text.
  const ClipWriter::Outcome next = writer.Add(Clip("next", "", /*append=*/true));
  // The last round left "added" as the newest clip of category 5, with the type Text, so "next"
  // merges into it: 616464656400, then 2B, then 6E65787400.
  ASSERT_EQ(next.written.size(), 1u);
  EXPECT_FALSE(next.written[0].inserted);
  EXPECT_EQ(Rows(db, "SELECT hex(ITEM) FROM BLOBS WHERE ClipID=(SELECT max(ROWID) FROM "
                     "CLIPDATA WHERE CatID=5)"),
            (Table{{"6164646564002B6E65787400"}}));
}

TEST_F(ClipWriterTest, AnotherErrorKeepsTheClipsAndIsReportedOncePerRun) {
  // RAISE(ABORT) makes the insert fail with the message 'refused', an error other than a busy
  // store. It undoes only the failing statement and leaves the transaction open, so the writer has
  // to roll back itself; the OutsideTransaction check below depends on that.
  db.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON CLIPDATA "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const ClipWriter::Outcome first = writer.Add(Clip("one"));
  ASSERT_TRUE(first.error);
  EXPECT_EQ(writer.WaitingStatus(), "1 clip waiting: refused");
  EXPECT_FALSE(writer.Add(Clip("two")).error) << "shown once, not for every copy";
  EXPECT_FALSE(writer.Retry().error);
  EXPECT_TRUE(OutsideTransaction());

  db.ExecSQL("DROP TRIGGER refuse");
  // This success ends the run of failures, and so the next failure is reported again even though
  // the first run already was.
  EXPECT_EQ(Names(writer.Retry().written), (std::vector<std::string>{"one", "two"}));

  // A new run of failures is shown again.
  db.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON BLOBS "
             "BEGIN SELECT RAISE(ABORT, 'no payloads'); END");
  // The trigger now sits on BLOBS, so the CLIPDATA row is already inserted when the payload is
  // refused. Only a rollback of both keeps the count at the two clips stored before.
  EXPECT_TRUE(writer.Add(Clip("three")).error);
  EXPECT_EQ(Rows(db, "SELECT count(*) FROM CLIPDATA"), (Table{{"2"}}))
      << "the row went back with its payload";
}

TEST_F(ClipWriterTest, AClipWithoutTheMemoryForItIsDroppedAndReportedAndTheNextGoOn) {
  // The error must not be null, since rethrowing a null exception_ptr is undefined; that is why
  // each use follows an ASSERT_TRUE on it. The text is copied into a string because what() points
  // into the exception.
  const auto messageOf = [](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  };
  // Memory runs out in the merge of an appended text; behind it waits a clip.
  ClipWriter writer(db, fs, [](const store::Bytes&, const store::Bytes&) -> store::Bytes {
    throw std::bad_alloc();
  });
  // Stored without a merge, as it is not an append; it is there to give "appended" a clip to merge
  // into.
  writer.WriteNow(Clip("first"));
  OtherRuns("BEGIN EXCLUSIVE");  // no reading either: the merge waits too
  writer.Add(Clip("appended", "", /*append=*/true));
  writer.Add(Clip("next"));
  EXPECT_EQ(writer.Waiting(), 2u);
  OtherRuns("COMMIT");
  // One outcome carries both an error and a written clip. The clip that cannot be merged leaves
  // the queue instead of blocking it, so "next" is stored in the same call.
  ClipWriter::Outcome outcome = writer.Retry();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(messageOf(outcome.error), capture::kCopyTooLargeMessage);
  EXPECT_EQ(Names(outcome.written), std::vector<std::string>{"next"});
  EXPECT_EQ(writer.Waiting(), 0u);
  EXPECT_TRUE(OutsideTransaction());

  // A payload beyond the store's largest value stands for SQLite's own
  // out-of-memory error: the same, with nothing left of the clip.
  const int longest = sqlite3_limit(db.Handle(), SQLITE_LIMIT_LENGTH, 100);
  // The payload is 201 bytes and the limit on this connection was just set to 100, so SQLite
  // refuses the value.
  outcome = writer.Add(Clip(std::string(200, 'x')));
  // sqlite3_limit returned the former limit when it set the new one. It is put back before any
  // check, so that neither a failed ASSERT nor the writes and queries below run under the small
  // limit.
  sqlite3_limit(db.Handle(), SQLITE_LIMIT_LENGTH, longest);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(messageOf(outcome.error), capture::kCopyTooLargeMessage);
  EXPECT_EQ(writer.WaitingStatus(), "");
  EXPECT_EQ(Names(writer.Add(Clip("after")).written), std::vector<std::string>{"after"});
  // "first" still has its own six bytes, so the failed merge changed nothing, and the clip of 200
  // letters left no row.
  EXPECT_EQ(Rows(db, "SELECT Name, hex(ITEM) FROM CLIPDATA JOIN BLOBS ON ClipID = CLIPDATA.ROWID "
                     "ORDER BY CLIPDATA.ROWID"),
            (Table{{"first", "666972737400"}, {"next", "6E65787400"}, {"after", "616674657200"}}));
}

// WriteNow answers by throwing where Add would queue, so the caller learns at once that nothing
// was stored and can try again later, as the second "typed" does here.
TEST_F(ClipWriterTest, ADirectWriteNeverOvertakesWaitingClips) {
  OtherRuns("BEGIN IMMEDIATE");
  writer.Add(Clip("copied"));
  try {
    writer.WriteNow(Clip("typed"));
    // Reached only if WriteNow returns normally; the catch below takes store errors only, so an
    // exception of another type also fails the test.
    FAIL() << "written before the waiting clip";
  } catch (const store::StoreError& e) {
    EXPECT_TRUE(e.Busy());
  }
  EXPECT_EQ(writer.Waiting(), 1u) << "a direct write does not join the queue";
  OtherRuns("COMMIT");
  writer.Retry();
  writer.WriteNow(Clip("typed"));
  EXPECT_EQ(Rows(db, "SELECT Name FROM CLIPDATA ORDER BY ROWID"), (Table{{"copied"}, {"typed"}}));
}

// ---- The file of waiting clips -------------------------------------------------

TEST_F(ClipWriterTest, WaitingClipsOutliveTheProgramInTheFile) {
  OtherRuns("BEGIN IMMEDIATE");
  writer.Add(Clip("one", "notes"));
  writer.Add(Clip("two", "", /*append=*/true));
  ASSERT_TRUE(writer.SaveWaiting(kFile));
  ASSERT_TRUE(fs.FileExists(kFile));

  // The next start, with the store still locked: they wait, the file stays.
  ClipWriter next(db, fs, Merge);
  // `writer` still holds both clips in memory and plays the program that has ended. It must not be
  // retried from here on, as the clips now belong to `next`.
  EXPECT_TRUE(next.TakeSaved(kFile).written.empty());
  EXPECT_EQ(next.Waiting(), 2u);
  EXPECT_TRUE(fs.FileExists(kFile));

  OtherRuns("COMMIT");
  const ClipWriter::Outcome outcome = next.Retry();
  ASSERT_EQ(outcome.written.size(), 2u);
  EXPECT_EQ(Fields(outcome.written[0].clip), Fields(Clip("one", "notes")));
  // The outcome reports the clip as it was handed over, with its own payload and the append flag,
  // not the merged text that the store now holds.
  EXPECT_EQ(Fields(outcome.written[1].clip), Fields(Clip("two", "", true)));
  EXPECT_FALSE(outcome.written[1].inserted) << "appended to the clip before it";
  EXPECT_FALSE(fs.FileExists(kFile)) << "its clips are in the store";
  // "two" had no notes, and appending it left the notes of "one" in place.
  EXPECT_EQ(Rows(db, "SELECT Name, Notes FROM CLIPDATA"), (Table{{"one", "notes"}}));

  // Nothing waits: no file is written.
  EXPECT_TRUE(next.SaveWaiting(kFile));
  EXPECT_FALSE(fs.FileExists(kFile));
  // A file that cannot be written is said so.
  OtherRuns("BEGIN IMMEDIATE");
  fs.failWrites = true;
  next.Add(Clip("three"));
  EXPECT_FALSE(next.SaveWaiting(kFile));
  OtherRuns("COMMIT");
}

// Works on the bytes alone, with no store or file system: a serialized file is cut at each length
// and then damaged in chosen places, and the clips read back are compared with the originals.
TEST(WaitingClipsFile, ACutOrDamagedFileGivesEveryClipItStillHolds) {
  const std::deque<PendingClip> clips = {Clip("one", "n"), Clip("two", "", true), Clip("three")};
  const std::string file = capture::SerializeWaitingClips(clips);
  const capture::SavedClips whole = capture::ParseWaitingClips(file);
  EXPECT_TRUE(whole.ours);
  ASSERT_EQ(whole.clips.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Fields(whole.clips[i]), Fields(clips[i]));

  // Cut anywhere: the clips wholly before the cut, nothing made up.
  std::size_t complete = 0;
  // A longer cut can only hold as many clips or more, so the count from the previous round is the
  // lower bound for this one.
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    const capture::SavedClips saved = capture::ParseWaitingClips(file.substr(0, cut));
    ASSERT_LE(saved.clips.size(), 3u);
    EXPECT_GE(saved.clips.size(), complete) << "a longer cut lost a clip at " << cut;
    complete = saved.clips.size();
    for (std::size_t i = 0; i < saved.clips.size(); ++i)
      EXPECT_EQ(Fields(saved.clips[i]), Fields(clips[i])) << "cut at " << cut;
  }
  // The longest cut lacks just the last byte, which belongs to the third record, so two clips are
  // the most any cut can give.
  EXPECT_EQ(complete, 2u);

  struct Damage {
    const char* what;
    std::string bytes;
    bool ours;
    std::vector<std::string> names;
  };
  const std::size_t header = 21 + 2 + 8;  // magic, version and file id
  std::string badType = file;
  // The replacement is as long as the original, so the record still ends where its length says and
  // the reader can go on to "two" and "three".
  badType.replace(badType.find("Text"), 4, "Tex!");  // the first clip's
  // The second record's length (after its checksum) says more than is left.
  const std::string lastTwo = capture::SerializeWaitingClips({clips[1], clips[2]});
  // The second record keeps its checksum but claims 0x7FFFFFFF bytes, lowest byte first. With no
  // usable length there is no telling where the next record starts, so "three" is lost as well,
  // although its bytes are intact.
  const std::string secondTooLong = capture::SerializeWaitingClips({clips[0]}) +
                                    lastTwo.substr(header, 4) + "\xff\xff\xff\x7f" +
                                    lastTwo.substr(header + 8);
  std::string newer = file;
  // Byte 21 is the first after the magic, the low byte of the version. Version 3 is not read at
  // all: such a file counts as not ours, and no clip is guessed from it.
  newer[21] = 3;
  const std::vector<Damage> damages = {
      {"a type no clip has", badType, true, {"two", "three"}},
      {"a length past the end", secondTooLong, true, {"one"}},
      {"a newer version", newer, false, {}},
      {"another file", "PK\x03\x04 not ours", false, {}},
      {"empty", "", false, {}},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    const capture::SavedClips saved = capture::ParseWaitingClips(damage.bytes);
    EXPECT_EQ(saved.ours, damage.ours);
    std::vector<std::string> names;
    for (const auto& clip : saved.clips) names.push_back(clip.row.name);
    EXPECT_EQ(names, damage.names);
  }
}

TEST_F(ClipWriterTest, ADamagedFileIsRemovedOnceItsReadableClipsAreStoredAndAForeignOneStays) {
  std::string file = capture::SerializeWaitingClips({Clip("one"), Clip("two")});
  // Cuts the last byte of the record of "two", so only "one" can be read. The file still goes once
  // "one" is stored.
  file.resize(file.size() - 1);
  fs.AddFile(kFile, file);
  EXPECT_EQ(Names(writer.TakeSaved(kFile).written), (std::vector<std::string>{"one"}));
  EXPECT_FALSE(fs.FileExists(kFile));

  // This text lacks the magic at its start, so the file is left alone. A file that does not exist,
  // tried last, simply gives an empty outcome.
  fs.AddFile(kFile, "written by a later version");
  EXPECT_TRUE(writer.TakeSaved(kFile).written.empty());
  EXPECT_TRUE(fs.FileExists(kFile));
  EXPECT_TRUE(writer.TakeSaved("C:\\data\\none.dat").written.empty());
}

// ---- Waiting clips on disk as they wait --------------------------------------

std::vector<std::string> FileNames(platform_test::FakeFileSystem& fs) {
  // Gives an empty list for a missing file as well as for one without clips, so tests that care
  // about the difference also ask FileExists.
  std::vector<std::string> names;
  if (const auto bytes = fs.ReadFile(kFile))
    for (const auto& clip : capture::ParseWaitingClips(*bytes).clips) names.push_back(clip.row.name);
  return names;
}

// Rows are listed by ROWID, so for newly inserted clips this is also the order in which they were
// stored.
std::vector<std::string> StoredNames(store::Database& db) {
  std::vector<std::string> names;
  for (const auto& row : Rows(db, "SELECT Name FROM CLIPDATA ORDER BY ROWID")) names.push_back(row[0]);
  return names;
}

using Names3 = std::vector<std::string>;

TEST_F(ClipWriterTest, EachRefusedClipIsOnDiskAsItStartsToWaitAndTheFileGoesOnceTheyAreStored) {
  writer.KeepWaitingIn(kFile);
  EXPECT_EQ(Names(writer.Add(Clip("free")).written), Names3{"free"});
  EXPECT_FALSE(fs.FileExists(kFile)) << "a clip the store took never waited";

  OtherRuns("BEGIN IMMEDIATE");
  Names3 expected;
  for (const char* name : {"one", "two", "three"}) {
    // The file is read back after each Add, before any SaveWaiting, so a clip has to be on disk by
    // the time Add returns.
    writer.Add(Clip(name));
    expected.push_back(name);
    EXPECT_EQ(FileNames(fs), expected) << "on disk when " << name << " starts to wait";
  }
  // One record appended per clip: a big waiting clip is not written again
  // with every copy behind it.
  EXPECT_EQ(std::count(fs.log.begin(), fs.log.end(), "append "s + kFile), 3);
  EXPECT_EQ(std::count(fs.log.begin(), fs.log.end(), "write "s + kFile), 1) << "its header";

  // The program dies here (no exit, no SaveWaiting); the next run takes them.
  OtherRuns("COMMIT");
  ClipWriter next(db, fs, Merge);
  EXPECT_EQ(Names(next.TakeSaved(kFile).written), expected);
  EXPECT_FALSE(fs.FileExists(kFile));
  EXPECT_EQ(StoredNames(db), (Names3{"free", "one", "two", "three"}));
}

// Each round stores the first `killedAfter` clips, puts the old file back and replays it. With 1,
// "one" is in the store while the file still lists all three, and the second replay may write only
// "two" and "three". With 3 it writes nothing and just removes the file.
TEST_F(ClipWriterTest, AReplayKilledAfterAnyClipStoresEachClipOnceAndInOrder) {
  const Names3 all{"one", "two", "three"};
  for (std::size_t killedAfter = 0; killedAfter <= all.size(); ++killedAfter) {
    SCOPED_TRACE(killedAfter);
    // SETTINGS is emptied along with the clips so that nothing an earlier round noted in the store
    // can affect this one.
    db.ExecSQL("DELETE FROM CLIPDATA; DELETE FROM BLOBS; DELETE FROM SETTINGS");
    fs.files.clear();
    {
      ClipWriter first(db, fs, Merge);
      first.KeepWaitingIn(kFile);
      OtherRuns("BEGIN IMMEDIATE");
      for (const std::string& name : all) first.Add(Clip(name));
      OtherRuns("COMMIT");
    }
    const std::string file = *fs.ReadFile(kFile);
    {
      // The replay stores `killedAfter` clips and is killed before the file
      // says so: the file is as it was before the replay.
      ClipWriter replay(db, fs, Merge);
      // Refusing the clip at index `killedAfter` stops the replay just before it, and the clips
      // behind it wait as well. In the last round the index would be past the end, so no trigger
      // is made and everything is stored.
      if (killedAfter < all.size())
        db.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON CLIPDATA WHEN NEW.Name = '" +
                   all[killedAfter] + "' BEGIN SELECT RAISE(ABORT, 'killed'); END");
      replay.TakeSaved(kFile);
      db.ExecSQL("DROP TRIGGER IF EXISTS refuse");
      // Undoes whatever the replay did to the file, so the only trace of the clips already taken
      // is in the store itself.
      fs.files[kFile] = file;
    }
    ClipWriter after(db, fs, Merge);
    const ClipWriter::Outcome outcome = after.TakeSaved(kFile);
    EXPECT_EQ(Names(outcome.written), Names3(all.begin() + killedAfter, all.end()));
    EXPECT_EQ(StoredNames(db), all);
    EXPECT_FALSE(fs.FileExists(kFile));
  }
}

TEST_F(ClipWriterTest, AWaitingClipWhoseCategoryIsGoneGoesToTheDefaultCategory) {
  db.ExecSQL("INSERT INTO CATEGORIES (ROWID, ParentID, CatName) VALUES (1, 0, 'Root'), "
             "(7, 1, 'Inbox'), (8, 1, 'Work')");
  ClipWriter filing(db, fs, Merge, [] { return std::int64_t{7}; });
  struct Case {
    std::int64_t category;
    std::int64_t storedIn;
  };
  // Categories 8 and 7 exist and are kept. 5 and 0 have no row in CATEGORIES, so those clips go to
  // 7, the one the callback names.
  const std::vector<Case> cases = {{8, 8}, {7, 7}, {5, 7}, {0, 7}};
  std::deque<PendingClip> saved;
  for (const Case& c : cases) saved.push_back(Clip("in " + std::to_string(c.category), "", false, c.category));
  fs.AddFile(kFile, capture::SerializeWaitingClips(saved));
  const ClipWriter::Outcome outcome = filing.TakeSaved(kFile);
  ASSERT_EQ(outcome.written.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].category);
    EXPECT_EQ(outcome.written[i].clip.row.categoryId, cases[i].storedIn) << "as the list is told";
    EXPECT_EQ(Rows(db, "SELECT CatID FROM CLIPDATA WHERE ROWID=" +
                           std::to_string(outcome.written[i].clipId)),
              (Table{{std::to_string(cases[i].storedIn)}}));
  }
  // Appended text goes onto the newest clip of the default category.
  // (Another file: the store noted the first one's clips as taken.)
  fs.AddFile(kFile, capture::SerializeWaitingClips({Clip("more", "", /*append=*/true, 5)}, 2));
  ClipWriter again(db, fs, Merge, [] { return std::int64_t{7}; });
  const ClipWriter::Outcome appended = again.TakeSaved(kFile);
  ASSERT_EQ(appended.written.size(), 1u);
  EXPECT_FALSE(appended.written[0].inserted);
  // written[3] is the clip that came with category 0. It was the last one filed under 7, which
  // makes it the newest there, and "more" follows it although it names the missing category 5.
  EXPECT_EQ(appended.written[0].clipId, outcome.written[3].clipId);
}

TEST_F(ClipWriterTest, AHeldWriterKeepsClipsOnDiskWithoutTryingTheStoreUntilReleased) {
  writer.KeepWaitingIn(kFile);
  // The store is open and unlocked throughout, so nothing but the hold keeps the clips out of it.
  // The text given here becomes the reason in WaitingStatus.
  writer.Hold("the clip store cannot be used");
  EXPECT_TRUE(writer.Add(Clip("one")).written.empty());
  EXPECT_TRUE(writer.Add(Clip("two")).written.empty());
  EXPECT_TRUE(writer.Retry().written.empty());
  EXPECT_EQ(writer.WaitingStatus(), "2 clips waiting: the clip store cannot be used");
  EXPECT_EQ(FileNames(fs), (Names3{"one", "two"}));
  EXPECT_THROW(writer.WriteNow(Clip("typed")), store::StoreError);
  ClipWriter empty(db, fs, Merge);
  empty.Hold("no store");
  EXPECT_THROW(empty.WriteNow(Clip("typed")), store::StoreError) << "nothing waits, still no store";
  EXPECT_EQ(StoredNames(db), Names3{});

  writer.Release();
  // Release writes nothing by itself; both clips come out of the Retry after it.
  EXPECT_EQ(Names(writer.Retry().written), (Names3{"one", "two"}));
  EXPECT_FALSE(fs.FileExists(kFile));
  EXPECT_EQ(writer.WaitingStatus(), "");
}

TEST_F(ClipWriterTest, AFailedAppendIsMendedByWritingTheFileWholeBeforeTheNextClip) {
  writer.KeepWaitingIn(kFile);
  OtherRuns("BEGIN IMMEDIATE");
  writer.Add(Clip("one"));
  // Half a record reaches the disk, then the write fails.
  fs.files[kFile] += "\x40\x00\x00\x00half"s;
  fs.failWrites = true;
  // With writes failing, "two" waits in memory only, and SaveWaiting has to say so by returning
  // false.
  writer.Add(Clip("two"));
  EXPECT_FALSE(writer.SaveWaiting(kFile));
  fs.failWrites = false;
  // A plain append would land behind the torn bytes. A reader would take 40 00 00 00 as a checksum
  // and "half" as a length of about 1.7 billion, and so lose every record after it. Writing the
  // file whole also brings in "two", which never reached the disk.
  writer.Add(Clip("three"));
  const capture::SavedClips saved = capture::ParseWaitingClips(*fs.ReadFile(kFile));
  EXPECT_TRUE(saved.whole) << "the torn end is gone";
  EXPECT_EQ(FileNames(fs), (Names3{"one", "two", "three"}));
  EXPECT_TRUE(writer.SaveWaiting(kFile));
  OtherRuns("COMMIT");
  EXPECT_EQ(Names(writer.Retry().written), (Names3{"one", "two", "three"}));
}

TEST_F(ClipWriterTest, AFileOfTheOlderLayoutIsReadAndWrittenAnewBeforeItsClipsAreStored) {
  // Version 1: magic, version, then per clip its length and fields.
  text::ByteWriter w;
  w.Raw("StashlingWaitingClips", 21);
  w.U16(1);
  for (const char* name : {"old one", "old two"}) {
    const PendingClip clip = Clip(name, "n");
    // The fields go in the fixed order of the old layout: category, name, size, date, window,
    // type, url, notes, append flag, payload. Changing that order here would no longer describe a
    // version 1 file.
    text::ByteWriter fields;
    fields.I64(clip.row.categoryId);
    for (const std::string* s : {&clip.row.name}) fields.Str(*s);
    fields.I64(clip.row.size);
    for (const std::string* s : {&clip.row.date, &clip.row.window, &clip.row.type, &clip.row.url,
                                 &clip.notes})
      fields.Str(*s);
    fields.U8(0);
    fields.Bytes(clip.payload);
    w.Str(fields.TakeString());
  }
  fs.AddFile(kFile, w.TakeString());
  // With the store locked no clip can be stored, so finding the new layout in the file shows that
  // it is rewritten first.
  OtherRuns("BEGIN IMMEDIATE");
  writer.TakeSaved(kFile);
  const capture::SavedClips now = capture::ParseWaitingClips(*fs.ReadFile(kFile));
  EXPECT_EQ(now.version, 2) << "numbered, so a replay killed mid-way stores each once";
  EXPECT_NE(now.fileId, 0u);
  ASSERT_EQ(now.clips.size(), 2u);
  EXPECT_EQ(Fields(now.clips[1]), Fields(Clip("old two", "n")));
  OtherRuns("COMMIT");
  EXPECT_EQ(Names(writer.Retry().written), (Names3{"old one", "old two"}));
  EXPECT_FALSE(fs.FileExists(kFile));
}

TEST(WaitingClipsFile, StoredMarksAndChecksumsDecideWhatIsReadAgain) {
  std::deque<PendingClip> clips = {Clip("one"), Clip("two"), Clip("three")};
  const std::string file = capture::SerializeWaitingClips(clips, 0x1234);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    bool whole;
  };
  std::string flipped = file;
  // 'w' (0x77) becomes 'W' (0x57), which changes the content but not the length. Only this record
  // is dropped, and "three" behind it is still found.
  flipped[flipped.find("two") + 1] ^= 0x20;  // "tWo": the checksum no longer holds
  // A mark covers every clip up to its number: 2 drops "one" and "two". After 3, a later mark of 1
  // brings nothing back. A mark cut off after 10 bytes counts for nothing, so all three clips are
  // read again, and the file is no longer whole.
  const std::vector<Case> cases = {
      {"as written", file, {"one", "two", "three"}, true},
      {"two stored", file + capture::WaitingStoredRecord(2), {"three"}, true},
      {"marks out of order", file + capture::WaitingStoredRecord(3) + capture::WaitingStoredRecord(1),
       {}, true},
      {"a changed byte", flipped, {"one", "three"}, false},
      {"a torn mark", file + capture::WaitingStoredRecord(3).substr(0, 10), {"one", "two", "three"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const capture::SavedClips saved = capture::ParseWaitingClips(c.bytes);
    EXPECT_TRUE(saved.ours);
    EXPECT_EQ(saved.fileId, 0x1234u);
    EXPECT_EQ(saved.whole, c.whole);
    // The highest number stays 3 even where the clip that carries it is already marked as stored.
    EXPECT_EQ(saved.lastSeq, 3u);
    std::vector<std::string> names;
    for (const auto& clip : saved.clips) names.push_back(clip.row.name);
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace

namespace {

// A commit hook that returns non-zero turns the commit into a rollback, so this one has to return
// 0.
int CountCommit(void* commits) {
  ++*static_cast<int*>(commits);
  return 0;
}

}  // namespace

TEST_F(ClipWriterTest, CopiesThatComeTogetherShareTransactionsAndClipsOfTheFileGoOneEach) {
  struct Case {
    std::size_t group;
    int copies;   // handed over together
    int waiting;  // in the file of waiting clips before them
    int commits;
  };
  const int most = static_cast<int>(ClipWriter::kGroupSize);
  // Copies need one commit per started group: 5 copies in groups of 2 make 2 + 2 + 1, so 3
  // commits. Clips from the file take one each whatever the group size: 2 waiting and 4 copies
  // make 2 + 1 = 3, and 3 waiting with groups of 2 still make 3.
  for (const Case& c : {Case{ClipWriter::kGroupSize, 5, 0, 1}, Case{2, 5, 0, 3},
                        Case{1, 3, 0, 3}, Case{ClipWriter::kGroupSize, most + 1, 0, 2},
                        Case{ClipWriter::kGroupSize, 4, 2, 3}, Case{2, 0, 3, 3}}) {
    SCOPED_TRACE(std::to_string(c.group) + " to a group, " + std::to_string(c.copies) +
                 " copies behind " + std::to_string(c.waiting) + " waiting");
    OtherRuns("DELETE FROM CLIPDATA; DELETE FROM BLOBS");
    fs.files.clear();
    ClipWriter grouped(db, fs, Merge);
    grouped.KeepWaitingIn(kFile);
    grouped.GroupAtMost(c.group);
    std::vector<std::string> names;
    OtherRuns("BEGIN IMMEDIATE");
    for (int i = 0; i < c.waiting; ++i) {
      names.push_back("waited " + std::to_string(i));
      grouped.Add(Clip(names.back()));
    }
    // The lock goes before the copies are handed over, so the waiting clips and the copies are all
    // written in the one call that is counted.
    OtherRuns("COMMIT");
    std::vector<PendingClip> copies;
    for (int i = 0; i < c.copies; ++i) {
      names.push_back("copy " + std::to_string(i));
      copies.push_back(Clip(names.back()));
    }
    int commits = 0;
    // Counts every commit on db during that call, so a write made in a transaction of its own
    // would show up as an extra one.
    sqlite3_commit_hook(db.Handle(), CountCommit, &commits);
    const ClipWriter::Outcome outcome =
        c.copies > 0 ? grouped.Add(std::move(copies)) : grouped.Retry();
    // Removed before the queries below and before `commits`, which the hook points to, goes out of
    // scope.
    sqlite3_commit_hook(db.Handle(), nullptr, nullptr);
    EXPECT_EQ(commits, c.commits);
    EXPECT_EQ(Names(outcome.written), names);
    EXPECT_EQ(StoredNames(db), names);
    EXPECT_FALSE(fs.FileExists(kFile)) << "every clip of the file is stored";
    // Each clip is reported with the row it became.
    for (const capture::WrittenClip& w : outcome.written)
      EXPECT_EQ(Rows(db, "SELECT Name FROM CLIPDATA WHERE ROWID=" + std::to_string(w.clipId)),
                (Table{{w.clip.row.name}}));
  }
}

TEST_F(ClipWriterTest, AClipRefusedInsideAGroupUndoesTheGroupAndEveryClipOfItWaitsInOrder) {
  writer.KeepWaitingIn(kFile);
  db.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON CLIPDATA WHEN NEW.Name = 'two' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // "one" is inserted before "two" is refused, and the trigger's ABORT undoes only the insert of
  // "two". The writer must therefore roll back the whole transaction, or "one" would be stored and
  // also wait.
  const ClipWriter::Outcome refused = writer.Add({Clip("one"), Clip("two"), Clip("three")});
  EXPECT_TRUE(refused.error);
  EXPECT_TRUE(refused.written.empty()) << "'one' was undone with its group";
  EXPECT_EQ(StoredNames(db), Names3{});
  EXPECT_TRUE(OutsideTransaction());
  EXPECT_EQ(writer.WaitingStatus(), "3 clips waiting: refused");
  std::vector<std::string> kept;
  for (const PendingClip& c : capture::ParseWaitingClips(*fs.ReadFile(kFile)).clips)
    kept.push_back(c.row.name);
  // The order in the file is the order in which a later run would store them, so "one" has to
  // stand in front of the refused clip again.
  EXPECT_EQ(kept, (Names3{"one", "two", "three"}));

  db.ExecSQL("DROP TRIGGER refuse");
  EXPECT_EQ(Names(writer.Retry().written), (Names3{"one", "two", "three"}));
  EXPECT_EQ(StoredNames(db), (Names3{"one", "two", "three"}));
  EXPECT_FALSE(fs.FileExists(kFile));
}
