#include "store/search_index.h"

#include <algorithm>
#include <cstdint>

#include "store/clip_kind.h"
#include "store/clip_repository.h"
#include "text/rtf.h"

namespace store {

namespace {

// Rows of clips whose index row is missing or made from other values.
constexpr const char* kStaleClause =
    " FROM CLIPDATA c LEFT JOIN CLIPSEARCH s ON s.rowid = c.ROWID"
    " WHERE (s.rowid IS NULL OR s.Name IS NOT c.Name OR s.Date IS NOT c.Date"
    " OR s.Size IS NOT c.Size)";

}  // namespace

void CreateSearchIndex(Database& db) {
  if (!db.IsOpen()) return;
  {
    Statement exists = db.Prepare("SELECT 1 FROM sqlite_master WHERE name='CLIPSEARCH'");
    if (exists.Step()) return;
  }
  Savepoint change(db);
  // Date and Size are kept, not searched: they tell a stale row. Without
  // positions (detail=none) the index is a third of the size and built in
  // a third of the time; its LIKE still finds the candidates, which are
  // checked against the stored text anyway.
  db.ExecSQL(
      "CREATE VIRTUAL TABLE CLIPSEARCH USING fts5("
      "Name, Date UNINDEXED, Size UNINDEXED, Text, tokenize='trigram', detail=none);");
  // Merging only when a level holds 16 segments, not after every change:
  // measured, deletes (a purge, Empty Trash) take half the time and inserts
  // two thirds, and searches are no slower.
  db.ExecSQL("INSERT INTO CLIPSEARCH (CLIPSEARCH, rank) VALUES ('automerge', 0);");
  change.Commit();
}

std::string SearchableText(std::string_view type, const Bytes& payload) {
  if (KindOfType(type) == ClipKind::Bitmap || payload.empty()) return std::string();
  std::string plain = text::PlainTextOfPayload(
      std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
  std::replace(plain.begin(), plain.end(), '\0', ' ');
  return plain;
}

std::string ReadSearchableText(Database& db, std::int64_t clipId, std::string_view type) {
  if (KindOfType(type) == ClipKind::Bitmap) return std::string();
  return SearchableText(type, ReadPayload(db, clipId));
}

namespace {

// The row of the clip, with its text made by `searchableText(type)`.
template <typename SearchableTextOf>
void WriteIndexRow(Database& db, std::int64_t clipId, SearchableTextOf searchableText) {
  Savepoint change(db);
  {
    Statement remove = db.Prepare("DELETE FROM CLIPSEARCH WHERE rowid=?");
    remove.BindInt64(1, clipId);
    remove.Step();
  }
  const std::optional<std::string> type = ReadClipType(db, clipId);
  if (type) {
    // The values are copied as stored, so that the stale check compares
    // like with like.
    Statement insert = db.Prepare(
        "INSERT INTO CLIPSEARCH (rowid, Name, Date, Size, Text) "
        "SELECT ROWID, Name, Date, Size, ? FROM CLIPDATA WHERE ROWID=?");
    // Bound in place: the index makes its own copies of a long text.
    const std::string text = searchableText(*type);
    insert.BindTextInPlace(1, text);
    insert.BindInt64(2, clipId);
    insert.Step();
  }
  change.Commit();
}

}  // namespace

void IndexClip(Database& db, std::int64_t clipId) {
  WriteIndexRow(db, clipId,
                [&](const std::string& type) { return ReadSearchableText(db, clipId, type); });
}

void IndexClip(Database& db, std::int64_t clipId, const Bytes& payload) {
  WriteIndexRow(db, clipId,
                [&](const std::string& type) { return SearchableText(type, payload); });
}

std::vector<std::int64_t> StaleIndexedClips(Database& db, std::int64_t afterId, std::size_t limit) {
  std::vector<std::int64_t> ids;
  Statement query = db.Prepare(std::string("SELECT c.ROWID") + kStaleClause +
                               " AND c.ROWID > ? ORDER BY c.ROWID LIMIT ?");
  query.BindInt64(1, afterId);
  query.BindInt64(2, static_cast<std::int64_t>(std::min<std::size_t>(limit, INT64_MAX)));
  while (query.Step()) ids.push_back(query.ColumnInt64(0));
  return ids;
}

std::size_t UpdateStaleIndexRows(Database& db, std::int64_t& afterId, std::size_t limit) {
  Savepoint change(db);
  const std::vector<std::int64_t> ids = StaleIndexedClips(db, afterId, limit);
  for (const std::int64_t id : ids) IndexClip(db, id);
  change.Commit();
  if (!ids.empty()) afterId = ids.back();
  return ids.size();
}

std::int64_t CountStaleIndexedClips(Database& db) {
  Statement query = db.Prepare(std::string("SELECT COUNT(*)") + kStaleClause);
  query.Step();
  return query.ColumnInt64(0);
}

std::string EscapeLike(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '%' || c == '_' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::size_t CodePointCount(std::string_view utf8) {
  // Every byte that does not continue a sequence starts a character.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace store
