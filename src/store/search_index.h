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
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace store {

// CREATE VIRTUAL TABLE IF NOT EXISTS; part of CreateTables.
void CreateSearchIndex(Database& db);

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
