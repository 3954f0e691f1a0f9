/*
 * Reads and writes clips, payloads, categories and the tree blob of an SQLite store through
 * prepared statements. Nothing is kept between calls: each function takes the Database. Single
 * statements go through Query and Run, and clip rows reach the callers through one reader,
 * ReadClipRecordsWhile. Writers made of several steps open an IndexedChange or Savepoint first and
 * call Commit last, and such changes nest when one writer calls another. A new clip is built in a
 * fixed order: its row gives the id, the payload is tied to that id, and the index row comes last.
 */
#include "store/clip_repository.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

#include "store/search_index.h"

namespace store {

namespace {

// Streamed payloads are copied into the blob in pieces of this size, so a
// large image is never held twice in memory.
constexpr std::size_t kBlobChunk = 64 * 1024;

// The overload is chosen by the value's type, which lets Query bind integers and texts alike; a
// std::string converts to the string_view one.
void Bind(Statement& statement, int index, std::int64_t value) {
  statement.BindInt64(index, value);
}
void Bind(Statement& statement, int index, std::string_view value) {
  statement.BindText(index, value);
}

// The statement with the values bound in order.
template <typename... Values>
Statement Query(Database& db, std::string_view sql, const Values&... values) {
  Statement statement = db.Prepare(sql);
  // SQLite numbers parameters from 1, so the index is raised before each use. The fold runs left
  // to right: Query(db, sql, a, b) binds a as 1 and b as 2.
  int index = 0;
  (Bind(statement, ++index, values), ...);
  return statement;
}

// Runs the statement to its end.
template <typename... Values>
void Run(Database& db, std::string_view sql, const Values&... values) {
  Statement statement = Query(db, sql, values...);
  // Rows are dropped, so this is for statements run for their effect; a plain INSERT, UPDATE or
  // DELETE gives none.
  while (statement.Step()) {
  }
}

// A column index below 0 stands for a column the table lacks.
std::string TextOrEmpty(const Statement& query, int column) {
  return column < 0 ? std::string() : query.ColumnText(column);
}

// "SELECT *,ROWID" puts the row id last, whatever the table's columns are.
int RowIdColumn(const Statement& query) { return query.ColumnCount() - 1; }

// The payload inserts leave CLIPID out and set it here as their last step. The arguments come row
// first, but the SQL takes the clip id first.
void SetPayloadClipId(Database& db, std::int64_t payloadRowId, std::int64_t clipId) {
  Run(db, "UPDATE BLOBS SET CLIPID=? WHERE ROWID=?", clipId, payloadRowId);
}

}  // namespace

// ---- Clips ------------------------------------------------------------------

namespace {

// Hands each row of a "SELECT *,ROWID FROM CLIPDATA ..." query to `take`
// until it answers false. Columns are found by name, so a table of an older
// layout reads too.
void ReadClipRecordsWhile(Statement& query,
                          const std::function<bool(const ClipRecord& clip)>& take) {
  // The positions hold for the whole result, so they are looked up once and not for each row.
  const int colName = ColumnIndexByName(query, "Name");
  const int colSize = ColumnIndexByName(query, "Size");
  const int colDate = ColumnIndexByName(query, "Date");
  const int colWindow = ColumnIndexByName(query, "Window");
  const int colType = ColumnIndexByName(query, "Type");
  const int colUrl = ColumnIndexByName(query, "URL");
  const int colHotkey = ColumnIndexByName(query, "Hotkeychars");
  const int colId = RowIdColumn(query);
  // One record serves all rows. Every field is assigned again for each row, so nothing carries
  // over, but `take` must copy what it wants to keep after it returns.
  ClipRecord clip;
  while (query.Step()) {
    clip.id = query.ColumnInt64(colId);
    clip.name = TextOrEmpty(query, colName);
    clip.size = TextOrEmpty(query, colSize);
    clip.date = TextOrEmpty(query, colDate);
    clip.window = TextOrEmpty(query, colWindow);
    clip.type = TextOrEmpty(query, colType);
    clip.url = TextOrEmpty(query, colUrl);
    clip.hotkeyChars = TextOrEmpty(query, colHotkey);
    // The remaining rows are never stepped to, which lets ReadClipsNewestFirst stop early.
    if (!take(clip)) return;
  }
}

// Wraps a callback without an answer in one that is always true, so the query is read to its end.
void ReadClipRecords(Statement& query, const std::function<void(const ClipRecord& clip)>& take) {
  ReadClipRecordsWhile(query, [&take](const ClipRecord& clip) {
    take(clip);
    return true;
  });
}

// Holds the whole result in memory; the searches use it, while the category and scope reads hand
// rows on one by one.
std::vector<ClipRecord> CollectClipRecords(Statement& query) {
  std::vector<ClipRecord> clips;
  ReadClipRecords(query, [&clips](const ClipRecord& clip) { clips.push_back(clip); });
  return clips;
}

}  // namespace

// The hotkey filter also leaves out clips whose HotKeyChars is NULL, because a comparison with
// NULL is not true in SQL.
void ReadClipsOfCategory(Database& db, std::int64_t categoryId, bool hotkeyItemsOnly,
                         const std::function<void(const ClipRecord& clip)>& take) {
  if (!db.IsOpen()) return;
  // '' and not "": a double-quoted empty text is an identifier to SQLite.
  Statement query = Query(
      db,
      hotkeyItemsOnly
          ? "SELECT *,ROWID FROM CLIPDATA WHERE CATID=? AND HotKeyChars<>'' ORDER BY ROWID DESC"
          : "SELECT *,ROWID FROM CLIPDATA WHERE CATID=? ORDER BY ROWID DESC",
      categoryId);
  ReadClipRecords(query, take);
}

// Uses the same filter and order as ReadClipsOfCategory, so with an unchanged store the ids line
// up with the records that one hands out.
std::vector<std::int64_t> ReadClipIdsOfCategory(Database& db, std::int64_t categoryId,
                                                bool hotkeyItemsOnly) {
  std::vector<std::int64_t> ids;
  if (!db.IsOpen()) return ids;
  Statement query = Query(
      db,
      hotkeyItemsOnly
          ? "SELECT ROWID FROM CLIPDATA WHERE CATID=? AND HotKeyChars<>'' ORDER BY ROWID DESC"
          : "SELECT ROWID FROM CLIPDATA WHERE CATID=? ORDER BY ROWID DESC",
      categoryId);
  while (query.Step()) ids.push_back(query.ColumnInt64(0));
  return ids;
}

namespace {

// Runs `select` + " WHERE ROWID IN (?,...)" for the ids, a few hundred at a
// time, and hands each statement to `read`.
void ForEachIdBatch(Database& db, const std::vector<std::int64_t>& clipIds, std::string_view select,
                    const std::function<void(Statement& query)>& read) {
  // Well below SQLite's limit of bound parameters in one statement.
  constexpr std::size_t kIdsPerQuery = 500;
  if (!db.IsOpen()) return;
  // 1200 ids give batches of 500, 500 and 200. An empty list runs no query at all, so each
  // statement has at least one id.
  for (std::size_t first = 0; first < clipIds.size(); first += kIdsPerQuery) {
    const std::size_t count = std::min(kIdsPerQuery, clipIds.size() - first);
    // `select` must not have a WHERE of its own. The first mark is written here and the loop adds
    // the others: three ids give "(?,?,?)".
    std::string sql = std::string(select) + " WHERE ROWID IN (?";
    for (std::size_t i = 1; i < count; ++i) sql += ",?";
    sql += ")";
    Statement query = db.Prepare(sql);
    // Parameters start at 1 in each batch while the ids go on: parameter 1 of the second batch is
    // clipIds[500].
    for (std::size_t i = 0; i < count; ++i)
      query.BindInt64(static_cast<int>(i + 1), clipIds[first + i]);
    read(query);
  }
}

}  // namespace

// An id listed twice is handed over once if both fall into the same batch, but twice if they fall
// into different ones.
void ReadClipsById(Database& db, const std::vector<std::int64_t>& clipIds,
                   const std::function<void(const ClipRecord& clip)>& take) {
  ForEachIdBatch(db, clipIds, "SELECT *,ROWID FROM CLIPDATA",
                 [&](Statement& query) { ReadClipRecords(query, take); });
}

std::unordered_map<std::int64_t, std::string> ReadClipNames(
    Database& db, const std::vector<std::int64_t>& clipIds) {
  std::unordered_map<std::int64_t, std::string> names;
  // The map is keyed by id, so repeated ids fold into one entry, and an id without a row gets
  // none.
  ForEachIdBatch(db, clipIds, "SELECT ROWID, Name FROM CLIPDATA", [&](Statement& query) {
    while (query.Step()) names[query.ColumnInt64(0)] = query.ColumnText(1);
  });
  return names;
}

std::optional<ClipRecord> ReadClip(Database& db, std::int64_t clipId) {
  Statement query = Query(db, "SELECT *,ROWID FROM CLIPDATA WHERE ROWID=?", clipId);
  std::optional<ClipRecord> found;
  // ROWID is unique, so this runs at most once. The record is copied because the reader's own ends
  // with the read.
  ReadClipRecords(query, [&found](const ClipRecord& clip) { found = clip; });
  return found;
}

std::unordered_map<std::int64_t, std::string> ReadClipDates(
    Database& db, const std::vector<std::int64_t>& clipIds) {
  std::unordered_map<std::int64_t, std::string> dates;
  dates.reserve(clipIds.size());
  // One read of the file for all clips, rather than one per clip.
  Savepoint read(db);
  {
    // One prepared statement serves all the ids, and the inner block ends it before the savepoint
    // is committed.
    Statement query = db.Prepare("SELECT DATE FROM CLIPDATA WHERE ROWID=?");
    for (const std::int64_t id : clipIds) {
      query.BindInt64(1, id);
      if (query.Step()) dates[id] = query.ColumnText(0);
      // SQLite refuses a new value on a statement that was stepped and not reset, so this runs
      // whether or not a row was found.
      query.Reset();
    }
  }
  read.Commit();
  return dates;
}

// Only a missing row gives nullopt; an empty Type comes back as an empty text.
std::optional<std::string> ReadClipType(Database& db, std::int64_t clipId) {
  Statement query = Query(db, "SELECT Type FROM CLIPDATA WHERE ROWID=?", clipId);
  if (!query.Step()) return std::nullopt;
  return query.ColumnText(0);
}

std::string ReadClipNotes(Database& db, std::int64_t clipId) {
  Statement query = Query(db, "SELECT NOTES FROM CLIPDATA WHERE ROWID=?", clipId);
  if (!query.Step()) return std::string();
  return query.ColumnText(0);
}

// The limit is capped at INT64_MAX because SQLite reads a negative LIMIT as no limit: a plain cast
// of the largest size_t would give -1.
std::vector<ClipHotkey> ReadClipHotkeys(Database& db, std::size_t limit) {
  std::vector<ClipHotkey> hotkeys;
  Statement query = Query(
      db,
      // "+ROWID" lets the partial index on HotKeyChars find the few clips
      // instead of a walk of the whole table in id order.
      "SELECT HotKeyChars, HotKeyAction, ROWID FROM CLIPDATA WHERE HotKeyChars<>'' "
      "ORDER BY +ROWID LIMIT ?",
      static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX)));
  while (query.Step()) {
    // The query's columns are chars, action, id, while ClipHotkey starts with the id, hence the
    // order 2, 0, 1.
    hotkeys.push_back(
        {query.ColumnInt64(2), query.ColumnText(0), static_cast<int>(query.ColumnInt64(1))});
  }
  return hotkeys;
}

