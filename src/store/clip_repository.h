// Every statement about clips, their payloads and categories: the CLIPDATA,
// BLOBS, CATEGORIES and CATS tables. The functions that write a clip's
// name or payload keep its search index row (store/search_index.h) in step
// in the same change; those that delete clips leave their rows to be
// removed later, which no search sees. Every value is a bound parameter, ids
// too. A statement that does not prepare throws StoreError as one that fails
// does; only a row that is not there reads as nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/clip_kind.h"
#include "store/database.h"

namespace store {

// ---- Clips ------------------------------------------------------------------

// A CLIPDATA row as the clip list shows it; texts as stored, NULL as "".
struct ClipRecord {
  std::int64_t id = 0;
  std::string name;
  std::string size;  // the decimal text as stored
  std::string date;
  std::string window;
  std::string type;  // the `Type` text, shown as it is
  std::string url;
  std::string hotkeyChars;

  std::optional<ClipKind> Kind() const { return KindOfType(type); }
};

// A clip to be stored; BlobFile, Notes and the hotkey columns start as NULL.
struct NewClip {
  std::int64_t categoryId = 0;
  std::string name;  // stored as it comes, untrimmed
  std::int64_t size = 0;
  std::string date;
  std::string window;
  std::string type;  // TypeName of the kind
  std::string url;
};

// A clip whose HotkeyChars is neither NULL nor empty.
struct ClipHotkey {
  std::int64_t clipId = 0;
  std::string chars;  // HotkeyChars
  int action = 0;     // HotkeyAction
};

// Hands each clip of a category to `take`, newest (highest id) first; with
// hotkeyItemsOnly only those with a hotkey. Columns are found by name, so a
// table of an older layout reads too, a column it lacks as "". A store that
// is not open (the window is closing) has no clips.
void ReadClipsOfCategory(Database& db, std::int64_t categoryId, bool hotkeyItemsOnly,
                         const std::function<void(const ClipRecord& clip)>& take);

// The ids of a category's clips, newest first; with hotkeyItemsOnly only
// those with a hotkey. A store that is not open has none.
std::vector<std::int64_t> ReadClipIdsOfCategory(Database& db, std::int64_t categoryId,
                                                bool hotkeyItemsOnly);

// Hands `take` the record of each of the clips still in the store, in no
// particular order.
void ReadClipsById(Database& db, const std::vector<std::int64_t>& clipIds,
                   const std::function<void(const ClipRecord& clip)>& take);

// The Name of each of the clips still in the store.
std::unordered_map<std::int64_t, std::string> ReadClipNames(
    Database& db, const std::vector<std::int64_t>& clipIds);

// The clip's record as the list shows it; nullopt when there is no such clip.
std::optional<ClipRecord> ReadClip(Database& db, std::int64_t clipId);

// The stored Date of each of the clips that is still in the store.
std::unordered_map<std::int64_t, std::string> ReadClipDates(
    Database& db, const std::vector<std::int64_t>& clipIds);

// The clip's `Type` text; nullopt when there is no such clip.
std::optional<std::string> ReadClipType(Database& db, std::int64_t clipId);

// The clip's Notes; "" when NULL or when there is no such clip.
std::string ReadClipNotes(Database& db, std::int64_t clipId);

// The clips with a hotkey in id order, at most `limit` of them.
std::vector<ClipHotkey> ReadClipHotkeys(Database& db, std::size_t limit);

// What the clip properties dialog shows and edits of a clip.
struct ClipDetails {
  ClipRecord record;
  std::int64_t categoryId = 0;
  std::string notes;
  int hotkeyAction = 0;
};
std::optional<ClipDetails> ReadClipDetails(Database& db, std::int64_t clipId);

// A clip other than `clipId` whose HotkeyChars is `chars`.
std::optional<std::int64_t> FindOtherClipWithHotkey(Database& db, std::string_view chars,
                                                    std::int64_t clipId);

// The columns the properties dialog writes, stored as given.
struct ClipPropertiesUpdate {
  std::string name;
  std::string window;
  std::string url;
  std::string notes;
  std::string hotkeyChars;
  int hotkeyAction = 0;
};
void UpdateClipProperties(Database& db, std::int64_t clipId, const ClipPropertiesUpdate& update);

std::int64_t CountClipsInCategory(Database& db, std::int64_t categoryId);

// The newest clip of the category, the target of an appended text.
std::optional<std::int64_t> NewestClipOfCategory(Database& db, std::int64_t categoryId);

// Inserts the row and then writes the payload from the stream's current
// position to its end through an incremental blob write, as one change:
// on an error neither is stored. Returns the new clip id.
std::int64_t InsertClip(Database& db, const NewClip& clip, std::istream& payload);
// The same from a payload in memory, which is neither copied nor read back
// for the search index.
std::int64_t InsertClip(Database& db, const NewClip& clip, const Bytes& payload);

void SetClipNotes(Database& db, std::int64_t clipId, std::string_view notes);

// Replaces the clip's payload and sets its Size to the payload's length and
// its Type, as one change.
void WriteBackClip(Database& db, std::int64_t clipId, const Bytes& payload, std::string_view type);

// Files the clip in another category (also used to move it to Trash).
void MoveClipToCategory(Database& db, std::int64_t clipId, std::int64_t categoryId);

// Removes the clips and their payloads for good, as one change. The payloads
// go first: a BLOBS row left behind would show as the content of a later
// clip that gets the same id again.
void DeleteClipsForGood(Database& db, const std::vector<std::int64_t>& clipIds);
void DeleteClipForGood(Database& db, std::int64_t clipId);

// Removes every clip of the category with its payloads, as one change;
// returns how many went.
std::size_t DeleteClipsOfCategory(Database& db, std::int64_t categoryId);

// A clip's id and its Date as stored.
struct ClipDate {
  std::int64_t id = 0;
  std::string date;
};
// Every clip of the category, in no particular order.
std::vector<ClipDate> ReadClipDatesOfCategory(Database& db, std::int64_t categoryId);

// ---- Search -------------------------------------------------------------------
// Hits come in the store's natural order (lowest id first) unless said
// otherwise. `categoryId` nullopt: every category.

enum class ClipTextColumn { Name, Window, Url, Notes };

// The clips whose column is LIKE the pattern (bound; SQLite's LIKE: % and _
// are wildcards, ASCII case is ignored). With nameCandidatesFromIndex, a
// Name search takes its candidates from the search index, which must be
// current; the clip's own Name is still what is compared.
std::vector<ClipRecord> ReadClipsLike(Database& db, ClipTextColumn column,
                                      std::string_view pattern,
                                      const std::optional<std::int64_t>& categoryId,
                                      bool nameCandidatesFromIndex);

// Every clip of the scope.
void ReadClipsOfScope(Database& db, const std::optional<std::int64_t>& categoryId,
                      const std::function<void(const ClipRecord& clip)>& take);

// Every clip, newest (highest id) first, until `take` answers false.
void ReadClipsNewestFirst(Database& db, const std::function<bool(const ClipRecord& clip)>& take);

// Answered by the search index alone, which must be current: the clips whose
// indexed text is LIKE `textPattern` with '\' escaping. `candidates`, when
// not empty, is a LIKE pattern the index answers by its trigrams (it needs
// a run of 3 characters between wildcards); it must match every clip that
// `textPattern` does, and narrows the rows checked to those it gives.
std::vector<ClipRecord> ReadClipsByIndexedText(Database& db, std::string_view candidates,
                                               std::string_view textPattern,
                                               const std::optional<std::int64_t>& categoryId);
// The same over Name or text, all categories, newest first, at most `limit`.
std::vector<ClipRecord> ReadClipsByIndexedNameOrText(Database& db, std::string_view candidates,
                                                     std::string_view pattern,
                                                     std::size_t limit);

// ---- Payloads ---------------------------------------------------------------
// InsertPayload and InsertPayloadStreamed are building blocks of the clip
// functions above and leave the search index to them; ReplacePayload keeps
// it in step itself.

// The first BLOBS row of the clip; empty when there is none.
Bytes ReadPayload(Database& db, std::int64_t clipId);
// Binds the whole payload as one parameter; returns the payload row id.
std::int64_t InsertPayload(Database& db, const Bytes& payload, std::int64_t clipId);
// Puts the payload in place of the clip's old one and sets its Size, as one
// change: a reader sees the old payload or the new one, never none.
void ReplacePayload(Database& db, std::int64_t clipId, const Bytes& payload);
// Writes the payload through an incremental blob write, never binding it
// whole (SQLite would copy a bound one); reads the source from its current
// position to its end.
std::int64_t InsertPayloadStreamed(Database& db, std::istream& source, std::int64_t clipId);
std::int64_t InsertPayloadStreamed(Database& db, const Bytes& payload, std::int64_t clipId);

// ---- Categories ---------------------------------------------------------------

// A CATEGORIES row.
struct CategoryRecord {
  std::int64_t id = 0;
  std::int64_t parentId = 0;
  std::string name;
};

// Every row in table order. Columns are found by name; one the table lacks
// reads as 0 or "".
std::vector<CategoryRecord> ReadCategories(Database& db);

bool CategoryExists(Database& db, std::int64_t id);

// A category's id and its PurgeOpts text as stored.
struct CategoryPurgeOpts {
  std::int64_t id = 0;
  std::string purgeOpts;
};
std::vector<CategoryPurgeOpts> ReadCategoriesPurgeOpts(Database& db);

// CatName of the category; "" for the root (id 0, no row) and a missing row.
std::string ReadCategoryName(Database& db, std::int64_t id);

// The top-level category (ParentID 0) of that name.
std::optional<std::int64_t> FindTopLevelCategory(Database& db, std::string_view name);

// Returns the new category id.
std::int64_t InsertCategory(Database& db, std::int64_t parentId, std::string_view name,
                            std::string_view purgeOpts);
// Both change nothing when the row is gone.
void RenameCategory(Database& db, std::int64_t id, std::string_view name);
void SetCategoryParent(Database& db, std::int64_t id, std::int64_t parentId);

// Deletes the categories with their clips and the clips' payloads, as one
// change.
void DeleteCategoriesWithClips(Database& db, const std::vector<std::int64_t>& ids);

// ---- The category tree blob -------------------------------------------------

// The CATS row holding the serialized category tree (at most one row).
void WriteTreeBlob(Database& db, const Bytes& data);
std::optional<Bytes> ReadTreeBlob(Database& db);
void DeleteTreeBlob(Database& db);

}  // namespace store
