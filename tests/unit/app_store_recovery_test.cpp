// A store that cannot be used at start: its kind, the newest backup, the
// message, and putting the damaged file aside without changing it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/store_recovery.h"
#include "platform_fakes.h"

namespace {

using app::StoreProblemKind;

const char kData[] = "C:\\data";
const char kStore[] = "C:\\data\\stashling.db3";
// The name is handed in ready made, not formed from the clock, so the expected paths and messages
// stay fixed.
const char kDamaged[] = "C:\\data\\stashling.db3.damaged-20240309080507";

TEST(StoreRecovery, SqliteCodesTellADamagedFileFromOneThatCannotBeWrittenNow) {
  struct Case {
    int code;
    StoreProblemKind kind;
  };
  // SQLite keeps the primary code in the low byte of an extended one: 267 = 256 + 11 counts as 11,
  // and 1032 = 4 * 256 + 8 counts as 8. Comparing the whole number with the primary codes would
  // miss both rows.
  const std::vector<Case> cases = {
      {26, StoreProblemKind::Damaged},       // not a database
      {11, StoreProblemKind::Damaged},       // malformed
      {1, StoreProblemKind::Damaged},        // a view where a table must be
      {267, StoreProblemKind::Damaged},      // SQLITE_CORRUPT_VTAB, extended
      {14, StoreProblemKind::Unwritable},    // cannot open (a read-only folder)
      {8, StoreProblemKind::Unwritable},     // read-only
      {1032, StoreProblemKind::Unwritable},  // SQLITE_READONLY_DBMOVED, extended
      {10, StoreProblemKind::Unwritable},    // I/O error
      {13, StoreProblemKind::Unwritable},    // disk full
      {5, StoreProblemKind::Unwritable},     // busy
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const app::StoreProblem problem = app::ClassifyStoreProblem(kStore, c.code, "why");
    EXPECT_EQ(problem.kind, c.kind);
    EXPECT_EQ(problem.file, kStore);
    EXPECT_EQ(problem.reason, "why");
  }
}

TEST(StoreRecovery, TheNewestBackupIsTheLatestStampThatHoldsAStore) {
  platform_test::FakeFileSystem fs;
  fs.AddFolder(kData);
  EXPECT_EQ(app::NewestBackup(kData, fs), std::nullopt) << "no Backups folder";
  fs.AddFolder("C:\\data\\Backups");
  // Three names are stamps of 14 digits. The others miss by little: 13 digits, 13 digits and a
  // letter, and words before a date.
  for (const char* stamp : {"20240101000000", "20240301120000", "20240401000000", "2024050100000",
                            "2024060100000x", "copy of 20240701"})
    fs.AddFolder(std::string("C:\\data\\Backups\\") + stamp);
  EXPECT_EQ(app::NewestBackup(kData, fs), std::nullopt) << "folders without a store";
  // The latest stamp holds no store; the names that are no stamps are not ours.
  for (const char* stamp : {"20240101000000", "20240301120000", "2024050100000", "2024060100000x",
                            "copy of 20240701"})
    fs.AddFile(std::string("C:\\data\\Backups\\") + stamp + "\\stashling.db3", "db");
  // 20240401000000 is the latest stamp but was given no file, so it is passed over. The three odd
  // names do hold a store and all sort after 20240301120000, so simply taking the greatest name
  // would pick a wrong folder.
  EXPECT_EQ(app::NewestBackup(kData, fs),
            std::optional<std::string>("C:\\data\\Backups\\20240301120000\\stashling.db3"));
}

TEST(StoreRecovery, TheMessageNamesTheFileWhatHappenedAndEveryWayOn) {
  const app::StoreProblem damaged = app::ClassifyStoreProblem(kStore, 26, "file is not a database");
  const std::string withBackup =
      app::StoreProblemMessage(damaged, kData, "C:\\data\\Backups\\1\\stashling.db3", kDamaged);
  // Literals with no comma between them join into one part, so the backup's path has to follow the
  // Yes choice directly. The last part expects the bare file name after "renamed", not the full
  // path.
  for (const char* part : {"C:\\data\\stashling.db3 is damaged", "file is not a database",
                           "C:\\data\\waiting-clips.dat", "Yes: restore the newest backup, "
                           "C:\\data\\Backups\\1\\stashling.db3", "No: start a new",
                           "Cancel: leave it", "renamed stashling.db3.damaged-20240309080507"})
    EXPECT_NE(withBackup.find(part), std::string::npos) << part << "\n" << withBackup;
  // With nothing to restore, the Yes choice has to go, and starting anew moves from No to OK.
  const std::string noBackup = app::StoreProblemMessage(damaged, kData, std::nullopt, kDamaged);
  EXPECT_NE(noBackup.find("OK: start a new"), std::string::npos);
  EXPECT_EQ(noBackup.find("Yes:"), std::string::npos);

  const app::StoreProblem locked = app::ClassifyStoreProblem(kStore, 14, "unable to open database file");
  const std::string unwritable = app::StoreProblemMessage(locked, kData, std::nullopt, kDamaged);
  for (const char* part : {"cannot open or write its clip store C:\\data\\stashling.db3",
                           "unable to open database file", "read-only", "Retry:", "Cancel:"})
    EXPECT_NE(unwritable.find(part), std::string::npos) << part;
  // kDamaged is handed in here too and contains this word, so the check also fails if the new name
  // slips into the message for a store that merely cannot be opened.
  EXPECT_EQ(unwritable.find("damaged"), std::string::npos) << "nothing is put aside";
  EXPECT_EQ(app::StoreProblemStatus(damaged), "the clip store is damaged");
  EXPECT_EQ(app::StoreProblemStatus(locked), "the clip store cannot be written");
}

TEST(StoreRecovery, TheDamagedFileAndItsJournalGoAsideUnchangedBeforeAnotherTakesItsPlace) {
  const std::string backup = "C:\\data\\Backups\\20240301120000\\stashling.db3";
  struct Case {
    const char* what;
    bool journal;
    // withBackup hands over a backup's path, backupThere creates the file. They differ for a
    // backup that is gone by the time it is wanted.
    bool withBackup;
    bool backupThere;
    bool damagedNameTaken;
    bool aside;
    std::string storeAfter;  // "" for none
    bool note;
  };
  // A missing backup does not undo the move: the damaged file is aside, no store is left and the
  // note is filled. A taken name stops the move instead, and the store keeps its bytes.
  const std::vector<Case> cases = {
      {"a new store", false, false, false, false, true, "", false},
      {"with its journal", true, false, false, false, true, "", false},
      {"the backup", true, true, true, false, true, "backup bytes", false},
      {"a backup that is gone", false, true, false, false, true, "", true},
      {"the name is taken", true, false, false, true, false, "damaged bytes", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform_test::FakeFileSystem fs;
    fs.AddFolder(kData);
    fs.AddFolder("C:\\data\\Backups");
    fs.AddFolder("C:\\data\\Backups\\20240301120000");
    fs.AddFile(kStore, "damaged bytes");
    if (c.journal) fs.AddFile(std::string(kStore) + "-journal", "journal bytes");
    if (c.backupThere) fs.AddFile(backup, "backup bytes");
    if (c.damagedNameTaken) fs.AddFile(kDamaged, "an earlier one");
    const app::SetAside result = app::PutDamagedStoreAside(
        fs, kStore, kDamaged, c.withBackup ? std::optional<std::string>(backup) : std::nullopt);
    EXPECT_EQ(result.aside, c.aside);
    EXPECT_EQ(!result.note.empty(), c.note) << result.note;
    const auto store = fs.ReadFile(kStore);
    EXPECT_EQ(store.value_or(""), c.storeAfter);
    if (c.damagedNameTaken) {
      // The earlier damaged file must not be overwritten. The store stayed where it was, so the
      // checks of the moved files below do not apply.
      EXPECT_EQ(fs.ReadFile(kDamaged), std::optional<std::string>("an earlier one"));
      continue;
    }
    EXPECT_EQ(fs.ReadFile(kDamaged), std::optional<std::string>("damaged bytes"));
    if (c.journal) {
      // SQLite finds a rollback journal by the database's name plus "-journal". It has to move
      // along under the matching name; left behind, it could be played back into the store that
      // comes next.
      EXPECT_EQ(fs.ReadFile(std::string(kDamaged) + "-journal"),
                std::optional<std::string>("journal bytes"));
      EXPECT_FALSE(fs.FileExists(std::string(kStore) + "-journal"));
    }
  }
}

}  // namespace