// Puts together two reads: the list record from ReadClip and the columns that it does not carry.
// The second check covers a clip that went between the two.
std::optional<ClipDetails> ReadClipDetails(Database& db, std::int64_t clipId) {
  std::optional<ClipRecord> record = ReadClip(db, clipId);
  if (!record) return std::nullopt;
  Statement query =
      Query(db, "SELECT CatID, Notes, HotkeyAction FROM CLIPDATA WHERE ROWID=?", clipId);
  if (!query.Step()) return std::nullopt;
  return ClipDetails{std::move(*record), query.ColumnInt64(0), query.ColumnText(1),
                     static_cast<int>(query.ColumnInt64(2))};
}

// The clip itself is left out, so one that keeps its hotkey does not clash with itself. With
// several matches it is open which one is returned, as there is no ORDER BY.
std::optional<std::int64_t> FindOtherClipWithHotkey(Database& db, std::string_view chars,
                                                    std::int64_t clipId) {
  Statement query = Query(
      db, "SELECT ROWID FROM CLIPDATA WHERE HotkeyChars=? AND ROWID<>? LIMIT 1", chars, clipId);
  if (!query.Step()) return std::nullopt;
  return query.ColumnInt64(0);
}

void UpdateClipProperties(Database& db, std::int64_t clipId, const ClipPropertiesUpdate& update) {
  IndexedChange change(db);
  Run(db,
      "UPDATE CLIPDATA SET Name=?, Window=?, URL=?, Notes=?, HotkeyChars=?, HotkeyAction=? "
      "WHERE ROWID=?",
      update.name, update.window, update.url, update.notes, update.hotkeyChars,
      static_cast<std::int64_t>(update.hotkeyAction), clipId);
  // Has to follow the UPDATE: it is given only the id, so it can learn the new name only from the
  // stored row.
  IndexClip(db, clipId);
  change.Commit();
}

