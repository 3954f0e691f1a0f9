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

namespace {

// Every change of what an index row is made from: a clip's Name, Date, Size
// and Type, and its payload. Notes, category and hotkey are not searched.
constexpr const char* kStateTriggers[][2] = {
    {"CLIPSEARCH_ClipAdded", "AFTER INSERT ON CLIPDATA"},
    {"CLIPSEARCH_ClipChanged", "AFTER UPDATE OF Name, Date, Size, Type ON CLIPDATA"},
    {"CLIPSEARCH_ClipDeleted", "AFTER DELETE ON CLIPDATA"},
    {"CLIPSEARCH_PayloadAdded", "AFTER INSERT ON BLOBS"},
    {"CLIPSEARCH_PayloadChanged", "AFTER UPDATE OF ClipID, ITEM ON BLOBS"},
    {"CLIPSEARCH_PayloadDeleted", "AFTER DELETE ON BLOBS"},
};
constexpr std::int64_t kTriggerCount =
    static_cast<std::int64_t>(sizeof kStateTriggers / sizeof kStateTriggers[0]);

bool TableExists(Database& db, const char* name) {
  Statement exists = db.Prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
  exists.BindText(1, name);
  return exists.Step();
}

std::int64_t StateTriggersPresent(Database& db) {
  Statement query = db.Prepare(
      "SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND tbl_name IN ('CLIPDATA', "
      "'BLOBS') AND name LIKE 'CLIPSEARCH\\_%' ESCAPE '\\'");
  query.Step();
  return query.ColumnInt64(0);
}

// Whether the state row says every clip has its current row: exactly one
// row, its two counts equal.
bool StateInStep(Database& db) {
  Statement state = db.Prepare("SELECT Changes = Indexed FROM CLIPSEARCHSTATE");
  if (!state.Step()) return false;
  const bool inStep = state.ColumnInt64(0) != 0;
  return inStep && !state.Step();
}

}  // namespace

void CreateSearchIndex(Database& db) {
  if (!db.IsOpen()) return;
  const bool hasIndex = TableExists(db, "CLIPSEARCH");
  const bool hasState = TableExists(db, "CLIPSEARCHSTATE");
  const bool hasGone = TableExists(db, "CLIPSEARCHGONE");
  if (hasIndex && hasState && hasGone && StateTriggersPresent(db) == kTriggerCount) {
    TrustSearchIndexIfComplete(db);
    return;
  }
  Savepoint change(db);
  if (!hasIndex) {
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
  }
  db.ExecSQL("CREATE TABLE IF NOT EXISTS CLIPSEARCHGONE (ClipID INTEGER PRIMARY KEY);");
  if (!hasState) {
    db.ExecSQL(
        "CREATE TABLE CLIPSEARCHSTATE (Changes INTEGER NOT NULL, Indexed INTEGER NOT NULL);"
        "INSERT INTO CLIPSEARCHSTATE VALUES (0, -1);");
  }
  // The triggers touch a plain table only, so any SQLite still writes the
  // clips, without the full-text module too.
  for (const auto& trigger : kStateTriggers) {
    db.ExecSQL(std::string("CREATE TRIGGER IF NOT EXISTS ") + trigger[0] + " " + trigger[1] +
               " BEGIN UPDATE CLIPSEARCHSTATE SET Changes = Changes + 1; END;");
  }
  // What was missing may have let rows fall behind, unless there are no
  // clips to have rows: a catch-up finds out.
  const bool noClips = !db.Prepare("SELECT 1 FROM CLIPDATA LIMIT 1").Step();
  db.ExecSQL(noClips ? "UPDATE CLIPSEARCHSTATE SET Indexed = Changes;"
                     : "UPDATE CLIPSEARCHSTATE SET Indexed = -1;");
  change.Commit();
  TrustSearchIndexIfComplete(db);
}

bool SearchIndexComplete(Database& db) {
  if (!db.IsOpen() || !TableExists(db, "CLIPSEARCHSTATE") || !TableExists(db, "CLIPSEARCHGONE"))
    return false;
  return StateTriggersPresent(db) == kTriggerCount && StateInStep(db);
}

void TrustSearchIndexIfComplete(Database& db) {
  db.SetSearchIndexCurrent(SearchIndexComplete(db));
}

void MarkSearchIndexComplete(Database& db) {
  // One row again, whatever a hand edit left.
  Savepoint change(db);
  db.ExecSQL(
      "DELETE FROM CLIPSEARCHSTATE WHERE rowid <> (SELECT MIN(rowid) FROM CLIPSEARCHSTATE);"
      "INSERT INTO CLIPSEARCHSTATE SELECT 0, 0 WHERE NOT EXISTS (SELECT 1 FROM CLIPSEARCHSTATE);"
      "UPDATE CLIPSEARCHSTATE SET Indexed = Changes;");
  change.Commit();
}

// The connection's knowledge, not a read of the state: a read before the
// change's first write would hold a shared lock that another connection's
// write turns into an immediate "database is locked", with no wait.
IndexedChange::IndexedChange(Database& db)
    : db_(db), change_(db), wasComplete_(db.IsOpen() && db.SearchIndexCurrent()) {}

void IndexedChange::Commit() {
  if (wasComplete_) db_.ExecSQL("UPDATE CLIPSEARCHSTATE SET Indexed = Changes;");
  change_.Commit();
}

void RemoveIndexRowsLater(Database& db, const std::vector<std::int64_t>& clipIds) {
  Statement add = db.Prepare("INSERT OR IGNORE INTO CLIPSEARCHGONE (ClipID) VALUES (?)");
  for (const std::int64_t id : clipIds) {
    add.BindInt64(1, id);
    add.Step();
    add.Reset();
  }
}

bool IndexRowsWaitForRemoval(Database& db) {
  return db.IsOpen() && db.Prepare("SELECT 1 FROM CLIPSEARCHGONE LIMIT 1").Step();
}

std::size_t RemoveWaitingIndexRows(Database& db, std::size_t limit,
                                   const std::function<bool()>& enough) {
  Savepoint change(db);
  std::vector<std::int64_t> ids;
  {
    Statement query = db.Prepare("SELECT ClipID FROM CLIPSEARCHGONE ORDER BY ClipID LIMIT ?");
    query.BindInt64(1, static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX)));
    while (query.Step()) ids.push_back(query.ColumnInt64(0));
  }
  // A new clip may have the id again (the highest ids are given again once
  // deleted): its row is its own, written when it was stored.
  Statement taken = db.Prepare("SELECT 1 FROM CLIPDATA WHERE ROWID=?");
  Statement removeRow = db.Prepare("DELETE FROM CLIPSEARCH WHERE rowid=?");
  Statement forget = db.Prepare("DELETE FROM CLIPSEARCHGONE WHERE ClipID=?");
  std::size_t done = 0;
  for (const std::int64_t id : ids) {
    taken.BindInt64(1, id);
    const bool isTaken = taken.Step();
    taken.Reset();
    if (!isTaken) {
      removeRow.BindInt64(1, id);
      removeRow.Step();
      removeRow.Reset();
    }
    forget.BindInt64(1, id);
    forget.Step();
    forget.Reset();
    ++done;
    if (enough && enough()) break;
  }
  change.Commit();
  return done;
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
  query.BindInt64(2, static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX)));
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
