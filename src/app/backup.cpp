#include "app/backup.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/data_folder.h"
#include "store/database.h"

namespace app {

namespace {

const char kStoreFileName[] = "stashling.db3";
const char kBakFilesSetting[] = "BakFiles";

// "BakFiles" holds one entry per line, each ended by CR LF; a lone LF is
// accepted too, and empty lines are skipped.
std::vector<std::string> SplitEntries(const std::string& list) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) entries.push_back(std::move(line));
    start = end + 1;
  }
  return entries;
}

std::string JoinEntries(const std::vector<std::string>& entries) {
  std::string list;
  for (const std::string& entry : entries) list += entry + "\r\n";
  return list;
}

void EnsureDirectory(platform::FileSystem& fs, const std::string& path) {
  // A folder that cannot be made makes the copy fail, which is not reported.
  if (!fs.DirectoryExists(path)) fs.CreateFolder(path);
}

}  // namespace

std::string BackupTimeStamp(const text::DateTime& time) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", time.year, time.month,
                time.day, time.hour, time.minute, time.second);
  return stamp;
}

std::string BackupDatabase(store::Database& db, const std::string& dataFolder, int numBaks,
                           platform::FileSystem& fs, platform::Clock& clock) {
  const std::string backups = JoinPath(dataFolder, "Backups");
  EnsureDirectory(fs, backups);
  const std::string stamp = BackupTimeStamp(clock.Now());
  const std::string folder = JoinPath(backups, stamp);
  EnsureDirectory(fs, folder);
  // A failed copy is not reported; the entry is listed and trimmed all the same.
  fs.CopyOver(JoinPath(dataFolder, kStoreFileName), JoinPath(folder, kStoreFileName));

  const std::string entry = "\\Backups\\" + stamp;
  std::vector<std::string> entries = SplitEntries(store::ReadSetting(db, kBakFilesSetting));
  // Two backups in one second (or a clock set back) share a folder: the folder
  // is listed once, as the newest, so the trimming below never deletes the
  // copy just made.
  entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
  entries.push_back(entry);

  const std::size_t keep = static_cast<std::size_t>(std::max(numBaks, 1));
  while (entries.size() > keep) {
    const std::string oldFolder = dataFolder + entries.front();
    // Backups already gone are harmless; the folder goes only when empty.
    fs.RemoveFile(JoinPath(oldFolder, kStoreFileName));
    fs.RemoveFolder(oldFolder);
    entries.erase(entries.begin());
  }

  store::WriteSetting(db, kBakFilesSetting, JoinEntries(entries));
  return entry;
}

}  // namespace app