std::int64_t CountClipsInCategory(Database& db, std::int64_t categoryId) {
  Statement query = Query(db, "SELECT COUNT(*) FROM CLIPDATA WHERE CATID=?", categoryId);
  // COUNT(*) gives one row even for a category without clips, with the value 0, so there is no
  // missing row to check for.
  query.Step();
  return query.ColumnInt64(0);
}

// Newest means the highest row id; the Date column is not looked at.
std::optional<std::int64_t> NewestClipOfCategory(Database& db, std::int64_t categoryId) {
  Statement query = Query(
      db, "SELECT ROWID FROM CLIPDATA WHERE CATID=? ORDER BY ROWID DESC LIMIT 1", categoryId);
  if (!query.Step()) return std::nullopt;
  return query.ColumnInt64(0);
}

namespace {

// The id must be read before the next insert on this connection, since the payload's own row would
// replace it. The size is stored as the caller gives it and is not compared with the payload.
std::int64_t InsertClipRow(Database& db, const NewClip& clip) {
  Run(db,
      "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      clip.categoryId, clip.name, clip.size, clip.date, clip.window, clip.type, clip.url);
  return db.LastInsertRowId();
}

}  // namespace

std::int64_t InsertClip(Database& db, const NewClip& clip, std::istream& payload) {
  IndexedChange change(db);
  // The row comes first because the payload needs its id for CLIPID.
  const std::int64_t clipId = InsertClipRow(db, clip);
  InsertPayloadStreamed(db, payload, clipId);
  // The stream has been read to its end by now, so the index gets only the id; the overload for a
  // payload in memory passes the bytes along.
  IndexClip(db, clipId);
  change.Commit();
  return clipId;
}

std::int64_t InsertClip(Database& db, const NewClip& clip, const Bytes& payload) {
  IndexedChange change(db);
  const std::int64_t clipId = InsertClipRow(db, clip);
  InsertPayloadStreamed(db, payload, clipId);
  IndexClip(db, clipId, payload);
  change.Commit();
  return clipId;
}

// The index is left alone: ReadClipsLike searches notes in CLIPDATA itself.
void SetClipNotes(Database& db, std::int64_t clipId, std::string_view notes) {
  Run(db, "UPDATE CLIPDATA SET Notes=? WHERE ROWID=?", notes, clipId);
}

void WriteBackClip(Database& db, std::int64_t clipId, const Bytes& payload, std::string_view type) {
  IndexedChange change(db);
  // The type first: the payload's index row is made from it.
  Run(db, "UPDATE CLIPDATA SET Type=? WHERE ROWID=?", type, clipId);
  // Also sets the Size and renews the index row. Its own change nests in this one, so the new Type
  // is not kept without the new payload.
  ReplacePayload(db, clipId, payload);
  change.Commit();
}

// Payload and index row are tied to the clip's id and stay as they are. Searches take the category
// from CLIPDATA, so they follow the move at once.
void MoveClipToCategory(Database& db, std::int64_t clipId, std::int64_t categoryId) {
  Run(db, "UPDATE CLIPDATA SET CATID=? WHERE ROWID=?", categoryId, clipId);
}

void DeleteClipsForGood(Database& db, const std::vector<std::int64_t>& clipIds) {
  IndexedChange change(db);
  {
    Statement payloads = db.Prepare("DELETE FROM BLOBS WHERE CLIPID=?");
    Statement clips = db.Prepare("DELETE FROM CLIPDATA WHERE ROWID=?");
    for (const std::int64_t id : clipIds) {
      // For each id the payload goes before the clip. One step removes every BLOBS row of the
      // clip, and the reset makes the statement ready for the next id.
      for (Statement* statement : {&payloads, &clips}) {
        statement->BindInt64(1, id);
        statement->Step();
        statement->Reset();
      }
    }
  }
  // Their index rows go later, in the background: removing them is most of
  // a delete's time.
  RemoveIndexRowsLater(db, clipIds);
  change.Commit();
}

void DeleteClipForGood(Database& db, std::int64_t clipId) { DeleteClipsForGood(db, {clipId}); }

std::size_t DeleteClipsOfCategory(Database& db, std::int64_t categoryId) {
  IndexedChange change(db);
  // The ids are gathered and the query is ended before anything is deleted, so CLIPDATA is not
  // changed while it is being walked. The result is the number of ids found here.
  std::vector<std::int64_t> clips;
  {
    Statement query = Query(db, "SELECT ROWID FROM CLIPDATA WHERE CATID=?", categoryId);
    while (query.Step()) clips.push_back(query.ColumnInt64(0));
  }
  // This opens a change inside the one above, so the clips go together with whatever an outer
  // caller such as DeleteCategoriesWithClips has in hand.
  DeleteClipsForGood(db, clips);
  change.Commit();
  return clips.size();
}

std::vector<ClipDate> ReadClipDatesOfCategory(Database& db, std::int64_t categoryId) {
  std::vector<ClipDate> clips;
  Statement query = Query(db, "SELECT ROWID, DATE FROM CLIPDATA WHERE CATID=?", categoryId);
  while (query.Step()) clips.push_back({query.ColumnInt64(0), query.ColumnText(1)});
  return clips;
}

// ---- Search -------------------------------------------------------------------

namespace {

// A column name cannot be a bound parameter and has to be part of the SQL, so it comes from these
// fixed names and never from a caller's text.
const char* ColumnSql(ClipTextColumn column) {
  switch (column) {
    case ClipTextColumn::Name: return "Name";
    case ClipTextColumn::Window: return "Window";
    case ClipTextColumn::Url: return "URL";
    case ClipTextColumn::Notes: return "Notes";
  }
  return "Name";
}

// " AND c.CATID=?" when the scope is one category.
std::string ScopeClause(const std::optional<std::int64_t>& categoryId) {
  // The test is whether a category is given, not its value: category 0 still filters. The clause
  // adds a parameter after those of the WHERE, so callers bind the id after their patterns, and
  // the query must call CLIPDATA "c".
  return categoryId ? " AND c.CATID=?" : "";
}

}  // namespace

std::vector<ClipRecord> ReadClipsLike(Database& db, ClipTextColumn column,
                                      std::string_view pattern,
                                      const std::optional<std::int64_t>& categoryId,
                                      bool nameCandidatesFromIndex) {
  // There is no ESCAPE here, so a backslash in the pattern is an ordinary character, unlike in the
  // two searches by indexed text below.
  const std::string where = std::string("c.") + ColumnSql(column) + " LIKE ?";
  // The index's own LIKE finds the candidates by their trigrams; the
  // clip's column is checked as well, so the answer is SQLite's LIKE.
  const bool viaIndex = nameCandidatesFromIndex && column == ClipTextColumn::Name;
  // Both forms select c.ROWID last, where RowIdColumn looks for the id.
  std::string sql = viaIndex ? "SELECT c.*, c.ROWID FROM CLIPSEARCH s JOIN CLIPDATA c "
                               "ON c.ROWID = s.rowid WHERE s.Name LIKE ? AND " + where
                             : "SELECT c.*, c.ROWID FROM CLIPDATA c WHERE " + where;
  sql += ScopeClause(categoryId) + " ORDER BY c.ROWID";
  Statement query = db.Prepare(sql);
  int index = 0;
  // Through the index the pattern is bound twice, once for s.Name and once for c.Name. With
  // category 7 the parameters are pattern, pattern, 7; without the index they are pattern, 7.
  if (viaIndex) query.BindText(++index, pattern);
  query.BindText(++index, pattern);
  if (categoryId) query.BindInt64(++index, *categoryId);
  return CollectClipRecords(query);
}

void ReadClipsOfScope(Database& db, const std::optional<std::int64_t>& categoryId,
                      const std::function<void(const ClipRecord& clip)>& take) {
  Statement query = categoryId
                        ? Query(db, "SELECT *,ROWID FROM CLIPDATA WHERE CATID=? ORDER BY ROWID",
                                *categoryId)
                        : db.Prepare("SELECT *,ROWID FROM CLIPDATA ORDER BY ROWID");
  ReadClipRecords(query, take);
}

void ReadClipsNewestFirst(Database& db, const std::function<bool(const ClipRecord& clip)>& take) {
  // No LIMIT is needed: SQLite walks the table backwards by row id without sorting, so stopping
  // early costs only the rows read so far.
  Statement query = db.Prepare("SELECT *,ROWID FROM CLIPDATA ORDER BY ROWID DESC");
  ReadClipRecordsWhile(query, take);
}

std::vector<ClipRecord> ReadClipsByIndexedText(Database& db, std::string_view candidates,
                                               std::string_view textPattern,
                                               const std::optional<std::int64_t>& categoryId) {
  // `candidates` has no ESCAPE and may match too much. For the text a_bcd it can be %a_bcd%, where
  // _ is any character, so "axbcd" is found too; the exact pattern %a\_bcd% then drops it.
  std::string sql;
  int index = 0;
  if (candidates.empty()) {
    // Nothing for the trigrams: the stored texts of the scope are read.
    sql = "SELECT c.*, c.ROWID FROM CLIPDATA c JOIN CLIPSEARCH s ON s.rowid = c.ROWID "
          "WHERE s.Text LIKE ? ESCAPE '\\'";
  } else {
    // The index's own LIKE first (CROSS JOIN keeps that order), then the
    // exact check on the few rows it gives.
    sql = "SELECT c.*, c.ROWID FROM CLIPSEARCH s CROSS JOIN CLIPDATA c ON c.ROWID = s.rowid "
          "WHERE s.Text LIKE ? AND s.Text LIKE ? ESCAPE '\\'";
  }
  sql += ScopeClause(categoryId) + " ORDER BY c.ROWID";
  Statement query = db.Prepare(sql);
  // This test must agree with the one that chose the SQL, as only that form has the extra
  // parameter, and it comes first.
  if (!candidates.empty()) query.BindText(++index, candidates);
  query.BindText(++index, textPattern);
  if (categoryId) query.BindInt64(++index, *categoryId);
  return CollectClipRecords(query);
}

std::vector<ClipRecord> ReadClipsByIndexedNameOrText(Database& db, std::string_view candidates,
                                                     std::string_view pattern,
                                                     std::size_t limit) {
  std::string sql = "SELECT c.*, c.ROWID FROM CLIPSEARCH s CROSS JOIN CLIPDATA c ON c.ROWID = s.rowid WHERE ";
  int index = 0;
  if (!candidates.empty()) {
    // Each half of the UNION is a LIKE on one column, which the index can answer by itself. A clip
    // found by both name and text counts once.
    sql += "s.rowid IN (SELECT rowid FROM CLIPSEARCH WHERE Name LIKE ? "
           "UNION SELECT rowid FROM CLIPSEARCH WHERE Text LIKE ?) AND ";
  }
  // LIMIT counts the rows that pass the exact check, so candidates that fail it do not use up
  // places.
  sql += "(c.Name LIKE ? ESCAPE '\\' OR s.Text LIKE ? ESCAPE '\\') ORDER BY s.rowid DESC LIMIT ?";
  Statement query = db.Prepare(sql);
  // With candidates the parameters are candidates twice, pattern twice, then the limit as number
  // 5; without them the limit is number 3.
  if (!candidates.empty()) {
    query.BindText(++index, candidates);
    query.BindText(++index, candidates);
  }
  query.BindText(++index, pattern);
  query.BindText(++index, pattern);
  query.BindInt64(++index, static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX)));
  return CollectClipRecords(query);
}

