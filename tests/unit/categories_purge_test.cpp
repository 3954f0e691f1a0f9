#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "categories/purge.h"
#include "platform_fakes.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using categories::ClipsToPurge;
using categories::PurgeCategory;
using Ids = std::vector<std::int64_t>;

const text::DateSettings kDates;

// The age pass on one clip per case, run at the first and the last second
// of the day: the comparison counts from today's midnight, so both agree.
TEST(PurgeAgePass, DeletesClipsDatedMoreThanTheDaysBeforeTodaysMidnight) {
  const struct {
    const char* opts;
    const char* date;
    bool deleted;
  } cases[] = {
      {"D00000", "03/08/2024 23:59:59", true},   // yesterday's last second
      {"D00000", "03/09/2024 00:00:00", false},  // today
      {"D00000", "03/09/2024 18:00:00", false},
      {"D00000", "03/10/2024 09:00:00", false},  // a clock set back later
      {"D00030", "02/08/2024 00:00:00", false},  // 30 days before today
      {"D00030", "02/08/2024 23:59:59", false},
      {"D00030", "02/07/2024 23:59:59", true},   // 31 days before today
      {"D00030", "02/07/2024 00:00:00", true},
      {"D00030", "2/7/2024 11:59:59 PM", true},  // a 12-hour clock
      {"D00030", "  02/07/2024 10:00:00  ", true},
      {"D00030", "02/07/2024", true},            // a date without time
      {"D00030", "yesterday", false},            // dates that do not parse
      {"D00030", "", false},
      {"D00030", "02/30/2023 10:00:00", false},
      {"D", "01/01/2000 10:00:00", false},       // numbers that do not parse
      {"Dxx", "01/01/2000 10:00:00", false},
      {"d00030", "01/01/2000 10:00:00", false},
      {"N00000", "01/01/2000 10:00:00", false},
      {"", "01/01/2000 10:00:00", false},
      {"D99999", "01/01/2000 10:00:00", false},
      {"D7", "03/01/2024 10:00:00", true},       // short numbers read as they are
  };
  std::vector<PurgeCategory> categories;
  Ids expected;
  std::int64_t id = 0;
  for (const auto& c : cases) {
    ++id;
    categories.push_back({id * 10, c.opts, {{id, c.date}}});
    if (c.deleted) expected.push_back(id);
  }
  for (const text::DateTime now : {text::DateTime{2024, 3, 9, 0, 0, 0},
                                   text::DateTime{2024, 3, 9, 23, 59, 59}}) {
    SCOPED_TRACE(text::FormatClipDate24(now));
    const Ids purged = ClipsToPurge(categories, now, kDates);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const bool gone = std::count(purged.begin(), purged.end(), i + 1) > 0;
      EXPECT_EQ(gone, cases[i].deleted) << cases[i].opts << " \"" << cases[i].date << "\"";
    }
    EXPECT_EQ(purged, expected);
  }
}

TEST(PurgeAgePass, ReadsTheLocalesTimeSeparator) {
  const text::DateSettings dotted{".", "vorm.", "nachm."};
  const std::vector<PurgeCategory> categories{
      {1, "D00001", {{1, "03/01/2024 14.05.09"}, {2, "03/09/2024 14.05.09"}}}};
  EXPECT_EQ(ClipsToPurge(categories, {2024, 3, 9, 12, 0, 0}, dotted), Ids{1});
}

// L00100 on 150 clips keeps the 100 highest ids of that category; the ids of
// the categories interleave, so "highest" must be counted per category.
TEST(PurgeCountPass, KeepsTheLatestClipsOfEachLatestCategoryOnly) {
  std::vector<PurgeCategory> categories{
      {1, "L00100", {}}, {2, "L00002", {}}, {3, "N00000", {}}, {4, "D00030", {}}, {5, "L00000", {}}};
  Ids expected;
  for (std::int64_t id = 1; id <= 450; ++id) {
    PurgeCategory& category = categories[(id - 1) % 3];  // 150 clips each in 1, 2 and 3
    category.clips.push_back({id, "01/01/2000 00:00:00"});
  }
  // Category 1: ids 1, 4, ..., 448; the 50 lowest of them go.
  for (std::int64_t id = 1; id <= 49 * 3 + 1; id += 3) expected.push_back(id);
  // Category 2: ids 2, 5, ..., 449; all but 446 and 449 go.
  for (std::int64_t id = 2; id <= 443; id += 3) expected.push_back(id);
  categories[3].clips = {{500, "03/09/2024 10:00:00"}};
  categories[4].clips = {{501, "03/09/2024 10:00:00"}, {502, "03/09/2024 10:00:00"}};
  expected.insert(expected.end(), {501, 502});
  std::sort(expected.begin(), expected.end());
  // The store may list a category's clips in any order.
  std::mt19937 shuffle(7);
  for (auto& category : categories) std::shuffle(category.clips.begin(), category.clips.end(), shuffle);

  EXPECT_EQ(ClipsToPurge(categories, {2024, 3, 9, 8, 0, 0}, kDates), expected);
}

