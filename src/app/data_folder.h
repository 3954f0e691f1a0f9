// Where the clip store and the other per-user files live, and moving the
// store to another folder. Paths are UTF-8 with Windows separators.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/settings_registry.h"

namespace store { class Database; }

namespace app {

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
std::string ResolveDataFolder(const DataFolderContext& context, platform::FileSystem& fs,
                              platform::SettingsRegistry& registry);

// Closes the store, moves "stashling.db3" to the new folder without
// overwriting (a store already there is used from then on), reopens the store
// there and writes "DataDir". A store already there is read first, on a
// connection of its own: when it is no database that can be read (or stays
// locked), store::StoreError is thrown before anything is closed, and the
// current store stays open and remembered. Throws store::StoreError when the
// reopen fails.
void MoveClipStore(store::Database& db, const std::string& oldFolder,
                   const std::string& newFolder, platform::FileSystem& fs,
                   platform::SettingsRegistry& registry);

}  // namespace app
