#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/backup.h"
#include "app_fakes.h"
#include "platform_fakes.h"
#include "store/database.h"

namespace {

using platform_test::FakeClock;
using platform_test::FakeFileSystem;

struct StampCase {
  text::DateTime time;
  const char* expected;
};

TEST(BackupTimeStampTest, FourteenDigitsWithLeadingZeros) {
  const StampCase cases[] = {
      {{2024, 3, 9, 8, 5, 7}, "20240309080507"},
      {{1999, 12, 31, 23, 59, 59}, "19991231235959"},
      {{2000, 1, 1, 0, 0, 0}, "20000101000000"},
  };
  for (const StampCase& c : cases) EXPECT_EQ(app::BackupTimeStamp(c.time), c.expected);
}

// The store file and the backup folders live in a fake file system; the
// "BakFiles" list lives in a real store.
class BackupDatabaseTest : public testing::Test {
 protected:
  const std::string kData = "C:\\Data";
  const std::string kBackups = "C:\\Data\\Backups";

  BackupDatabaseTest() {
    fs.AddFolder("C:");
    fs.AddFolder(kData);
    fs.AddFile(kData + "\\stashling.db3", "store 1");
  }

  // A backup at the given second of 2024-03-09 08:05.
  std::string BackupAt(int second, int numBaks) {
    clock.now = {2024, 3, 9, 8, 5, second};
    return app::BackupDatabase(store.db, kData, numBaks, fs, clock);
  }

  static std::string Entry(int second) {
    return "\\Backups\\202403090805" + std::string(second < 10 ? "0" : "") +
           std::to_string(second);
  }
  static std::string List(const std::vector<int>& seconds) {
    std::string list;
    for (int second : seconds) list += Entry(second) + "\r\n";
    return list;
  }
  std::string BakFiles() { return store::ReadSetting(store.db, "BakFiles"); }
  std::vector<std::string> BackupFolders() const { return fs.SubFolders(kBackups); }

  // The backup copy of the given second, or "" when there is none.
  std::string CopyAt(int second) {
    const std::string path = kData + Entry(second) + "\\stashling.db3";
    return fs.FileExists(path) ? fs.files[path] : std::string();
  }

