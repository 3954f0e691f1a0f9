#include "app/backup.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/data_folder.h"
#include "store/database.h"

namespace app {

namespace {

const char kStoreFileName[] = "stashling.db3";
const char kBakFilesSetting[] = "BakFiles";

const char kEntryPrefix[] = "\\Backups\\";
constexpr std::size_t kStampDigits = 14;

// "\Backups\" and a time stamp, as BackupDatabase lists its folders.
bool IsBackupEntry(const std::string& entry) {
  const std::string_view prefix = kEntryPrefix;
  if (entry.size() != prefix.size() + kStampDigits || entry.compare(0, prefix.size(), prefix) != 0)
    return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// "BakFiles" holds one entry per line, each ended by CR LF; a lone LF or CR
// is accepted too, and empty lines are skipped.
std::vector<std::string> ReadEntries(store::Database& db) {
  std::vector<std::string> entries = text::BoundedLines(
      store::ReadSettingPart(db, kBakFilesSetting, kBackupListBounds.maxBytes, /*fromEnd=*/true),
      kBackupListBounds, text::ListEnd::Last);
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const std::string& entry) { return !IsBackupEntry(entry); }),
                entries.end());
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
  std::vector<std::string> entries;
  {
    // The clip writer's connection may be storing a clip meanwhile: a read
    // held over the copy keeps its commit out until the copy is made, so
    // the copy is the file as one commit left it.
    store::Savepoint still(db);
    entries = ReadEntries(db);
    // A failed copy is not reported; the entry is listed and trimmed all the same.
    fs.CopyOver(JoinPath(dataFolder, kStoreFileName), JoinPath(folder, kStoreFileName));
    still.Commit();
  }

  const std::string entry = kEntryPrefix + stamp;
  // Two backups in one second (or a clock set back) share a folder: the folder
  // is listed once, as the newest, so the trimming below never deletes the
  // copy just made.
  entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
  entries.push_back(entry);

  const std::size_t keep = static_cast<std::size_t>(std::max(numBaks, 1));
  const std::size_t drop = entries.size() > keep ? entries.size() - keep : 0;
  for (std::size_t i = 0; i < drop; ++i) {
    const std::string oldFolder = dataFolder + entries[i];
    // Backups already gone are harmless; the folder goes only when empty.
    fs.RemoveFile(JoinPath(oldFolder, kStoreFileName));
    fs.RemoveFolder(oldFolder);
  }
  entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));

  store::WriteSetting(db, kBakFilesSetting, JoinEntries(entries));
  return entry;
}

}  // namespace app
