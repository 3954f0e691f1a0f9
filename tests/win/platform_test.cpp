/*
 * Runs the Windows registry, file-system, folder and clock classes against the real system, then
 * lets them settle a data folder together. In places a value written through the registry class is
 * read back by plain API calls, so an error that cancels out in a round trip still shows. Files
 * are made below a temporary folder. The last fixture joins both sides: it points the program and
 * app-data folders into the temporary one and sets or deletes the remembered folder before asking
 * for the decision.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/data_folder.h"
#include "app_win_fixtures.h"
#include "platform/win/clock.h"
#include "platform/win/file_system.h"
#include "platform/win/folders.h"
#include "platform/win/registry.h"
#include "text/win/wide.h"

namespace {

using platform::win::RegKey;
using platform::win::WinFileSystem;
using platform::win::WinSettingsRegistry;
using win_test::ReadFileText;
using win_test::TempFolder;
using win_test::WriteFileText;

// Reads a value of HKCU\Software\VELNOR\Stashling\Settings without going
// through the class under test.
std::optional<std::wstring> ReadSettingsValueDirectly(const wchar_t* name, DWORD* type) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\VELNOR\\Stashling\\Settings", 0, KEY_READ,
                    &raw) != ERROR_SUCCESS)
    return std::nullopt;
  RegKey key(raw);
  wchar_t buffer[512] = {};
  // One wide character of the zeroed buffer is held back, so text stored without a terminator
  // still ends in a zero: 1024 bytes less 2 gives 1022. A value longer than that fails the query
  // and reads as nothing.
  DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
  if (RegQueryValueExW(key.Get(), name, nullptr, type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(buffer);
}

TEST(WinSettingsRegistryTest, WritesStringsUnderTheProgramsKey) {
  win_test::RegistryValueGuard guard("StashlingTestValue");
  // The literal is split before the "e" because a hex escape swallows all hex digits after it;
  // joined, \x9Fe would be read as one number.
  const std::string value = "C:\\Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93";  // "C:\Grüße ✓"

  EXPECT_TRUE(WinSettingsRegistry().WriteString("StashlingTestValue", value));

  DWORD type = 0;
  // The UTF-16 text proves the conversion from UTF-8, which a round trip through the same class
  // could not show.
  EXPECT_EQ(ReadSettingsValueDirectly(L"StashlingTestValue", &type),
            std::wstring(L"C:\\Gr\u00FC\u00DFe \u2713"));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(WinSettingsRegistry().ReadString("StashlingTestValue"), value);

  // Overwriting with a shorter text leaves nothing of the longer one.
  EXPECT_TRUE(WinSettingsRegistry().WriteString("StashlingTestValue", "D:"));
  EXPECT_EQ(WinSettingsRegistry().ReadString("StashlingTestValue"), std::string("D:"));
}

TEST(WinSettingsRegistryTest, MissingOrNonTextValueReadsAsNothing) {
  win_test::RegistryValueGuard guard("StashlingTestValue");
  guard.Delete();
  EXPECT_EQ(WinSettingsRegistry().ReadString("StashlingTestValue"), std::nullopt);

  RegKey key = RegKey::Create(HKEY_CURRENT_USER, platform::win::kSettingsKeyPath);
  ASSERT_TRUE(key);
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExW(key.Get(), L"StashlingTestValue", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&number), sizeof number),
            ERROR_SUCCESS);
  // The value exists now, so its type alone must lead to nothing: a REG_DWORD is not to be turned
  // into text.
  EXPECT_EQ(WinSettingsRegistry().ReadString("StashlingTestValue"), std::nullopt);
}

TEST(WinFileSystemTest, FilesAndFoldersFollowWin32Rules) {
  TempFolder temp;
  WinFileSystem fs;
  const std::string a = temp.Sub("a");
  const std::string b = temp.Sub("b");

  EXPECT_TRUE(fs.CreateFolder(a));
  EXPECT_FALSE(fs.CreateFolder(a)) << "already there";
  EXPECT_FALSE(fs.CreateFolder(temp.Sub("x\\y"))) << "one level only";
  EXPECT_TRUE(fs.CreateFolder(b));
  // Different contents under the same name show later which of the two files survived a move or
  // copy.
  WriteFileText(a + "\\f.txt", "A");
  WriteFileText(b + "\\f.txt", "B");

  EXPECT_TRUE(fs.FileExists(a + "\\f.txt"));
  EXPECT_FALSE(fs.DirectoryExists(a + "\\f.txt"));
  EXPECT_TRUE(fs.DirectoryExists(a));
  EXPECT_FALSE(fs.FileExists(a));
  EXPECT_FALSE(fs.FileExists(a + "\\none.txt"));

  // A move never replaces.
  EXPECT_FALSE(fs.MoveNoReplace(a + "\\f.txt", b + "\\f.txt"));
  EXPECT_EQ(ReadFileText(a + "\\f.txt"), std::string("A"));
  EXPECT_EQ(ReadFileText(b + "\\f.txt"), std::string("B"));
  EXPECT_TRUE(fs.MoveNoReplace(a + "\\f.txt", b + "\\g.txt"));
  EXPECT_FALSE(fs.FileExists(a + "\\f.txt"));
  EXPECT_EQ(ReadFileText(b + "\\g.txt"), std::string("A"));

  // A copy does.
  EXPECT_TRUE(fs.CopyOver(b + "\\g.txt", b + "\\f.txt"));
  EXPECT_EQ(ReadFileText(b + "\\f.txt"), std::string("A"));

  // Both f.txt and g.txt are still in the folder here; they have to go before the removal further
  // down can succeed.
  EXPECT_FALSE(fs.RemoveFolder(b)) << "not empty";
  EXPECT_TRUE(fs.RemoveFile(b + "\\f.txt"));
  EXPECT_FALSE(fs.RemoveFile(b + "\\f.txt"));
  EXPECT_TRUE(fs.RemoveFile(b + "\\g.txt"));
  EXPECT_TRUE(fs.RemoveFolder(b));
  EXPECT_FALSE(fs.DirectoryExists(b));
}

TEST(ShellFoldersTest, ExeAndAppDataFoldersExist) {
  WinFileSystem fs;
  const std::string exe = platform::win::ExeFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_NE(exe.back(), '\\');
  // Holds only while the test program is built under this name.
  EXPECT_TRUE(fs.FileExists(exe + "\\win_tests.exe"));

  const std::optional<std::string> appData = platform::win::AppDataFolder();
  ASSERT_TRUE(appData.has_value());
  EXPECT_NE(appData->back(), '\\');
  EXPECT_TRUE(fs.DirectoryExists(*appData));
}

TEST(WinClockTest, GivesTheLocalTime) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  const text::DateTime now = platform::win::WinClock().Now();
  SYSTEMTIME after;
  GetLocalTime(&after);
  // Between the two readings (the day may only turn over in between).
  EXPECT_GE(now.year, before.wYear);
  EXPECT_LE(now.year, after.wYear);
  // Either reading may match, since a range would fail at the turn of the year: from December to
  // January the month goes from 12 to 1.
  EXPECT_TRUE(now.month == before.wMonth || now.month == after.wMonth);
  EXPECT_TRUE(now.day == before.wDay || now.day == after.wDay);
  EXPECT_GE(now.hour, 0);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.second, 59);
}

// The data folder decided on the real file system and registry.
class ResolveDataFolderWinTest : public testing::Test {
 protected:
  // Program and app-data folders lie inside the temporary folder, which keeps the real app-data
  // folder out of it. Members are built in the order declared below, so temp is ready before the
  // body uses it.
  ResolveDataFolderWinTest() : guard("DataDir") {
    CreateDirectoryW(Widen(temp.Sub("exe")).c_str(), nullptr);
    CreateDirectoryW(Widen(temp.Sub("appdata")).c_str(), nullptr);
    context = {temp.Sub("exe"), "\"" + temp.Sub("exe") + "\\stashling.exe\"",
               temp.Sub("appdata")};
  }

  TempFolder temp;
  win_test::RegistryValueGuard guard;
  WinFileSystem fs;
  app::DataFolderContext context;
};

TEST_F(ResolveDataFolderWinTest, StoreBesideProgramLeavesRegistryAlone) {
  // The remembered folder exists, so the result below has to come from the store beside the
  // program and not from a broken value.
  WinSettingsRegistry().WriteString("DataDir", temp.Path());
  WriteFileText(temp.Sub("exe\\stashling.db3"), "");
  WinSettingsRegistry registry;

  EXPECT_EQ(app::ResolveDataFolder(context, fs, registry), temp.Sub("exe"));
  EXPECT_EQ(WinSettingsRegistry().ReadString("DataDir"), temp.Path());
}

TEST_F(ResolveDataFolderWinTest, GoneFolderIsReplacedByAppDataFolder) {
  // This folder is not created anywhere in the test, which makes the remembered value stale.
  WinSettingsRegistry().WriteString("DataDir", temp.Sub("gone"));
  WinSettingsRegistry registry;

  const std::string folder = app::ResolveDataFolder(context, fs, registry);

  EXPECT_EQ(folder, temp.Sub("appdata\\Stashling"));
  EXPECT_TRUE(fs.DirectoryExists(folder));
  EXPECT_EQ(WinSettingsRegistry().ReadString("DataDir"), folder);
  // Remembered from now on.
  EXPECT_EQ(app::ResolveDataFolder(context, fs, registry), folder);
}

TEST_F(ResolveDataFolderWinTest, FirstStartWithoutValueCreatesAndRemembers) {
  guard.Delete();
  WinSettingsRegistry registry;

  const std::string folder = app::ResolveDataFolder(context, fs, registry);

  EXPECT_EQ(folder, temp.Sub("appdata\\Stashling"));
  EXPECT_TRUE(fs.DirectoryExists(folder));
  DWORD type = 0;
  EXPECT_EQ(ReadSettingsValueDirectly(L"DataDir", &type), Widen(folder));
}

}  // namespace
