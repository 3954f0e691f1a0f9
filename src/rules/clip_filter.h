// Running the rules over clips already stored: a clip whose first matching
// rule files it into another category moves there. Only the filing counts;
// ignore, prompt, paste and replacement actions have no effect here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_evaluation.h"
#include "store/database.h"

namespace rules {

// A clip to filter, as its row in the clip list shows it. The caller takes
// these before anything moves, so a capture or repaint meanwhile cannot
// change which clips are filtered.
struct StoredClip {
  std::int64_t id = 0;
  std::string name;
  std::string window;
  std::string url;
  std::string type;  // the `Type` text
};

struct ClipMove {
  std::int64_t clipId = 0;
  std::int64_t categoryId = 0;
  bool operator==(const ClipMove& other) const {
    return clipId == other.clipId && categoryId == other.categoryId;
  }
};

struct FilterScope {
  std::int64_t shownCategoryId = 0;    // the category the list shows
  std::int64_t defaultCategoryId = 0;
  bool rulesEnabled = true;
};

// The kind code the rules test for a stored `Type`; 0 (no kind field
// matches) for a type that names none.
int KindCodeOfType(std::string_view type);

// Where the clips go, in their order. A clip moves only when its first
// matching rule names a category that exists and is neither the shown nor
// the default one; an ignore rule or no match leaves it. The rules see the
// clip's real plain text (`clipText`, asked only when a rule tests the text
// and only of clips that are not images: images have none).
std::vector<ClipMove> PlanClipMoves(RuleSource& rules, const std::vector<StoredClip>& clips,
                                    const FilterScope& scope,
                                    const std::function<std::string(std::int64_t clipId)>& clipText,
                                    const std::function<bool(std::int64_t id)>& categoryExists);

// Plans with the stored rules, texts and categories and makes every move as
// one change: on an error nothing moves. Returns the moves made.
std::vector<ClipMove> FilterStoredClips(store::Database& db, const std::vector<StoredClip>& clips,
                                        const FilterScope& scope);

}  // namespace rules