// From the store: only categories with a row purge, and every clip that goes
// loses its payload with it.
TEST(PurgeStore, PlanReadsTheOptionsAndClipsAndTheDeleteTakesRowsWithPayloads) {
  storetest::TempDir dir;
  store::Database db;
  db.Open(dir.File("stashling.db3"));
  store::CreateTables(db);
  const std::int64_t aged = store::InsertCategory(db, 0, "Aged", "D00010");
  const std::int64_t latest = store::InsertCategory(db, 0, "Latest", "L00001");
  const std::int64_t never = store::InsertCategory(db, 0, "Never", "N00000");
  const std::int64_t orphan = latest + 100;  // a CatID without a row
  auto add = [&db](std::int64_t category, const char* date) {
    std::istringstream payload("payload");
    return store::InsertClip(db, {category, "clip", 7, date, "", "Text", ""}, payload);
  };
  const std::int64_t oldAged = add(aged, "01/01/2024 10:00:00");
  const std::int64_t newAged = add(aged, "03/05/2024 10:00:00");
  const std::int64_t firstLatest = add(latest, "03/05/2024 10:00:00");
  const std::int64_t lastLatest = add(latest, "01/01/2024 10:00:00");
  const std::int64_t oldNever = add(never, "01/01/2000 10:00:00");
  const std::int64_t oldOrphan = add(orphan, "01/01/2000 10:00:00");

  platform_test::FakeClock clock;  // 03/09/2024
  const Ids plan = categories::PlanPurge(db, clock, kDates);
  EXPECT_EQ(plan, (Ids{oldAged, firstLatest}));

  store::DeleteClipsForGood(db, plan);
  const auto ids = [](const std::vector<std::int64_t>& list) {
    std::vector<std::vector<std::string>> rows;
    for (auto id : list) rows.push_back({std::to_string(id)});
    return rows;
  };
  const Ids kept{newAged, lastLatest, oldNever, oldOrphan};
  EXPECT_EQ(storetest::Rows(db, "SELECT ROWID FROM CLIPDATA ORDER BY ROWID"), ids(kept));
  EXPECT_EQ(storetest::Rows(db, "SELECT CLIPID FROM BLOBS ORDER BY CLIPID"), ids(kept));
}

TEST(PurgeStore, EmptyingACategoryTakesItsClipsAndPayloadsAndNothingElse) {
  storetest::TempDir dir;
  store::Database db;
  db.Open(dir.File("stashling.db3"));
  store::CreateTables(db);
  const std::int64_t trash = store::InsertCategory(db, 0, "Trash", "N00000");
  const std::int64_t other = store::InsertCategory(db, 0, "Other", "N00000");
  std::vector<std::int64_t> clips;
  for (std::int64_t category : {trash, other, trash}) {
    std::istringstream payload("x");
    clips.push_back(store::InsertClip(db, {category, "c", 1, "", "", "Text", ""}, payload));
  }
  EXPECT_EQ(store::DeleteClipsOfCategory(db, trash), 2u);
  const std::vector<std::vector<std::string>> left{{std::to_string(clips[1])}};
  EXPECT_EQ(storetest::Rows(db, "SELECT ROWID FROM CLIPDATA"), left);
  EXPECT_EQ(storetest::Rows(db, "SELECT CLIPID FROM BLOBS"), left);
  EXPECT_EQ(store::DeleteClipsOfCategory(db, trash), 0u);
}

}  // namespace

namespace {

TEST(CategoryPropsOptions, TheCheckedBoxAndItsDigitsMakeTheStoredText) {
  const struct {
    bool days;
    const char* daysText;
    bool latest;
    const char* latestText;
    const char* stored;
  } cases[] = {
      {false, "", false, "", "N00000"},       // every box unchecked
      {false, "30", false, "100", "N00000"},  // edits without their box count for nothing
      {true, "30", false, "", "D00030"},
      {true, "123456", false, "", "D12345"},  // cut to the first five digits
      {true, "0123456", false, "", "D01234"},
      {true, "", false, "", "D00000"},
      {true, "4x2", false, "", "D00042"},     // pasted text keeps its digits only
      {false, "", true, "100", "L00100"},
      {false, "", true, "99999", "L99999"},
      {true, "30", true, "7", "L00007"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(categories::PurgeOptsFromDialog(c.days, c.daysText, c.latest, c.latestText),
              c.stored);
  }
}

}  // namespace
