// Finding clips: the search of the Find dialog and the type-to-filter of
// the clip list and the picker. Answered from the search text index
// (store/search_index.h) once the connection knows it is current; before
// that, by reading the clips themselves (the slow path), with the same
// answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/clip_repository.h"
#include "store/database.h"

namespace browse {

enum class SearchField { Text, Name, Window, Url, Comments };

struct SearchRequest {
  std::string text;
  SearchField field = SearchField::Text;
  std::optional<std::int64_t> categoryId;  // nullopt: all categories
};

// The hits in the store's natural order (oldest clip first), as the clip list shows them.
// Name/Window/Url/Comments: the column LIKE "%" text "%" (bound; % and _ act as wildcards,
// ASCII case ignored, as SQLite's LIKE does). Text: a clip's plain text contains `text`,
// both folded a–z only; images ("Bitmap") never; an empty text finds nothing; a clip
// without payload has no text. `progress(n)` is called now and then with the number of
// rows examined so far (may be null).
std::vector<store::ClipRecord> SearchClips(store::Database& db, const SearchRequest& request,
                                           const std::function<void(std::size_t)>& progress = {});

// Type to filter: clips of any category whose name or plain text contains `text`
// (a–z folded), newest (highest id) first, at most `limit`. Empty text: no clips.
std::vector<store::ClipRecord> FilterClips(store::Database& db, std::string_view text,
                                           std::size_t limit);

// Whether `text` occurs in `haystack`, the letters a–z folded, nothing else.
bool ContainsFolded(std::string_view haystack, std::string_view text);

}  // namespace browse