// ---- Payloads ---------------------------------------------------------------

Bytes ReadPayload(Database& db, std::int64_t clipId) {
  Statement query = Query(db, "SELECT ITEM FROM Blobs WHERE ClipID = ?", clipId);
  // A clip without a payload row looks the same to the caller as one with an empty payload.
  if (!db.StepWithRetry(query)) return Bytes();
  return query.ColumnBytes(0);
}

std::int64_t InsertPayload(Database& db, const Bytes& payload, std::int64_t clipId) {
  // Keeps the insert and the later CLIPID update together, so a failure between them leaves no
  // payload row without a clip.
  Savepoint change(db);
  std::int64_t rowId;
  {
    Statement insert = db.Prepare("INSERT INTO Blobs (item) VALUES (?)");
    insert.BindBlobInPlace(1, payload.data(), payload.size());
    db.StepWithRetry(insert);
    rowId = db.LastInsertRowId();
  }
  SetPayloadClipId(db, rowId, clipId);
  change.Commit();
  return rowId;
}

void ReplacePayload(Database& db, std::int64_t clipId, const Bytes& payload) {
  IndexedChange change(db);
  // Removes every payload row of the clip; ReadPayload takes the first it finds, so an old one
  // left here could hide the new.
  Run(db, "DELETE FROM BLOBS WHERE CLIPID=?", clipId);
  InsertPayloadStreamed(db, payload, clipId);
  Run(db, "UPDATE CLIPDATA SET SIZE=? WHERE ROWID=?", static_cast<std::int64_t>(payload.size()),
      clipId);
  // Runs after the new row is written and gets the bytes directly, so the payload need not be read
  // back.
  IndexClip(db, clipId, payload);
  change.Commit();
}

