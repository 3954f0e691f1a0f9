// What the Options dialog confirms besides the settings: the purge options of
// the default category and of Trash, written with the settings as one change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database.h"
#include "store/settings.h"

namespace store {

// A category's PURGEOPTS: a flag letter ("N" none, "D" older than the days,
// "L" keep the latest) and a number.
struct PurgeOption {
  char flag = 'N';
  int days = 0;
  bool operator==(const PurgeOption& other) const {
    return flag == other.flag && days == other.days;
  }
};

// Missing or malformed parts read as "N" and 0.
PurgeOption ParsePurgeOpts(std::string_view text);
// The flag and the number as exactly five digits: zero-padded on the left,
// a longer number cut to its first five digits.
std::string FormatPurgeOpts(const PurgeOption& option);

PurgeOption ReadPurgeOpts(Database& db, std::int64_t categoryId);
void WritePurgeOpts(Database& db, std::int64_t categoryId, const PurgeOption& option);

// The number of a purge option is stored in five digits ("D00030"), so a
// box for it takes no more than that.
constexpr int kPurgeNumberDigits = 5;

constexpr char kPurgeDaysMessage[] =
    "Please enter a number of days greater than zero, or clear the box.";

// The purge box as the user left it: unticked is "N" 0; ticked is "D" with
// the days typed, except that an "L" option stays "L" while its number is
// unchanged. nullopt (refused) for a ticked box whose days are empty or zero:
// it would delete every clip older than today.
std::optional<PurgeOption> PurgeFromBox(const PurgeOption& loaded, bool checked,
                                        const std::string& daysText);

// One category's purge option, as the dialog confirms it.
struct CategoryPurge {
  std::int64_t categoryId = 0;
  PurgeOption option;
};

// The settings that changed and both purge options, as one change: on an
// error nothing is written.
void SaveOptions(Database& db, SecretProtector& protector, const Settings& loaded,
                 const Settings& edited, const CategoryPurge& defaultCategory,
                 const CategoryPurge& trash);

}  // namespace store
