// The writer's thread: clips handed over from another thread are stored in
// order through its own connection, those that come while it is busy share a
// transaction, what it stored comes back as reports after a wake, and it lets
// go of the file when told. Real store files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/store_writer.h"
#include "platform_fakes.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store/search_index.h"
#include "store_test_support.h"

namespace {

using capture::ClipWriter;
using capture::PendingClip;
using capture::StoreWriter;
using Names = std::vector<std::string>;

PendingClip Clip(const std::string& name) {
  PendingClip clip;
  clip.row = {5, name, 4, "12/15/2026 10:00:00", "Editor", "Text", ""};
  clip.payload = store::Bytes(name.begin(), name.end());
  return clip;
}

store::Bytes Merge(const store::Bytes& older, const store::Bytes&) { return older; }

int CountCommit(void* commits) {
  ++*static_cast<int*>(commits);
  return 0;
}

class StoreWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
    fs.AddFolder("C:\\data");
    target = {db.Path(), 5};
  }
  Names Stored() {
    Names names;
    store::Statement query = db.Prepare("SELECT Name FROM CLIPDATA ORDER BY ROWID");
    while (query.Step()) names.push_back(query.ColumnText(0));
    return names;
  }
  // The reports so far: the names of the clips stored, in order.
  Names Reported() {
    Names names;
    for (const StoreWriter::Report& report : writer.TakeReports())
      for (const capture::WrittenClip& w : report.outcome.written) names.push_back(w.clip.row.name);
    return names;
  }

  storetest::TempDir dir;
  store::Database db;  // the window's connection
  platform_test::FakeFileSystem fs;
  std::atomic<int> wakes{0};
  std::atomic<bool> wokenElsewhere{false};
  const std::thread::id self = std::this_thread::get_id();
  StoreWriter writer{fs, Merge, [this] {
                       ++wakes;
                       if (std::this_thread::get_id() != self) wokenElsewhere = true;
                     }};
  StoreWriter::Target target;  // the window's store
};

TEST_F(StoreWriterTest, ClipsHandedOverAreStoredInOrderAndReportedAfterAWake) {
  Names names;
  for (int i = 0; i < 20; ++i) {
    names.push_back("clip " + std::to_string(i));
    writer.Add(target, Clip(names.back()));
  }
  // A job asked for afterwards runs after every clip before it.
  const bool ownConnection = writer.Ask(target, [this](ClipWriter& w) {
    return w.Store().IsOpen() && w.Store().Handle() != db.Handle();
  });
  EXPECT_TRUE(ownConnection);
  EXPECT_EQ(Stored(), names);
  EXPECT_GE(wakes.load(), 1);
  EXPECT_TRUE(wokenElsewhere) << "the wake comes from the writer's thread";
  EXPECT_EQ(Reported(), names);
  EXPECT_EQ(Reported(), Names{}) << "each report is taken once";
}

TEST_F(StoreWriterTest, ClipsThatComeWhileTheWriterIsBusyShareOneTransaction) {
  int commits = 0;
  std::promise<void> go, busy;
  std::shared_future<void> gate = go.get_future().share();
  // The writer counts its commits, then waits (as on a slow disk) while
  // ten copies are handed over.
  writer.Post(target, [&commits, &busy, gate](ClipWriter& w) {
    sqlite3_commit_hook(w.Store().Handle(), CountCommit, &commits);
    busy.set_value();
    gate.wait();
    return ClipWriter::Outcome{};
  });
  busy.get_future().wait();
  Names names;
  for (int i = 0; i < 10; ++i) {
    names.push_back("burst " + std::to_string(i));
    writer.Add(target, Clip(names.back()));
  }
  go.set_value();
  writer.Ask(target, [](ClipWriter& w) {
    sqlite3_commit_hook(w.Store().Handle(), nullptr, nullptr);
    return 0;
  });
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(Stored(), names);
  EXPECT_EQ(Reported(), names);
}

TEST_F(StoreWriterTest, ABusyStoreKeepsTheClipWaitingOnDiskUntilARetryAfterItEnds) {
  writer.Ask(target, [](ClipWriter& w) {
    w.KeepWaitingIn("C:\\data\\waiting-clips.dat");
    return 0;
  });
  db.ExecSQL("BEGIN IMMEDIATE");
  writer.Add(target, Clip("held up"));
  const StoreWriter::Report after =
      writer.Run(target, [](ClipWriter&) { return ClipWriter::Outcome{}; });
  EXPECT_EQ(after.waiting, 1u);
  EXPECT_EQ(after.status, "1 clip waiting: the store is busy");
  EXPECT_TRUE(fs.FileExists("C:\\data\\waiting-clips.dat"));
  db.ExecSQL("COMMIT");
  writer.TakeReports();
  const StoreWriter::Report retried =
      writer.Run(target, [](ClipWriter& w) { return w.Retry(); });
  EXPECT_EQ(retried.waiting, 0u);
  EXPECT_EQ(Reported(), Names{"held up"});
  EXPECT_EQ(Stored(), Names{"held up"});
  EXPECT_FALSE(fs.FileExists("C:\\data\\waiting-clips.dat"));
}