namespace {

// A BLOBS row of `size` bytes for the clip, written by `write(blob)` through
// an incremental blob write; the payload is never bound whole.
template <typename WriteBlob>
std::int64_t InsertBlobRow(Database& db, std::int64_t size, std::int64_t clipId, WriteBlob write) {
  // SQLite's blob writes take int lengths and offsets, so this bound keeps the callers' casts to
  // int exact. It is checked before anything is written; SQLite's own length limit may still
  // refuse a smaller payload.
  if (size > INT_MAX) throw StoreError(SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG));
  Savepoint change(db);
  std::int64_t rowId;
  {
    Statement insert = db.Prepare("INSERT INTO Blobs (ITEM) VALUES (?)");
    // An incremental write cannot change a blob's length, so the row is first made with `size`
    // zero bytes and then filled. This is why both callers must know the size beforehand.
    insert.BindZeroBlob(1, size);
    db.StepWithRetry(insert);
    rowId = db.LastInsertRowId();
  }

  BlobWriter blob(db, "Blobs", "ITEM", rowId);
  write(blob);
  // Closed before the UPDATE below, because changing a row expires a blob handle that is open on
  // it.
  blob.Close();

  SetPayloadClipId(db, rowId, clipId);
  change.Commit();
  return rowId;
}

}  // namespace

