// The newest clips as the PastePicker and the tray's clip menu offer them,
// and the items of that menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace paste {

struct RecentClip {
  std::int64_t id = 0;  // CLIPDATA row id: a choice pastes this clip, whatever came since
  std::string name;
};

// The PastePicker always lists this many, whatever "NumClips" says.
constexpr int kPickerClipCount = 10;

// The ten newest clips, newest first; those filed in Trash only when
// showTrash.
std::vector<RecentClip> ReadPickerClips(store::Database& db, bool showTrash,
                                        std::int64_t trashId);

// Typing in the PastePicker narrows its list to the clips of any category
// whose name or text holds what is typed (a..z folded), newest first, at
// most this many; those filed in Trash only when showTrash.
constexpr std::size_t kPickerMatchLimit = 100;
std::vector<RecentClip> ReadPickerMatches(store::Database& db, std::string_view typed,
                                          bool showTrash, std::int64_t trashId);

// The `count` newest clips, Trash included, newest first; none for a count
// below 1.
std::vector<RecentClip> ReadNewestClips(store::Database& db, int count);

// An item of the tray's clip menu.
struct ClipMenuItem {
  std::string caption;  // ready for the menu: an ampersand shows as itself
  bool newColumn = false;
  std::int64_t clipId = 0;
};

constexpr std::size_t kClipMenuCaptionLength = 70;  // UTF-16 code units
constexpr std::size_t kClipMenuColumnLength = 21;

// One item per clip in order: the name cut to 70 characters (never inside
// a surrogate pair), and a new column at the 22nd, 43rd, ... item.
std::vector<ClipMenuItem> ClipMenuItems(const std::vector<RecentClip>& clips);

}  // namespace paste
