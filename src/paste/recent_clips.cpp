/*
 * Reads clips from the database, newest first, for the picker and the tray menu, and shapes menu
 * items from them. The three list queries share ReadAll; a typed search goes through FilterClips
 * instead and then drops trashed clips one by one. ClipMenuItems needs no database and keeps the
 * order it is given.
 */
#include "paste/recent_clips.h"

#include "browse/clip_search.h"
#include "store/clip_repository.h"
#include "text/utf.h"

namespace paste {
namespace {

// Expects the name in column 0 and the row id in column 1; the queries below must select in that
// order.
std::vector<RecentClip> ReadAll(store::Statement& query) {
  std::vector<RecentClip> clips;
  while (query.Step()) clips.push_back({query.ColumnInt64(1), query.ColumnText(0)});
  return clips;
}

std::string MenuCaption(const std::string& name) {
  std::u16string units = text::Utf8ToUtf16(name);
  if (units.size() > kClipMenuCaptionLength) {
    std::size_t cut = kClipMenuCaptionLength;
    // A high surrogate at the cut would stand alone.
    if (units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) --cut;
    units.resize(cut);
  }
  std::string caption;
  // Doubling after the cut keeps the added ampersands out of the 70 units: "A&B" becomes "A&&B".
  for (char c : text::Utf16ToUtf8(units)) {
    if (c == '&') caption += '&';  // not a menu mnemonic
    caption += c;
  }
  return caption;
}

}  // namespace

std::vector<RecentClip> ReadPickerClips(store::Database& db, bool showTrash,
                                        std::int64_t trashId) {
  if (showTrash) {
    store::Statement query =
        db.Prepare("SELECT Name,ROWID FROM CLIPDATA ORDER BY ROWID DESC LIMIT ?");
    query.BindInt64(1, kPickerClipCount);
    return ReadAll(query);
  }
  store::Statement query =
      db.Prepare("SELECT Name,ROWID FROM CLIPDATA WHERE CATID<>? ORDER BY ROWID DESC LIMIT ?");
  query.BindInt64(1, trashId);
  query.BindInt64(2, kPickerClipCount);
  return ReadAll(query);
}

std::vector<RecentClip> ReadPickerMatches(store::Database& db, std::string_view typed,
                                          bool showTrash, std::int64_t trashId) {
  std::vector<RecentClip> clips;
  for (const store::ClipRecord& clip : browse::FilterClips(db, typed, kPickerMatchLimit)) {
    if (!showTrash) {
      const std::optional<store::ClipDetails> details = store::ReadClipDetails(db, clip.id);
      // A clip without details is left out just like a trashed one.
      if (!details || details->categoryId == trashId) continue;
    }
    clips.push_back({clip.id, clip.name});
  }
  return clips;
}

std::vector<RecentClip> ReadNewestClips(store::Database& db, int count) {
  store::Statement query =
      db.Prepare("SELECT Name,ROWID FROM CLIPDATA ORDER BY ROWID DESC LIMIT ?");
  // SQLite takes a negative LIMIT as no limit at all, so a negative count is turned into 0 rows.
  query.BindInt64(1, count < 0 ? 0 : count);
  return ReadAll(query);
}

std::vector<ClipMenuItem> ClipMenuItems(const std::vector<RecentClip>& clips) {
  std::vector<ClipMenuItem> items;
  for (std::size_t i = 0; i < clips.size(); ++i)
    items.push_back({MenuCaption(clips[i].name), i > 0 && i % kClipMenuColumnLength == 0,
                     clips[i].id});
  return items;
}

}  // namespace paste
