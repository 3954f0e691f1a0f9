// Dated copies of the clip store file under "Backups", trimmed to "NumBaks".
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "text/clip_date.h"

namespace store { class Database; }

namespace app {

// "yyyymmddhhnnss": fourteen digits.
std::string BackupTimeStamp(const text::DateTime& time);

// Copies the store file (no statement runs meanwhile, so the copy is a
// consistent database) to "Backups\<stamp>\stashling.db3", appends the entry
// "\Backups\<stamp>" to "BakFiles" and removes the oldest backups beyond
// numBaks. Returns the new entry. A failed copy is not reported.
std::string BackupDatabase(store::Database& db, const std::string& dataFolder, int numBaks,
                           platform::FileSystem& fs, platform::Clock& clock);

}  // namespace app