std::int64_t InsertPayloadStreamed(Database& db, std::istream& source, std::int64_t clipId) {
  // A stream read to its end only carries eofbit; clear it so it can be
  // measured (an empty remainder is a valid, empty payload).
  if (!source.fail()) source.clear();
  // The payload starts at the current position, not at the stream's beginning: a stream of 100,000
  // bytes that stands at 1,000 stores 99,000.
  const std::istream::pos_type start = source.tellg();
  source.seekg(0, std::ios::end);
  const std::istream::pos_type end = source.tellg();
  // Back to where the caller left the stream, since measuring moved it to the end and the copy
  // below reads from here.
  source.seekg(start);
  if (start == std::istream::pos_type(-1) || end == std::istream::pos_type(-1) || !source) {
    throw StoreError(SQLITE_IOERR, "The payload stream cannot be measured");
  }
  const std::int64_t size = static_cast<std::int64_t>(end - start);
  return InsertBlobRow(db, size, clipId, [&](BlobWriter& blob) {
    std::vector<char> chunk(kBlobChunk);
    std::int64_t offset = 0;
    while (offset < size) {
      // The last piece is cut to what is left: 150,000 bytes go as 65,536, 65,536 and 18,928, at
      // offsets 0, 65,536 and 131,072.
      const auto want = static_cast<std::streamsize>(
          std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()), size - offset));
      source.read(chunk.data(), want);
      const std::streamsize got = source.gcount();
      // A short read is still written, but it leaves the stream failed, so the next round gets 0
      // bytes and throws. That skips the Commit in InsertBlobRow, and no partly filled row is
      // kept.
      if (got <= 0) throw StoreError(SQLITE_IOERR, "The payload stream ended early");
      blob.Write(chunk.data(), static_cast<int>(got), static_cast<int>(offset));
      offset += got;
    }
  });
}

