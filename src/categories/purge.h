// The purge pass run at start: which clips each category's purge options
// delete. "D" + d deletes the clips dated more than d days before today's
// midnight; "L" + n keeps the n clips with the highest ids. The core only
// decides; the deletes go through store::DeleteClipsForGood.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "store/clip_repository.h"
#include "text/clip_date.h"

namespace categories {

// A category with a row and the clips filed in it. A clip whose category
// has no row is never listed, so it is never purged.
struct PurgeCategory {
  std::int64_t id = 0;
  std::string purgeOpts;  // as stored
  std::vector<store::ClipDate> clips;
};

// The clips the age pass and then the count pass delete, in ascending id
// order. A clip whose date does not parse, or whose category's number does
// not, is kept.
std::vector<std::int64_t> ClipsToPurge(const std::vector<PurgeCategory>& categories,
                                       const text::DateTime& now,
                                       const text::DateSettings& dates);

// Reads the categories whose options purge anything, with their clips, and
// decides. A store whose categories never purge costs one small read.
std::vector<std::int64_t> PlanPurge(store::Database& db, platform::Clock& clock,
                                    const text::DateSettings& dates);

// What the Category Properties dialog stores: "N00000", or the flag of the
// checked box followed by its text's digits, cut to the first five and
// padded with leading zeros ("" is "00000"). Were both checked, the latest
// box would win.
std::string PurgeOptsFromDialog(bool daysChecked, std::string_view daysText, bool latestChecked,
                                std::string_view latestText);

}  // namespace categories
