// The backups, the store move and streamed payloads on real store files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/backup.h"
#include "app/data_folder.h"
#include "app_win_fixtures.h"
#include "platform/win/clock.h"
#include "platform/win/file_system.h"
#include "platform/win/registry.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "text/win/wide.h"

namespace {

using win_test::TempFolder;

// Backs up, moves and refills a real SQLite file in a temporary folder, so that file copies,
// deletions and reopening have their true effect. The fixture writes a marker setting, which later
// tells one store from another, and a 200000-byte payload, whose size shows that large data came
// along. Results are read back through the moved, reopened or a second connection. IntegrityCheck
// gives "ok" for a sound database and otherwise the first row SQLite reports.
std::string IntegrityCheck(store::Database& db) {
  store::Statement check = db.Prepare("PRAGMA integrity_check");
  if (!check.Step()) return "no answer";
  return check.ColumnText(0);
}

// db is declared after temp, so it is destroyed before temp deletes the folder the store lies in.
class StoreFileTest : public testing::Test {
 protected:
  StoreFileTest() {
    db.Open(temp.Sub("stashling.db3"));
    store::CreateTables(db);
    store::WriteSetting(db, "Marker", "original store");
    store::Bytes payload(200000);
    // The low byte of i * 7 runs through all 256 values before it repeats, since 7 is odd: byte 36
    // is 252 and byte 37 is 3.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
    store::InsertPayload(db, payload, 1);
  }

  TempFolder temp;
  store::Database db;
  platform::win::WinFileSystem fs;
};

TEST_F(StoreFileTest, BackupOfOpenStoreIsASoundDatabase) {
  platform::win::WinClock clock;

  const std::string entry = app::BackupDatabase(db, temp.Path(), 3, fs, clock);

  ASSERT_EQ(entry.rfind("\\Backups\\", 0), 0u);
  EXPECT_EQ(entry.size(), 9u + 14u);
  EXPECT_EQ(store::ReadSetting(db, "BakFiles"), entry + "\r\n");
  const std::string copyPath = temp.Path() + entry + "\\stashling.db3";
  ASSERT_TRUE(fs.FileExists(copyPath));
  store::Database copy;
  copy.Open(copyPath);
  EXPECT_EQ(IntegrityCheck(copy), "ok");
  EXPECT_EQ(store::ReadSetting(copy, "Marker"), "original store");
  EXPECT_EQ(store::ReadPayload(copy, 1).size(), 200000u);
}

TEST_F(StoreFileTest, MoveTakesTheStoreAlongAndDoesNotReplaceOne) {
  // Reads the real DataDir value before the moves overwrite it and puts it back when the test
  // ends, also after a failed ASSERT.
  win_test::RegistryValueGuard guard("DataDir");
  platform::win::WinSettingsRegistry registry;
  ASSERT_TRUE(fs.CreateFolder(temp.Sub("moved")));

  app::MoveClipStore(db, temp.Path(), temp.Sub("moved"), fs, registry);

  EXPECT_FALSE(fs.FileExists(temp.Sub("stashling.db3")));
  EXPECT_EQ(db.Path(), temp.Sub("moved\\stashling.db3"));
  EXPECT_EQ(store::ReadSetting(db, "Marker"), "original store");
  EXPECT_EQ(registry.ReadString("DataDir"), temp.Sub("moved"));

  // Back to a folder that now holds another store: that store is used and
  // neither file is touched.
  {
    store::Database other;
    other.Open(temp.Sub("stashling.db3"));
    store::CreateTables(other);
    store::WriteSetting(other, "Marker", "other store");
  }
  app::MoveClipStore(db, temp.Sub("moved"), temp.Path(), fs, registry);

  EXPECT_EQ(store::ReadSetting(db, "Marker"), "other store");
  EXPECT_TRUE(fs.FileExists(temp.Sub("moved\\stashling.db3")));
  store::Database left;
  left.Open(temp.Sub("moved\\stashling.db3"));
  EXPECT_EQ(store::ReadSetting(left, "Marker"), "original store");
}

TEST_F(StoreFileTest, StreamedPayloadFromFileReadsBackEqual) {
  store::Bytes payload(3 * 1024 * 1024 + 17);
  std::uint32_t seed = 12345;
  for (std::uint8_t& byte : payload) {
    // The fixed seed gives the same bytes at each run; bits 16 to 23 are taken because the low
    // bits of such a generator repeat soon.
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  const std::filesystem::path source = Widen(temp.Sub("payload.bin"));
  {
    std::ofstream out(source, std::ios::binary);
    out.write(reinterpret_cast<const char*>(payload.data()),
              static_cast<std::streamsize>(payload.size()));
  }
  {
    std::ifstream in(source, std::ios::binary);
    ASSERT_TRUE(in);
    store::InsertPayloadStreamed(db, in, 42);
  }
  // Reopening makes the read below come from the file, not from pages the writing connection still
  // holds.
  db.Close();
  db.Open(temp.Sub("stashling.db3"));

  const store::Bytes read = store::ReadPayload(db, 42);
  EXPECT_EQ(read.size(), payload.size());
  EXPECT_TRUE(read == payload);
  EXPECT_EQ(IntegrityCheck(db), "ok");
}

}  // namespace