std::int64_t InsertPayloadStreamed(Database& db, const Bytes& payload, std::int64_t clipId) {
  const auto size = static_cast<std::int64_t>(payload.size());
  return InsertBlobRow(db, size, clipId, [&](BlobWriter& blob) {
    const auto chunk = static_cast<std::int64_t>(kBlobChunk);
    // Cuts the pieces as the stream version does. An empty payload skips the loop, yet
    // InsertBlobRow still makes its row.
    for (std::int64_t offset = 0; offset < size; offset += chunk) {
      const std::int64_t piece = std::min(chunk, size - offset);
      blob.Write(payload.data() + offset, static_cast<int>(piece), static_cast<int>(offset));
    }
  });
}

// ---- Categories ---------------------------------------------------------------

std::vector<CategoryRecord> ReadCategories(Database& db) {
  std::vector<CategoryRecord> categories;
  Statement query = db.Prepare("SELECT *, ROWID FROM Categories");
  const int colParent = ColumnIndexByName(query, "ParentID");
  const int colName = ColumnIndexByName(query, "CatName");
  const int colId = RowIdColumn(query);
  while (query.Step()) {
    // The values must follow the field order of CategoryRecord. Without a ParentID column the
    // parent is 0, the value FindTopLevelCategory takes for the top level.
    categories.push_back({query.ColumnInt64(colId),
                          colParent < 0 ? 0 : query.ColumnInt64(colParent),
                          TextOrEmpty(query, colName)});
  }
  return categories;
}

