// The search text index: an added FTS5 table, CLIPSEARCH, with one row per
// clip (rowid = clip id) holding the clip's Name and its plain text, so that
// a substring search over 100,000 clips asks the index for the few
// candidates instead of parsing every payload. The trigram tokenizer answers
// substrings of 3 characters or more. Each row also keeps the Date and Size
// it was made from: a row whose Name, Date or Size differs from its clip's
// (or a missing row) is stale, which is how a store written by another
// version is caught up.
//
// The clip functions of store/clip_repository.h keep the rows in step in the
// same savepoint as the clip's own write. The six tables are untouched.
//
// Whether the index can be trusted is kept in the store, so that a start
// knows it at once: CLIPSEARCHSTATE holds one row (Changes, Indexed).
// Triggers on CLIPDATA and BLOBS add one to Changes for every change of
// what a row is made from, whoever makes it (another version, a hand edit
// in any SQLite); the repository's writes, which keep the rows in step, set
// Indexed to Changes in the same transaction when their connection knows
// the two were equal before it. Equal: every clip has its current row. A catch-up sets them
// equal when it has finished; Indexed -1 asks for one.
//
// A deleted clip's row goes later: its removal costs more than the clip's
// own, so the deletes put the clip's id in CLIPSEARCHGONE and the store
// writer removes those rows in short batches while no copy waits for it.
// Every search joins CLIPDATA, so a row whose clip is gone is never a hit
// meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace store {

// Makes what is missing of the index, its state and its triggers; part of
// CreateTables, which is where a start learns whether the index is
// complete (Database::SearchIndexCurrent).
void CreateSearchIndex(Database& db);

// Whether every clip has its current row: one row read, whatever the
// store's size. False when the state or one of its triggers is missing.
bool SearchIndexComplete(Database& db);
// Sets the connection's SearchIndexCurrent from SearchIndexComplete.
void TrustSearchIndexIfComplete(Database& db);
// Records that every clip has its current row (a catch-up's end).
void MarkSearchIndexComplete(Database& db);

// One change of clips that keeps their index rows in step: a Savepoint
// that, on Commit, records the index still complete when the connection
// knows it was (SearchIndexCurrent). Nests as Savepoint does.
class IndexedChange {
 public:
  explicit IndexedChange(Database& db);
  IndexedChange(const IndexedChange&) = delete;
  IndexedChange& operator=(const IndexedChange&) = delete;
  void Commit();

 private:
  Database& db_;
  Savepoint change_;
  bool wasComplete_;
};

// The deleted clips' rows, removed later (see above); part of the delete.
void RemoveIndexRowsLater(Database& db, const std::vector<std::int64_t>& clipIds);
// Whether rows of deleted clips wait to be removed.
bool IndexRowsWaitForRemoval(Database& db);
// Removes up to `limit` of them as one change, the row of an id that a new
// clip has taken meanwhile kept; returns how many ids it took. `enough`, when
// given, is asked after each row and ends the change early when it says so
// (a copy came to be stored, or the change has held the file long enough).
std::size_t RemoveWaitingIndexRows(Database& db, std::size_t limit,
                                   const std::function<bool()>& enough = {});

// The text a clip is searched by: the plain text of its payload, and none
// for a bitmap. NUL bytes (a binary payload read as text) become blanks so
// that SQL and C++ see the same text.
std::string SearchableText(std::string_view type, const Bytes& payload);

// The searchable text of the stored clip of that type; a bitmap's payload
// is not even read.
std::string ReadSearchableText(Database& db, std::int64_t clipId, std::string_view type);

// (Re)writes the clip's row from its CLIPDATA row and payload; removes the
// row when the clip is gone. Callers group it with the clip's own write.
void IndexClip(Database& db, std::int64_t clipId);
// The same with the payload just written, which is then not read back: a
// payload read from the store is held twice while it is read.
void IndexClip(Database& db, std::int64_t clipId, const Bytes& payload);

// Up to `limit` clips above `afterId` whose row is missing or was made from
// another Name, Date or Size, lowest id first.
std::vector<std::int64_t> StaleIndexedClips(Database& db, std::int64_t afterId, std::size_t limit);
// How many there are in all (one pass over the clips).
std::int64_t CountStaleIndexedClips(Database& db);

// One step of a catch-up: rewrites the rows of up to `limit` stale clips
// above `afterId`, as one change, and moves `afterId` past them. Returns how
// many it rewrote; 0 when none is left.
std::size_t UpdateStaleIndexRows(Database& db, std::int64_t& afterId, std::size_t limit);

// Escapes a LIKE pattern's own wildcards with '\', for "LIKE ? ESCAPE '\'".
std::string EscapeLike(std::string_view text);

// Characters (code points) of UTF-8 text; trigrams need 3 of them.
std::size_t CodePointCount(std::string_view utf8);

}  // namespace store
