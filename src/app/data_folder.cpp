#include "app/data_folder.h"

#include "store/database.h"

namespace app {

namespace {

const char kStoreFileName[] = "stashling.db3";
const char kDataDirValue[] = "DataDir";

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

std::string ResolveDataFolder(const DataFolderContext& context, platform::FileSystem& fs,
                              platform::SettingsRegistry& registry) {
  // A portable installation: the store beside the program wins over anything
  // remembered, and the registry is left alone.
  if (fs.FileExists(JoinPath(context.exeFolder, kStoreFileName))) return context.exeFolder;
  if (context.commandLine.find("-LOCAL") != std::string::npos) return context.exeFolder;

  // A remembered folder on a drive that is gone, or one that was deleted,
  // counts as not remembered.
  const std::optional<std::string> remembered = registry.ReadString(kDataDirValue);
  if (remembered && !remembered->empty() && fs.DirectoryExists(*remembered)) return *remembered;

  std::string folder = context.exeFolder;
  if (context.appDataFolder) {
    folder = JoinPath(*context.appDataFolder, "Stashling");
    // A folder that cannot be made shows up when the store fails to open.
    if (!fs.DirectoryExists(folder)) fs.CreateFolder(folder);
  }
  registry.WriteString(kDataDirValue, folder);
  return folder;
}

namespace {

// Reads the schema of the store file, which only a database gives; a file of
// other bytes, or one that stays locked, throws StoreError.
void ReadSchema(const std::string& path) {
  store::Database there;
  there.Open(path);
  store::Statement schema = there.Prepare("SELECT count(*) FROM sqlite_master");
  schema.Step();
}

}  // namespace

void MoveClipStore(store::Database& db, const std::string& oldFolder,
                   const std::string& newFolder, platform::FileSystem& fs,
                   platform::SettingsRegistry& registry) {
  // A switch to a file that is no store would leave the window on nothing,
  // and the next start too.
  const std::string there = JoinPath(newFolder, kStoreFileName);
  if (fs.FileExists(there)) ReadSchema(there);
  db.Close();
  // Never overwrites: when the new folder already holds a store, the move
  // fails, nothing is reported and that store is used from now on.
  fs.MoveNoReplace(JoinPath(oldFolder, kStoreFileName), JoinPath(newFolder, kStoreFileName));
  // The store there already has its tables (or is the moved one).
  db.Open(JoinPath(newFolder, kStoreFileName));
  registry.WriteString(kDataDirValue, newFolder);  // a failed write is ignored
}

}  // namespace app
