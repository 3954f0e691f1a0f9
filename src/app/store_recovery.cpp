#include "app/store_recovery.h"

#include <cctype>
#include <cstdio>

#include "app/backup.h"
#include "app/data_folder.h"

namespace app {
namespace {

// SQLite's primary result codes that say the file cannot be reached or
// written now, rather than that its content is wrong.
constexpr int kPerm = 3, kBusy = 5, kLocked = 6, kReadOnly = 8, kIoErr = 10, kFull = 13,
              kCantOpen = 14, kNoLfs = 22, kAuth = 23;

// The journals SQLite may keep beside a store; a hot one is part of it.
const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

bool IsStamp(const std::string& name) {
  if (name.size() != 14) return false;
  for (char c : name)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

StoreProblem ClassifyStoreProblem(const std::string& file, int sqliteCode,
                                  const std::string& message) {
  StoreProblem problem;
  problem.file = file;
  problem.reason = message;
  switch (sqliteCode & 0xFF) {
    case kPerm:
    case kBusy:
    case kLocked:
    case kReadOnly:
    case kIoErr:
    case kFull:
    case kCantOpen:
    case kNoLfs:
    case kAuth:
      problem.kind = StoreProblemKind::Unwritable;
      break;
    default:
      problem.kind = StoreProblemKind::Damaged;
      break;
  }
  return problem;
}

std::string DamagedStoreName(const std::string& file, const text::DateTime& now) {
  return file + ".damaged-" + BackupTimeStamp(now);
}

std::optional<std::string> NewestBackup(const std::string& dataFolder, platform::FileSystem& fs) {
  const std::string backups = JoinPath(dataFolder, "Backups");
  std::string newest;
  for (const std::string& name : fs.FolderNames(backups)) {
    // Equal lengths: the later stamp is the greater text.
    if (!IsStamp(name) || name <= newest) continue;
    if (fs.FileExists(JoinPath(JoinPath(backups, name), kStoreFileName))) newest = name;
  }
  if (newest.empty()) return std::nullopt;
  return JoinPath(JoinPath(backups, newest), kStoreFileName);
}

std::string StoreProblemMessage(const StoreProblem& problem, const std::string& dataFolder,
                                const std::optional<std::string>& backup,
                                const std::string& damagedName) {
  const std::string waiting =
      "Stashling goes on recording what you copy: your copies wait in " +
      JoinPath(dataFolder, "waiting-clips.dat") +
      " and are stored as soon as there is a clip store to take them.";
  if (problem.kind == StoreProblemKind::Unwritable) {
    return "Stashling cannot open or write its clip store " + problem.file + ": " +
           problem.reason +
           ".\r\n\r\nThe folder may be read-only, the disk full or gone, or another program "
           "may hold the file. " +
           waiting +
           " (Where the folder cannot be written either, they wait in memory until it "
           "can.)\r\n\r\nRetry: try the clip store again, once the folder can be written."
           "\r\nCancel: go on without it for now; the next start tries again.";
  }
  std::string text = "The clip store " + problem.file + " is damaged and cannot be used: " +
                     problem.reason + ".\r\n\r\n" + waiting + "\r\n\r\n";
  if (backup) {
    text += "Yes: restore the newest backup, " + *backup +
            ".\r\nNo: start a new, empty clip store.\r\n";
  } else {
    text += "OK: start a new, empty clip store (there is no backup to restore).\r\n";
  }
  text += "Cancel: leave it as it is for now; you are asked again at the next start.\r\n\r\n"
          "The damaged file is kept as it is, renamed " + FileName(damagedName) +
          ", in the same folder.";
  return text;
}

std::string StoreProblemStatus(const StoreProblem& problem) {
  return problem.kind == StoreProblemKind::Unwritable ? "the clip store cannot be written"
                                                      : "the clip store is damaged";
}

SetAside PutDamagedStoreAside(platform::FileSystem& fs, const std::string& file,
                              const std::string& damagedPath,
                              const std::optional<std::string>& backup) {
  SetAside result;
  if (fs.FileExists(file) && !fs.MoveNoReplace(file, damagedPath)) {
    result.note = "The damaged clip store " + file + " could not be renamed " + damagedPath +
                  ". Nothing was changed.";
    return result;
  }
  for (const char* suffix : kJournalSuffixes) {
    // A journal that stays would be taken for the new store's.
    if (fs.FileExists(file + suffix) && !fs.MoveNoReplace(file + suffix, damagedPath + suffix)) {
      result.note = "The journal " + file + suffix +
                    " of the damaged clip store could not be renamed. Nothing more was changed.";
      return result;
    }
  }
  result.aside = true;
  if (backup && !fs.CopyOver(*backup, file)) {
    fs.RemoveFile(file);  // a part of it would be taken for a store
    result.note = "The backup " + *backup + " could not be copied to " + file +
                  ". A new, empty clip store is started instead.";
  }
  return result;
}

}  // namespace app
