// Dated copies of the clip store file under "Backups", trimmed to "NumBaks".
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "text/clip_date.h"
#include "text/lines.h"

namespace store { class Database; }

namespace app {

// "yyyymmddhhnnss": fourteen digits.
std::string BackupTimeStamp(const text::DateTime& time);

// What of "BakFiles" is read: its newest 1,000 entries, in its last 64 KiB.
// The program lists NumBaks + 1 entries at most (101); a list filled by
// another program must not keep the exit busy deleting.
constexpr text::ListBounds kBackupListBounds{1000, 64, 64 * 1024};

// Copies the store file (no statement runs meanwhile, so the copy is a
// consistent database) to "Backups\<stamp>\stashling.db3", appends the entry
// "\Backups\<stamp>" to "BakFiles" and removes the oldest backups beyond
// numBaks. Returns the new entry. A failed copy is not reported. Only
// entries of that form are kept in the list and ever removed: an entry
// naming anything else ("\..\Other") is dropped from the list, its
// folder left alone.
std::string BackupDatabase(store::Database& db, const std::string& dataFolder, int numBaks,
                           platform::FileSystem& fs, platform::Clock& clock);

}  // namespace app
