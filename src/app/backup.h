// Dated copies of the clip store file under "Backups", trimmed to "NumBaks".
#pragma once

#include <string>

#include "app/data_folder.h"
#include "text/clip_date.h"

namespace store { class Database; }

namespace app {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual text::DateTime Now() = 0;
};

// "yyyymmddhhnnss": fourteen digits.
std::string BackupTimeStamp(const text::DateTime& time);

// Copies the store file (no statement runs meanwhile, so the copy is a
// consistent database) to "Backups\<stamp>\stashling.db3", appends the entry
// "\Backups\<stamp>" to "BakFiles" and removes the oldest backups beyond
// numBaks. Returns the new entry. A failed copy is not reported.
std::string BackupDatabase(store::Database& db, const std::string& dataFolder, int numBaks,
                           FileSystem& fs, Clock& clock);

}  // namespace app
