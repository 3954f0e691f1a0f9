/*
 * Tests which recent clips the picker and the tray menu offer, and how they become menu items. The
 * query tests fill a temporary database with numbered clips and compare names in order, newest
 * first. Trash is an ordinary category whose id goes to the picker queries as an argument. The
 * menu item tests need no database, as they pass in ready-made id and name pairs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "paste/recent_clips.h"
#include "store/clip_repository.h"
#include "store_test_support.h"

namespace {

constexpr std::int64_t kWork = 7;
constexpr std::int64_t kTrash = 9;

// The ids vector grows with each insert, so clip "cN" has its id at ids[N - 1] as long as AddClips
// runs once per test.
class RecentClipsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
  }

  // Clips "c1" ... "cN", oldest first; those whose number is in `trashed` in Trash.
  void AddClips(int count, const std::vector<int>& trashed = {}) {
    for (int i = 1; i <= count; ++i) {
      store::NewClip clip;
      clip.categoryId = kWork;
      for (int t : trashed) {
        if (t == i) clip.categoryId = kTrash;
      }
      clip.name = "c" + std::to_string(i);
      clip.type = "Text";
      // The payload equals the name, so a search for "c1" finds the same clips by either one.
      std::istringstream payload(clip.name);
      ids.push_back(store::InsertClip(db, clip, payload));
    }
  }

  static std::string Names(const std::vector<paste::RecentClip>& clips) {
    std::string names;
    for (const auto& c : clips) names += c.name + " ";
    return names;
  }

  storetest::TempDir dir;
  store::Database db;
  std::vector<std::int64_t> ids;
};

TEST_F(RecentClipsTest, ThePickerListsTheTenNewestWithTrashOnlyWhenAsked) {
  AddClips(15, {15, 12});
  // Trashed clips are left out before the ten are counted: without c15 and c12 the list reaches
  // down to c4 instead of ending at c6.
  EXPECT_EQ(Names(paste::ReadPickerClips(db, false, kTrash)),
            "c14 c13 c11 c10 c9 c8 c7 c6 c5 c4 ");
  const auto withTrash = paste::ReadPickerClips(db, true, kTrash);
  EXPECT_EQ(Names(withTrash), "c15 c14 c13 c12 c11 c10 c9 c8 c7 c6 ");
  // Each entry keeps its own clip, so a choice never depends on a new query.
  EXPECT_EQ(withTrash[1].id, ids[13]);
  // Naming the work category as Trash hides the other thirteen clips, leaving c15 and c12. The
  // filter thus follows the argument and not a fixed id.
  EXPECT_TRUE(paste::ReadPickerClips(db, false, kWork).size() == 2u);
}

TEST_F(RecentClipsTest, TypingNarrowsThePickerToAnyMatchingClipWithTrashOnlyWhenAsked) {
  AddClips(15, {15, 12});
  store::NewClip notes{kWork, "Meeting", 30, "", "", "Text", ""};
  std::istringstream payload("Agenda: quarterly numbers");
  const std::int64_t meeting = store::InsertClip(db, notes, payload);
  struct Case {
    const char* typed;
    bool showTrash;
    const char* names;
  };
  // "c1" matches c1 and c10 to c15, seven clips, of which five remain without Trash. Letter case
  // is ignored, and "QUARTER" finds the clip by its payload, since the name "Meeting" doesn't
  // contain it.
  const Case cases[] = {
      {"c1", false, "c14 c13 c11 c10 c1 "},  // older than the ten newest too
      {"c1", true, "c15 c14 c13 c12 c11 c10 c1 "},
      {"C12", false, ""},                     // only in Trash
      {"QUARTER", false, "Meeting "},         // by its text
      {"zzz", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Names(paste::ReadPickerMatches(db, c.typed, c.showTrash, kTrash)), c.names);
  }
  // at() throws when nothing matched, so an empty result fails the test instead of reading past
  // the end.
  EXPECT_EQ(paste::ReadPickerMatches(db, "agenda", false, kTrash).at(0).id, meeting);
}

// The count is an upper limit: 50 gives the 15 clips there are, and zero or a negative number
// gives none. The newest clip is the one in Trash, so finding it in front shows that Trash is
// included.
TEST_F(RecentClipsTest, TheTrayMenuTakesNumClipsNewestTrashIncluded) {
  AddClips(15, {15});
  const struct {
    int count;
    std::size_t listed;
  } cases[] = {{10, 10}, {50, 15}, {1, 1}, {0, 0}, {-3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const auto clips = paste::ReadNewestClips(db, c.count);
    ASSERT_EQ(clips.size(), c.listed);
    // front() is undefined on an empty vector, which the last two cases expect.
    if (c.listed) {
      EXPECT_EQ(clips.front().id, ids.back());
    }
  }
}

// The limit counts UTF-16 units. After 68 letters the two-unit character just fits, at 70; after
// 69 it would reach 71 and is dropped whole, because half a surrogate pair is not valid text.
// Ampersands are doubled since a Windows menu takes a single one as the mark of an access key.
TEST(ClipMenuItems, CaptionsAreCutTo70CharactersAndShowAmpersands) {
  const std::string clip = "\xF0\x9F\x93\x8E";  // one character, two UTF-16 units
  const struct {
    std::string name;
    std::string caption;
  } cases[] = {
      {std::string(70, 'a'), std::string(70, 'a')},
      {std::string(71, 'a'), std::string(70, 'a')},
      {std::string(200, 'b'), std::string(70, 'b')},
      {std::string(68, 'a') + clip + "z", std::string(68, 'a') + clip},
      {std::string(69, 'a') + clip, std::string(69, 'a')},
      {"\xC3\xA9" + std::string(75, 'e'), "\xC3\xA9" + std::string(69, 'e')},
      {"Tom & Jerry", "Tom && Jerry"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto items = paste::ClipMenuItems({{42, c.name}});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].caption, c.caption);
    EXPECT_EQ(items[0].clipId, 42);
  }
}

TEST(ClipMenuItems, FiftyClipsFillColumnsOf21) {
  std::vector<paste::RecentClip> clips;
  for (int i = 0; i < 50; ++i) clips.push_back({100 + i, "n"});
  const auto items = paste::ClipMenuItems(clips);
  ASSERT_EQ(items.size(), 50u);
  std::vector<std::size_t> columnStarts;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].newColumn) columnStarts.push_back(i);
    EXPECT_EQ(items[i].clipId, 100 + static_cast<std::int64_t>(i));
  }
  // Columns of 21, 21 and 8.
  EXPECT_EQ(columnStarts, (std::vector<std::size_t>{21, 42}));
}

}  // namespace
