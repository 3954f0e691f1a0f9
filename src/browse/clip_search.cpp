#include "browse/clip_search.h"

#include "store/search_index.h"
#include "text/utf.h"

namespace browse {

namespace {

// The slow path reports its progress every this many rows.
constexpr std::size_t kProgressEvery = 64;

store::ClipTextColumn ColumnOf(SearchField field) {
  switch (field) {
    case SearchField::Window: return store::ClipTextColumn::Window;
    case SearchField::Url: return store::ClipTextColumn::Url;
    case SearchField::Comments: return store::ClipTextColumn::Notes;
    default: return store::ClipTextColumn::Name;
  }
}

// Whether a LIKE pattern has a run of 3 characters between its wildcards,
// which the trigram index can look up; without one the index would read
// every row it holds.
bool HasTrigramRun(std::string_view pattern) {
  std::size_t start = 0;
  while (start <= pattern.size()) {
    std::size_t end = pattern.find_first_of("%_", start);
    if (end == std::string_view::npos) end = pattern.size();
    if (store::CodePointCount(pattern.substr(start, end - start)) >= 3) return true;
    start = end + 1;
  }
  return false;
}

// The pattern the index answers by its trigrams: the text with its own
// wildcards left to act, so that it matches every clip the exact pattern
// does; "" when the text has no run of 3 characters to look up.
std::string CandidatePattern(std::string_view text) {
  if (!HasTrigramRun(text)) return std::string();
  return "%" + std::string(text) + "%";
}

std::string ContainsPattern(std::string_view text) {
  return "%" + store::EscapeLike(text) + "%";
}

std::string ClipText(store::Database& db, const store::ClipRecord& clip) {
  return store::ReadSearchableText(db, clip.id, clip.type);
}

std::vector<store::ClipRecord> SearchTextSlowly(store::Database& db, const SearchRequest& request,
                                                const std::function<void(std::size_t)>& progress) {
  std::vector<store::ClipRecord> hits;
  std::size_t examined = 0;
  store::ReadClipsOfScope(db, request.categoryId, [&](const store::ClipRecord& clip) {
    if (ContainsFolded(ClipText(db, clip), request.text)) hits.push_back(clip);
    if (++examined % kProgressEvery == 0 && progress) progress(examined);
  });
  if (progress) progress(examined);
  return hits;
}

}  // namespace

bool ContainsFolded(std::string_view haystack, std::string_view text) {
  return text::UpperAscii(haystack).find(text::UpperAscii(text)) != std::string::npos;
}

std::vector<store::ClipRecord> SearchClips(store::Database& db, const SearchRequest& request,
                                           const std::function<void(std::size_t)>& progress) {
  if (request.field != SearchField::Text) {
    const std::string pattern = "%" + request.text + "%";
    return store::ReadClipsLike(db, ColumnOf(request.field), pattern, request.categoryId,
                                db.SearchIndexCurrent() && HasTrigramRun(request.text));
  }
  if (request.text.empty()) return {};
  if (!db.SearchIndexCurrent()) return SearchTextSlowly(db, request, progress);
  // SQLite's LIKE folds a–z only, as the rule does; the trigram tokenizer
  // folds more, so the rows it gives are candidates that LIKE then checks.
  return store::ReadClipsByIndexedText(db, CandidatePattern(request.text),
                                       ContainsPattern(request.text), request.categoryId);
}

std::vector<store::ClipRecord> FilterClips(store::Database& db, std::string_view text,
                                           std::size_t limit) {
  if (text.empty() || limit == 0) return {};
  if (db.SearchIndexCurrent()) {
    return store::ReadClipsByIndexedNameOrText(db, CandidatePattern(text), ContainsPattern(text),
                                               limit);
  }
  std::vector<store::ClipRecord> hits;
  store::ReadClipsNewestFirst(db, [&](const store::ClipRecord& clip) {
    if (ContainsFolded(clip.name, text) || ContainsFolded(ClipText(db, clip), text)) {
      hits.push_back(clip);
    }
    return hits.size() < limit;
  });
  return hits;
}

}  // namespace browse
