// Where the clip store and the other per-user files live, and moving the
// store to another folder. Paths are UTF-8 with Windows separators.
#pragma once

#include <optional>
#include <string>

namespace store { class Database; }

namespace app {

// The file operations the data folder and the backups need.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  // One level; the parent exists. False when it could not be made.
  virtual bool CreateFolder(const std::string& path) = 0;
  // Replaces a file already at `to`.
  virtual bool CopyOver(const std::string& from, const std::string& to) = 0;
  // Never replaces: fails when `to` exists.
  virtual bool MoveNoReplace(const std::string& from, const std::string& to) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  // Only an empty folder.
  virtual bool RemoveFolder(const std::string& path) = 0;
};

// The program's settings key in the current user's registry
// ("Software\VELNOR\Stashling\Settings").
class SettingsRegistry {
 public:
  virtual ~SettingsRegistry() = default;
  // nullopt when the value is missing or cannot be read.
  virtual std::optional<std::string> ReadString(const std::string& name) = 0;
  // Failures are ignored by every caller; the result is for tests.
  virtual bool WriteString(const std::string& name, const std::string& value) = 0;
};

struct DataFolderContext {
  std::string exeFolder;     // folder of the program file, no trailing separator
  std::string commandLine;   // the whole command line
  std::optional<std::string> appDataFolder;  // per-user roaming folder, if the shell gives one
};

// folder + "\" + name
std::string JoinPath(const std::string& folder, const std::string& name);

// Decides the data folder (no trailing separator), creating the folder in
// the application-data folder when it is chosen, and writing "DataDir" when
// the folder had to be worked out.
std::string ResolveDataFolder(const DataFolderContext& context, FileSystem& fs,
                              SettingsRegistry& registry);

// Closes the store, moves "stashling.db3" to the new folder without
// overwriting (a store already there is used from then on), reopens the store
// there and writes "DataDir". Throws store::StoreError when the reopen fails.
void MoveClipStore(store::Database& db, const std::string& oldFolder,
                   const std::string& newFolder, FileSystem& fs, SettingsRegistry& registry);

}  // namespace app
