/*
 * Checks how the app picks the folder of its clip store and how it moves the store to another one.
 * The choice is a table: each row sets up a fake file system and registry, and one test body
 * compares the folder, the registry write and the folders made. The move works on two layers:
 * files are moved in a fake file system, while the database opens real files on disk. A store that
 * must already be in the target folder is therefore put in both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/data_folder.h"
#include "app_fakes.h"
#include "platform_fakes.h"
#include "store/database.h"

namespace {

using platform_test::FakeFileSystem;
using platform_test::FakeRegistry;

const std::string kExe = "C:\\Program Files\\Stashling";
const std::string kAppData = "C:\\Users\\ann\\AppData\\Roaming";
const std::string kAppFolder = kAppData + "\\Stashling";
const std::string kRemembered = "D:\\Clips";

TEST(JoinPathTest, PutsOneBackslashBetween) {
  EXPECT_EQ(app::JoinPath("C:\\Data", "stashling.db3"), "C:\\Data\\stashling.db3");
  EXPECT_EQ(app::JoinPath("C:\\Data", "Backups"), "C:\\Data\\Backups");
}

// One start of the app: what it finds, then what it must choose. registryFolderExists may be true
// just when registryValue is set, since the setup dereferences that value to add the folder.
struct ResolveCase {
  const char* name;
  bool storeBesideExe;
  std::string commandLine;
  std::optional<std::string> registryValue;
  bool registryFolderExists;
  std::optional<std::string> appData;
  bool appFolderExists;
  std::string expectedFolder;
  std::optional<std::string> expectedWrite;  // nullopt: "DataDir" never written
  bool expectAppFolderMade;
};

// The rows fix an order: a store beside the program or the -LOCAL switch, then a remembered folder
// that exists, then the application data folder, and last the program's own folder. The switch is
// matched by case but as a bare substring: "x-LOCALy" selects kExe, while "-local" falls through
// to kAppFolder. The registry is written just in the last two steps, so a remembered folder that
// is gone gets replaced.
const ResolveCase kResolveCases[] = {
    {"StoreBesideExeWinsOverRegistry", true, "\"" + kExe + "\\stashling.exe\"", kRemembered, true,
     kAppData, false, kExe, std::nullopt, false},
    {"StoreBesideExeWinsWithoutRegistry", true, "stashling.exe", std::nullopt, false, kAppData,
     false, kExe, std::nullopt, false},
    {"LocalSwitchAnywhere", false, "stashling.exe /x -LOCAL /y", kRemembered, true, kAppData,
     false, kExe, std::nullopt, false},
    {"LocalSwitchInsideAWord", false, "stashling.exe x-LOCALy", std::nullopt, false, kAppData,
     false, kExe, std::nullopt, false},
    {"LowerCaseSwitchIsNotTheSwitch", false, "stashling.exe -local", std::nullopt, false,
     kAppData, false, kAppFolder, kAppFolder, true},
    {"RememberedFolderThatExists", false, "stashling.exe", kRemembered, true, kAppData, false,
     kRemembered, std::nullopt, false},
    {"RememberedFolderThatIsGone", false, "stashling.exe", kRemembered, false, kAppData, false,
     kAppFolder, kAppFolder, true},
    {"EmptyRememberedValue", false, "stashling.exe", std::string(), false, kAppData, false,
     kAppFolder, kAppFolder, true},
    {"FirstStart", false, "stashling.exe", std::nullopt, false, kAppData, false, kAppFolder,
     kAppFolder, true},
    {"AppFolderAlreadyThere", false, "stashling.exe", std::nullopt, false, kAppData, true,
     kAppFolder, kAppFolder, false},
    {"NoAppDataFolder", false, "stashling.exe", std::nullopt, false, std::nullopt, false, kExe,
     kExe, false},
};

class ResolveDataFolderTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveDataFolderTest, ChoosesFolderAndRemembersIt) {
  const ResolveCase& c = GetParam();
  FakeFileSystem fs;
  fs.AddFolder("C:");
  fs.AddFolder("C:\\Program Files");
  fs.AddFolder(kExe);
  fs.AddFolder("C:\\Users");
  fs.AddFolder("C:\\Users\\ann");
  fs.AddFolder("C:\\Users\\ann\\AppData");
  fs.AddFolder(kAppData);
  if (c.appFolderExists) fs.AddFolder(kAppFolder);
  if (c.storeBesideExe) fs.AddFile(kExe + "\\stashling.db3", "store");
  if (c.registryFolderExists) fs.AddFolder(*c.registryValue);
  FakeRegistry registry;
  if (c.registryValue) registry.values["DataDir"] = *c.registryValue;

  const std::string folder =
      app::ResolveDataFolder({kExe, c.commandLine, c.appData}, fs, registry);

  EXPECT_EQ(folder, c.expectedFolder);
  if (c.expectedWrite) {
    EXPECT_EQ(registry.writes, 1);
    EXPECT_EQ(registry.values["DataDir"], *c.expectedWrite);
  } else {
    EXPECT_EQ(registry.writes, 0);
    EXPECT_EQ(registry.ReadString("DataDir"), c.registryValue);
  }
  EXPECT_TRUE(fs.DirectoryExists(folder));
  // The fake does not log the AddFolder and AddFile calls of the setup, so what the log holds was
  // done by ResolveDataFolder.
  const bool made = std::count(fs.log.begin(), fs.log.end(), "mkdir " + kAppFolder) != 0;
  EXPECT_EQ(made, c.expectAppFolderMade);
  // Nothing is created, copied or moved besides that folder.
  EXPECT_EQ(fs.log.size(), made ? 1u : 0u);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ResolveDataFolderTest, testing::ValuesIn(kResolveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Moving works on real store files; the folders are plain names inside a
// temporary folder, so "<folder>\stashling.db3" is a file there too.
class MoveClipStoreTest : public testing::Test {
 protected:
  // Records whether the store was still open when the file was moved.
  class WatchingFileSystem : public FakeFileSystem {
   public:
    explicit WatchingFileSystem(store::Database& db) : db_(db) {}
    bool MoveNoReplace(const std::string& from, const std::string& to) override {
      openDuringMove = db_.IsOpen();
      return FakeFileSystem::MoveNoReplace(from, to);
    }
    // Stays nullopt until a move is asked for, so a test can tell "no move" from a move with the
    // store closed.
    std::optional<bool> openDuringMove;

   private:
    store::Database& db_;
  };

  // The two folders are added to the fake alone. On disk no directory is needed: the backslash
  // from JoinPath is an ordinary file name character on POSIX, so the reopened store is a file
  // named "new\stashling.db3" inside the temporary folder.
  MoveClipStoreTest() : fs(store.db) {
    oldFolder = (store.Folder() / "old").string();
    newFolder = (store.Folder() / "new").string();
    fs.AddFolder(oldFolder);
    fs.AddFolder(newFolder);
  }

  static int TableCount(store::Database& db) {
    auto statement = db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
    statement.Step();
    return static_cast<int>(statement.ColumnInt64(0));
  }

  // Declared before fs, which keeps a reference to store.db: members are built in this order and
  // destroyed in reverse.
  app_test::TempStore store;
  WatchingFileSystem fs;
  FakeRegistry registry;
  std::string oldFolder, newFolder;
};

TEST_F(MoveClipStoreTest, MovesStoreAndReopensItInNewFolder) {
  fs.AddFile(app::JoinPath(oldFolder, "stashling.db3"), "current store");

  app::MoveClipStore(store.db, oldFolder, newFolder, fs, registry);

  // Compared as an optional: nullopt would differ from false, so this also proves that a move was
  // asked for.
  EXPECT_EQ(fs.openDuringMove, false);
  EXPECT_FALSE(fs.FileExists(app::JoinPath(oldFolder, "stashling.db3")));
  EXPECT_EQ(fs.files[app::JoinPath(newFolder, "stashling.db3")], "current store");
  EXPECT_TRUE(store.db.IsOpen());
  EXPECT_EQ(store.db.Path(), app::JoinPath(newFolder, "stashling.db3"));
  EXPECT_EQ(registry.values["DataDir"], newFolder);
  // The tables are not made again.
  EXPECT_EQ(TableCount(store.db), 0);
}

TEST_F(MoveClipStoreTest, FolderHoldingAStoreSwitchesToItWithoutCopying) {
  fs.AddFile(app::JoinPath(oldFolder, "stashling.db3"), "current store");
  fs.AddFile(app::JoinPath(newFolder, "stashling.db3"), "store already there");
  {
    // The block ends the use of this connection before MoveClipStore opens the same file. The
    // marker is in the real file, so reading it through store.db afterwards shows which store was
    // opened.
    store::Database there;
    there.Open(app::JoinPath(newFolder, "stashling.db3"));
    store::CreateTables(there);
    store::WriteSetting(there, "Marker", "already there");
  }

  EXPECT_NO_THROW(app::MoveClipStore(store.db, oldFolder, newFolder, fs, registry));

  EXPECT_EQ(fs.files[app::JoinPath(oldFolder, "stashling.db3")], "current store");
  EXPECT_EQ(fs.files[app::JoinPath(newFolder, "stashling.db3")], "store already there");
  for (const std::string& entry : fs.log) EXPECT_EQ(entry.rfind("copy", 0), std::string::npos);
  EXPECT_EQ(store::ReadSetting(store.db, "Marker"), "already there");
  EXPECT_EQ(registry.values["DataDir"], newFolder);
}

TEST_F(MoveClipStoreTest, AFileThereThatIsNoStoreLeavesTheCurrentStoreInUse) {
  // A real store's first page, for a file whose header reads but whose
  // pages do not.
  std::string storeStart;
  {
    store::Database made;
    made.Open((store.Folder() / "made.db3").string());
    store::CreateTables(made);
    made.Close();
    std::ifstream in(store.Folder() / "made.db3", std::ios::binary);
    storeStart.assign(std::istreambuf_iterator<char>(in), {});
  }
  // SQLite's file header is the first 100 bytes. Those stay, and the rest is filled to the same
  // length with a fixed pattern: byte 100 gets 791900 >> 3 = 98987, whose low eight bits are 171.
  std::string damagedPages = storeStart.substr(0, 100);
  for (std::size_t i = damagedPages.size(); i < storeStart.size(); ++i)
    damagedPages.push_back(static_cast<char>((i * 7919u) >> 3));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"bytes of another kind", std::string(65536, 'x')},
      {"a store header over damaged pages", damagedPages},
  };
  const std::string there = app::JoinPath(newFolder, "stashling.db3");
  const std::string current = store.db.Path();
  store::WriteSetting(store.db, "Marker", "current");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The block flushes and closes the file before the move is tried, and trunc drops the bytes
      // of the previous case.
      std::ofstream out(there, std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    fs.AddFile(there, c.bytes);
    fs.AddFile(app::JoinPath(oldFolder, "stashling.db3"), "current store");

    EXPECT_THROW(app::MoveClipStore(store.db, oldFolder, newFolder, fs, registry),
                 store::StoreError);

    EXPECT_EQ(store.db.Path(), current) << "the current store stays open";
    EXPECT_EQ(store::ReadSetting(store.db, "Marker"), "current");
    EXPECT_EQ(fs.files[app::JoinPath(oldFolder, "stashling.db3")], "current store");
    EXPECT_EQ(fs.openDuringMove, std::nullopt) << "nothing was moved";
    EXPECT_EQ(registry.writes, 0);
    std::ifstream in(there, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << "left as it was";
  }
}

TEST_F(MoveClipStoreTest, FailuresToMoveAndToRememberAreSilent) {
  // No store file in the old folder: the move fails; the registry refuses too.
  registry.failWrites = true;

  EXPECT_NO_THROW(app::MoveClipStore(store.db, oldFolder, newFolder, fs, registry));

  // The fake counts the attempt even when it refuses it, so this shows that the write was tried
  // despite the failed move.
  EXPECT_EQ(registry.writes, 1);
  EXPECT_TRUE(store.db.IsOpen());
  EXPECT_EQ(store.db.Path(), app::JoinPath(newFolder, "stashling.db3"));
}

}  // namespace