  app_test::TempStore store;
  FakeFileSystem fs;
  FakeClock clock;
};

TEST_F(BackupDatabaseTest, FirstBackupMakesFoldersCopiesAndListsIt) {
  const std::string entry = BackupAt(7, 3);

  EXPECT_EQ(entry, "\\Backups\\20240309080507");
  EXPECT_EQ(CopyAt(7), "store 1");
  EXPECT_EQ(BakFiles(), "\\Backups\\20240309080507\r\n");
  const std::vector<std::string> expectedLog = {
      "mkdir C:\\Data\\Backups",
      "mkdir C:\\Data\\Backups\\20240309080507",
      "copy C:\\Data\\stashling.db3 -> C:\\Data\\Backups\\20240309080507\\stashling.db3",
  };
  EXPECT_EQ(fs.log, expectedLog);
}

TEST_F(BackupDatabaseTest, FourthBackupRemovesOldestWhenThreeAreKept) {
  for (int second : {1, 2, 3}) BackupAt(second, 3);
  ASSERT_EQ(BackupFolders().size(), 3u);

  BackupAt(4, 3);

  EXPECT_EQ(BakFiles(), List({2, 3, 4}));
  EXPECT_EQ(BackupFolders().size(), 3u);
  EXPECT_FALSE(fs.DirectoryExists(kData + Entry(1)));
  for (int second : {2, 3, 4}) EXPECT_EQ(CopyAt(second), "store 1") << second;
}

TEST_F(BackupDatabaseTest, LoweringTheCountLeavesOnlyTheNewest) {
  // Fewer than one counts as one.
  for (const int numBaks : {1, 0, -2}) {
    SCOPED_TRACE(numBaks);
    store::WriteSetting(store.db, "BakFiles", "");
    fs.folders.clear();
    fs.files.clear();
    fs.AddFolder("C:");
    fs.AddFolder(kData);
    fs.AddFile(kData + "\\stashling.db3", "store 1");
    for (int second : {1, 2, 3}) BackupAt(second, 3);

    EXPECT_EQ(BackupAt(4, numBaks), Entry(4));

    EXPECT_EQ(BakFiles(), List({4}));
    EXPECT_EQ(BackupFolders(), std::vector<std::string>{kData + Entry(4)});
    EXPECT_EQ(CopyAt(4), "store 1");
  }
}

TEST_F(BackupDatabaseTest, SameSecondSharesFolderListedOnceAndKept) {
  BackupAt(1, 3);
  BackupAt(2, 3);
  fs.files[kData + "\\stashling.db3"] = "store 2";

  // With one backup kept, the older folder goes and the shared one stays,
  // holding the second copy.
  EXPECT_EQ(BackupAt(2, 1), Entry(2));

  EXPECT_EQ(BakFiles(), List({2}));
  EXPECT_EQ(BackupFolders(), std::vector<std::string>{kData + Entry(2)});
  EXPECT_EQ(CopyAt(2), "store 2");
}

TEST_F(BackupDatabaseTest, RepeatedStampEarlierInListMovesToTheEnd) {
  // The clock was set back: the stamp of an older backup comes again.
  BackupAt(5, 3);
  BackupAt(6, 3);
  BackupAt(5, 2);

  EXPECT_EQ(BakFiles(), List({6, 5}));
  EXPECT_EQ(BackupFolders().size(), 2u);
  EXPECT_EQ(CopyAt(5), "store 1");
}

TEST_F(BackupDatabaseTest, FailedCopyIsListedAndTrimmedInItsTurn) {
  fs.files.clear();  // no store file to copy

  EXPECT_EQ(BackupAt(1, 1), Entry(1));
  EXPECT_EQ(BakFiles(), List({1}));
  EXPECT_EQ(CopyAt(1), "");

  fs.AddFile(kData + "\\stashling.db3", "store 1");
  BackupAt(2, 1);
  EXPECT_EQ(BakFiles(), List({2}));
  EXPECT_FALSE(fs.DirectoryExists(kData + Entry(1)));
}

TEST_F(BackupDatabaseTest, ListToleratesBlankLinesAndBackupsAlreadyGone) {
  // An entry whose folder was deleted by hand, blank lines, and a folder
  // that holds something besides the copy.
  store::WriteSetting(store.db, "BakFiles",
                      "\r\n" + Entry(1) + "\r\n\r\n" + Entry(2) + "\r\n" + Entry(3) + "\r\n");
  fs.AddFolder(kBackups);
  fs.AddFolder(kData + Entry(2));
  fs.AddFile(kData + Entry(2) + "\\stashling.db3", "old");
  fs.AddFile(kData + Entry(2) + "\\notes.txt", "mine");
  fs.AddFolder(kData + Entry(3));
  fs.AddFile(kData + Entry(3) + "\\stashling.db3", "old");

  EXPECT_NO_THROW(BackupAt(4, 2));

  EXPECT_EQ(BakFiles(), List({3, 4}));
  // The copy goes; a folder that is not empty stays.
  EXPECT_FALSE(fs.FileExists(kData + Entry(2) + "\\stashling.db3"));
  EXPECT_TRUE(fs.FileExists(kData + Entry(2) + "\\notes.txt"));
  EXPECT_TRUE(fs.DirectoryExists(kData + Entry(2)));
  EXPECT_EQ(CopyAt(3), "old");
}

TEST_F(BackupDatabaseTest, OnlyEntriesOfBackupFoldersAreKeptOrRemoved) {
  // Entries another program wrote: none names a backup folder of ours, so
  // none is removed, whatever it points at.
  const std::vector<std::string> foreign = {
      "\\..\\Other",     "\\Backups\\..\\..",   "\\Backups\\2024030908050",
      "\\Backups\\202403090805071", "\\Backups\\2024030908050x", "Backups\\20240309080501",
      "\\backups\\20240309080501"};
  std::string list;
  for (const std::string& entry : foreign) {
    list += entry + "\r\n";
    fs.AddFolder(kData + entry);
    fs.AddFile(kData + entry + "\\stashling.db3", "keep");
  }
  store::WriteSetting(store.db, "BakFiles", list + Entry(1) + "\r\n");
  fs.AddFolder(kBackups);
  fs.AddFolder(kData + Entry(1));
  fs.AddFile(kData + Entry(1) + "\\stashling.db3", "old");

  BackupAt(2, 1);

  EXPECT_EQ(BakFiles(), List({2}));
  EXPECT_FALSE(fs.FileExists(kData + Entry(1) + "\\stashling.db3"));
  for (const std::string& entry : foreign)
    EXPECT_EQ(fs.files[kData + entry + "\\stashling.db3"], "keep") << entry;
}

TEST_F(BackupDatabaseTest, AFilledListCostsNoMoreThanItsBound) {
  // 800,000 entries of backups long gone, the real ones last: the newest
  // 1,000 are read, so at most that many folders are tried.
  std::string list;
  for (int i = 0; i < 800000; ++i) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "\\Backups\\1999%010d\r\n", i);
    list += stamp;
  }
  store::WriteSetting(store.db, "BakFiles", list + List({1, 2}));
  fs.AddFolder(kBackups);
  for (int second : {1, 2}) {
    fs.AddFolder(kData + Entry(second));
    fs.AddFile(kData + Entry(second) + "\\stashling.db3", "old");
  }
  fs.log.clear();

  BackupAt(3, 3);

  EXPECT_EQ(BakFiles(), List({1, 2, 3}));
  for (int second : {1, 2}) EXPECT_EQ(CopyAt(second), "old");
  std::size_t removals = 0;
  for (const std::string& step : fs.log) removals += step.rfind("delete ", 0) == 0;
  EXPECT_EQ(removals, app::kBackupListBounds.maxEntries - 2);
}

}  // namespace
