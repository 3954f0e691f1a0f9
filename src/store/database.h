// The clip store: one SQLite database file. RAII statements and connection,
// errors as StoreError carrying SQLite's message, savepoints, the tables and
// the SETTINGS rows. The statements about clips and categories are in
// store/clip_repository.h.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_blob;
struct sqlite3_stmt;

namespace store {

class Database;

using Bytes = std::vector<std::uint8_t>;

// A failed statement. what() is SQLite's own error text.
class StoreError : public std::runtime_error {
 public:
  StoreError(int code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  int Code() const { return code_; }
  // Another connection holds the file: trying again later may succeed.
  bool Busy() const;
  // Out of memory, or a value beyond the largest SQLite takes: the value is
  // too large for this process, now and later.
  bool TooLarge() const;

 private:
  int code_;
};

// Owns one prepared statement; finalized on every path.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1, as in SQLite.
  void BindText(int index, std::string_view utf8);
  // Not copied: the text must stay alive until the statement has been
  // stepped. For texts as long as a clip's.
  void BindTextInPlace(int index, std::string_view utf8);
  void BindInt64(int index, std::int64_t value);
  // The bytes must stay alive until the statement has been stepped.
  void BindBlobInPlace(int index, const void* data, std::size_t size);
  void BindZeroBlob(int index, std::int64_t size);

  // True when a row is ready, false when done; throws StoreError on failure.
  bool Step();
  // Back to before the first step with no values bound, to run it again.
  void Reset();

  int ColumnCount() const;
  std::string ColumnName(int column) const;
  bool ColumnIsNull(int column) const;
  std::string ColumnText(int column) const;  // NULL reads as ""
  std::int64_t ColumnInt64(int column) const;
  Bytes ColumnBytes(int column) const;

  sqlite3_stmt* Handle() const { return stmt_; }

 private:
  void Check(int rc) const;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

// Writes into one row's blob through SQLite's incremental blob I/O, so a
// large value is never bound whole; the blob keeps the size it was made with.
// Closed on every path; throws StoreError.
class BlobWriter {
 public:
  BlobWriter(Database& db, const char* table, const char* column, std::int64_t rowId);
  ~BlobWriter();
  BlobWriter(const BlobWriter&) = delete;
  BlobWriter& operator=(const BlobWriter&) = delete;

  void Write(const void* data, int size, int offset);
  // Closing commits the write, so its answer matters.
  void Close();

 private:
  sqlite3* db_;
  sqlite3_blob* blob_ = nullptr;
};

// Index of the first result column whose upper-cased name equals the
// upper-cased name asked for, or -1.
int ColumnIndexByName(const Statement& statement, std::string_view name);

// One connection to the store file. It serves both the plain statements and
// the blob statements. A statement that finds the file locked by another
// process waits for it up to the busy timeout (kBusyTimeoutMs from Open).
class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (creating when missing) the file; throws StoreError.
  void Open(const std::string& pathUtf8);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

  // Runs every statement of the text in turn, each stepped to its end.
  // Does nothing when the store was never opened; throws StoreError.
  void ExecSQL(std::string_view sql);

  // Throws StoreError when the statement does not prepare (a typo, a table
  // or column the file lacks, a damaged file) or the store is not open.
  Statement Prepare(std::string_view sql);

  // Steps a blob statement. On a connection without a busy timeout a busy
  // or locked answer is tried up to 8 times in all, with a 10 ms pause after
  // each, before the error is raised; with one, SQLite has waited already
  // and a further try would only multiply the wait.
  bool StepWithRetry(Statement& statement);

  static constexpr int kBusyTimeoutMs = 3000;
  // How long a statement waits for a lock another process holds; 0 fails at once.
  void SetBusyTimeout(int milliseconds);
  int BusyTimeout() const { return busyTimeoutMs_; }

  std::int64_t LastInsertRowId() const;
  // The rows this connection has changed since it was opened (0 closed).
  std::int64_t TotalChanges() const;
  sqlite3* Handle() const { return db_; }
  // Throws StoreError (SQLITE_TOOBIG, TooLarge) when a value of this many
  // bytes is beyond the largest the store takes: checked before a write
  // begins, so that nothing of it is written.
  void CheckValueFits(std::size_t bytes) const;

  // Tests replace the pause between busy retries.
  void SetRetryPauseForTesting(std::function<void(int milliseconds)> pause);

  // Whether searches may be answered from the search text index (see
  // store/search_index.h): set once a catch-up has brought every row in
  // step; the repository's writes keep it so. Cleared by Open and Close.
  bool SearchIndexCurrent() const { return searchIndexCurrent_; }
  void SetSearchIndexCurrent(bool current) { searchIndexCurrent_ = current; }

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
  bool searchIndexCurrent_ = false;
  std::function<void(int)> pause_;
  int busyTimeoutMs_ = 0;
};

// A different busy timeout for a scope, such as the short wait of writes
// made while the user is working; the earlier one comes back after it.
class BusyWait {
 public:
  BusyWait(Database& db, int milliseconds);
  ~BusyWait();
  BusyWait(const BusyWait&) = delete;
  BusyWait& operator=(const BusyWait&) = delete;

 private:
  Database& db_;
  int previous_;
};

// Keeps a large change's pages in memory until it commits, for a scope: by
// default SQLite writes them to the file once its cache is full, which takes
// the exclusive lock at once, and every other connection's read then waits
// (or fails) until the commit. With this, they read on meanwhile.
class ChangesInMemory {
 public:
  explicit ChangesInMemory(Database& db);
  ~ChangesInMemory();
  ChangesInMemory(const ChangesInMemory&) = delete;
  ChangesInMemory& operator=(const ChangesInMemory&) = delete;

 private:
  Database& db_;
};

// Groups the writes of one change: they reach the file together when
// Commit is called, and not at all when the scope is left before that (an
// exception). Scopes nest. Does nothing on a store that is not open.
// Whatever fails, the outermost scope leaves the connection outside any
// transaction: a transaction left open would keep its locks and its journal,
// and no later change would ever reach the file.
class Savepoint {
 public:
  explicit Savepoint(Database& db);
  ~Savepoint();
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  // The outermost commit waits out a reader like a blob statement does.
  void Commit();

 private:
  Database& db_;
  bool open_ = false;
  bool outermost_ = false;
};

// The six CREATE TABLE IF NOT EXISTS statements, in their order, and the
// indexes of the lookups by clip, category, setting and rule name, and the
// search text index (store/search_index.h).
void CreateTables(Database& db);

// SETTINGS rows: "" for a missing row or a NULL value. A store that is not
// open reads as empty and keeps nothing, as ExecSQL does nothing.
std::string ReadSetting(Database& db, std::string_view name);
// For a list, read within bounds (text::BoundedLines): the first (with
// fromEnd the last) maxBytes bytes of the setting's text, and one byte more
// when there is more, which tells whether a line goes on beyond them.
std::string ReadSettingPart(Database& db, std::string_view name, std::size_t maxBytes,
                            bool fromEnd = false);
// Updates every row of the name, or inserts one when there is none.
void WriteSetting(Database& db, std::string_view name, std::string_view value);

}  // namespace store
