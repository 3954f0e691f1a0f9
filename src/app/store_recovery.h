// A clip store that cannot be used at start: what went wrong, in words the
// user can act on, and the ways on. The damaged file is never changed: it is
// put aside, renamed beside itself, before a new store or the newest backup
// takes its place. Paths are UTF-8 with Windows separators.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "text/clip_date.h"

namespace app {

inline constexpr const char* kStoreFileName = "stashling.db3";

enum class StoreProblemKind {
  Damaged,     // not a database, damaged pages, tables it cannot use
  Unwritable,  // the file or its folder cannot be opened or written now
};

struct StoreProblem {
  StoreProblemKind kind = StoreProblemKind::Damaged;
  std::string file;    // the store file
  std::string reason;  // SQLite's own words
};

// From the SQLite result code (extended or not) and message of the failing step.
StoreProblem ClassifyStoreProblem(const std::string& file, int sqliteCode,
                                  const std::string& message);

// "<file>.damaged-<yyyymmddhhnnss>".
std::string DamagedStoreName(const std::string& file, const text::DateTime& now);

// The newest backup the program made in <dataFolder>\Backups: the store file
// in the folder of fourteen digits with the latest stamp that holds one.
std::optional<std::string> NewestBackup(const std::string& dataFolder, platform::FileSystem& fs);

// The one message at start. `backup` is the newest backup, if any, and
// `damagedName` the name the damaged file gets. Damaged, with a backup:
// Yes restores it, No starts a new store, Cancel leaves the file as it is;
// without one: OK starts a new store. Unwritable: Retry, Cancel.
std::string StoreProblemMessage(const StoreProblem& problem, const std::string& dataFolder,
                                const std::optional<std::string>& backup,
                                const std::string& damagedName);
// The short reason the status bar gives while copies wait for it.
std::string StoreProblemStatus(const StoreProblem& problem);

// Renames the store (and any journal SQLite left beside it, which belongs
// to it) to `damagedPath` and, when a backup is given, copies it into the
// store's place. `aside` when the store's name is free for a store to start
// on; `note` says in words what failed: a rename (nothing changed, not
// aside), or the backup's copy (aside: a new store starts instead).
struct SetAside {
  bool aside = false;
  std::string note;
};
SetAside PutDamagedStoreAside(platform::FileSystem& fs, const std::string& file,
                              const std::string& damagedPath,
                              const std::optional<std::string>& backup);

}  // namespace app