TEST_F(StoreWriterTest, TheWriterLetsGoOfTheFileAndOpensTheStoreTheNextJobNames) {
  writer.Add(target, Clip("first"));
  EXPECT_FALSE(writer.Ask(StoreWriter::Target{}, [](ClipWriter& w) { return w.Store().IsOpen(); }));
  // Another store in another file: the next clip goes there.
  store::Database other;
  other.Open(dir.File("other.db3"));
  store::CreateTables(other);
  StoreWriter::Target there{other.Path(), 5};
  writer.Add(there, Clip("second"));
  const std::string path = writer.Ask(there, [](ClipWriter& w) { return w.Store().Path(); });
  EXPECT_EQ(path, other.Path());
  EXPECT_EQ(Stored(), Names{"first"});
  store::Statement query = other.Prepare("SELECT Name FROM CLIPDATA");
  ASSERT_TRUE(query.Step());
  EXPECT_EQ(query.ColumnText(0), "second");
  EXPECT_FALSE(query.Step());
}

TEST_F(StoreWriterTest, WhatAnAskedJobThrowsReachesTheCaller) {
  EXPECT_THROW(writer.Ask(target, [](ClipWriter&) -> int { throw store::StoreError(1, "no"); }),
               store::StoreError);
  // The writer goes on.
  writer.Add(target, Clip("after"));
  writer.Ask(target, [](ClipWriter&) { return 0; });
  EXPECT_EQ(Stored(), Names{"after"});
}

}  // namespace

namespace {

std::string IndexState(store::Database& db) {
  store::Statement query = db.Prepare("SELECT Changes = Indexed FROM CLIPSEARCHSTATE");
  return query.Step() ? query.ColumnText(0) : "none";
}

}  // namespace

TEST_F(StoreWriterTest, ClipsTheWriterStoresKeepACompleteSearchIndexComplete) {
  ASSERT_TRUE(store::SearchIndexComplete(db)) << "a new store's index is complete";
  writer.Add(target, Clip("indexed"));
  writer.Ask(target, [](ClipWriter&) { return 0; });
  EXPECT_EQ(IndexState(db), "1") << "a clip stored by the writer left the index's state behind";
  EXPECT_TRUE(store::SearchIndexComplete(db));
  // Once the state asks for a catch-up, the writer's clips do not hide it.
  db.ExecSQL("UPDATE CLIPSEARCHSTATE SET Indexed = -1");
  writer.Add(target, Clip("while incomplete"));
  writer.Ask(target, [](ClipWriter&) { return 0; });
  EXPECT_FALSE(store::SearchIndexComplete(db));
}

namespace {

// What the writer's connection does, in order, as the test sees it.
struct WriterLog {
  std::mutex lock;
  std::vector<std::string> events;
  void Add(std::string event) {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(std::move(event));
  }
  static int Commit(void* log) {
    static_cast<WriterLog*>(log)->Add("commit");
    return 0;
  }
  static void Update(void* log, int op, const char*, const char* table, sqlite3_int64) {
    if (op == SQLITE_INSERT && std::string(table) == "CLIPDATA")
      static_cast<WriterLog*>(log)->Add("clip");
  }
};

}  // namespace

// A delete posted as a job is reported with its follow-up; the index rows it
// leaves are then removed by the writer while it has nothing else to do, and
// a copy handed over meanwhile waits for one change of them at most.
TEST_F(StoreWriterTest, TheWriterRemovesDeletedClipsIndexRowsBetweenCopies) {
  const std::string text(2000, 'w');
  std::vector<std::int64_t> gone;
  {
    store::Savepoint fill(db);
    for (int i = 0; i < 4000; ++i) {
      std::istringstream payload(text + std::to_string(i));
      const std::int64_t id =
          store::InsertClip(db, {5, "clip " + std::to_string(i), 2004, "01/01/2020 10:00:00",
                                 "", "Text", ""}, payload);
      if (i % 3 != 0) gone.push_back(id);  // scattered
    }
    fill.Commit();
  }
  WriterLog log;
  bool followedUp = false;
  writer.Post(
      target,
      [&gone, &log](ClipWriter& w) {
        store::DeleteClipsForGood(w.Store(), gone);
        sqlite3_commit_hook(w.Store().Handle(), WriterLog::Commit, &log);
        sqlite3_update_hook(w.Store().Handle(), WriterLog::Update, &log);
        return ClipWriter::Outcome{};
      },
      [&followedUp] { followedUp = true; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a removal under way
  log.Add("copied");
  writer.Add(target, Clip("copied meanwhile"));
  writer.Ask(target, [](ClipWriter&) { return 0; });
  EXPECT_TRUE(store::IndexRowsWaitForRemoval(db)) << "the copy did not wait for all of them";

  for (StoreWriter::Report& report : writer.TakeReports())
    if (report.then) report.then();
  EXPECT_TRUE(followedUp);
  for (int i = 0; i < 600 && store::IndexRowsWaitForRemoval(db); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(store::IndexRowsWaitForRemoval(db)) << "the writer left rows behind";
  writer.Ask(target, [](ClipWriter& w) {
    sqlite3_commit_hook(w.Store().Handle(), nullptr, nullptr);
    sqlite3_update_hook(w.Store().Handle(), nullptr, nullptr);
    return 0;
  });
  store::Statement rows = db.Prepare("SELECT COUNT(*) FROM CLIPSEARCH");
  rows.Step();
  EXPECT_EQ(rows.ColumnInt64(0), 4000 - static_cast<std::int64_t>(gone.size()) + 1);
  EXPECT_TRUE(store::SearchIndexComplete(db));

  std::lock_guard<std::mutex> hold(log.lock);
  const auto copied = std::find(log.events.begin(), log.events.end(), "copied");
  const auto stored = std::find(copied, log.events.end(), "clip");
  ASSERT_NE(stored, log.events.end());
  EXPECT_LE(std::count(copied, stored, "commit"), 1) << "the copy waited behind more than one change";
}