bool CategoryExists(Database& db, std::int64_t id) {
  return Query(db, "SELECT ROWID FROM Categories WHERE ROWID=?", id).Step();
}

std::vector<CategoryPurgeOpts> ReadCategoriesPurgeOpts(Database& db) {
  std::vector<CategoryPurgeOpts> categories;
  Statement query = db.Prepare("SELECT ROWID, PURGEOPTS FROM CATEGORIES");
  while (query.Step()) categories.push_back({query.ColumnInt64(0), query.ColumnText(1)});
  return categories;
}

std::string ReadCategoryName(Database& db, std::int64_t id) {
  Statement query = Query(db, "SELECT CATNAME FROM CATEGORIES WHERE ROWID=?", id);
  if (!query.Step()) return std::string();
  return query.ColumnText(0);
}

// A category of that name below another parent is not found. If several match, it is open which
// one is returned.
std::optional<std::int64_t> FindTopLevelCategory(Database& db, std::string_view name) {
  Statement query = Query(db, "SELECT ROWID FROM Categories WHERE ParentId=0 AND CATNAME=?", name);
  if (!query.Step()) return std::nullopt;
  return query.ColumnInt64(0);
}

std::int64_t InsertCategory(Database& db, std::int64_t parentId, std::string_view name,
                            std::string_view purgeOpts) {
  Run(db, "INSERT INTO CATEGORIES (PARENTID, CATNAME, PURGEOPTS) VALUES (?, ?, ?)", parentId, name,
      purgeOpts);
  return db.LastInsertRowId();
}

// Changes only the CATEGORIES row, as SetCategoryParent does; the serialized tree in CATS is
// written by a separate WriteTreeBlob call.
void RenameCategory(Database& db, std::int64_t id, std::string_view name) {
  Run(db, "UPDATE CATEGORIES SET CatName=? WHERE ROWID=?", name, id);
}

void SetCategoryParent(Database& db, std::int64_t id, std::int64_t parentId) {
  Run(db, "UPDATE CATEGORIES SET ParentID=? WHERE ROWID=?", parentId, id);
}

void DeleteCategoriesWithClips(Database& db, const std::vector<std::int64_t>& ids) {
  // Spans all the ids, so a failure at the third category also brings back the first two and their
  // clips.
  IndexedChange change(db);
  // Only the listed categories are deleted. ParentID is not followed, so a caller that wants
  // subcategories gone must list them as well.
  for (const std::int64_t category : ids) {
    DeleteClipsOfCategory(db, category);
    Run(db, "DELETE FROM CATEGORIES WHERE ROWID=?", category);
  }
  change.Commit();
}

// ---- The category tree blob -------------------------------------------------

void WriteTreeBlob(Database& db, const Bytes& data) {
  // One change, so that a failed insert does not leave the store without
  // its tree.
  Savepoint change(db);
  // The old row goes first because ReadTreeBlob takes a single row without an order, so a second
  // one would leave open which tree is read.
  DeleteTreeBlob(db);
  {
    Statement insert = db.Prepare("INSERT INTO CATS (data) VALUES (?)");
    insert.BindBlobInPlace(1, data.data(), data.size());
    db.StepWithRetry(insert);
  }
  change.Commit();
}

// nullopt means that no tree is stored; a stored tree of no bytes comes back as empty Bytes.
std::optional<Bytes> ReadTreeBlob(Database& db) {
  Statement query = db.Prepare("SELECT DATA FROM CATS LIMIT 1");
  if (!db.StepWithRetry(query)) return std::nullopt;
  return query.ColumnBytes(0);
}

// There is no WHERE, so the table is emptied however many rows it has.
void DeleteTreeBlob(Database& db) { Run(db, "DELETE FROM CATS"); }

}  // namespace store
