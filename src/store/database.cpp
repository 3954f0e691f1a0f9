#include "store/database.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <thread>
#include <utility>

#include "store/search_index.h"
#include "text/utf.h"

namespace store {

namespace {

constexpr int kRetryTries = 8;
constexpr int kRetryPauseMs = 10;

// Call this right after the failed call: SQLite keeps one message per connection, and a later call
// may replace it.
[[noreturn]] void Raise(int rc, sqlite3* db) {
  throw StoreError(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

}  // namespace

bool StoreError::Busy() const {
  // Extended codes keep the primary one in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xFF gives 5, SQLITE_BUSY.
  const int primary = code_ & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool StoreError::TooLarge() const {
  const int primary = code_ & 0xFF;
  return primary == SQLITE_NOMEM || primary == SQLITE_TOOBIG;
}

// ---- Statement ---------------------------------------------------------

Statement::~Statement() { sqlite3_finalize(stmt_); }

// The source is left with null, which sqlite3_finalize ignores, so the statement is finalized
// once.
Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(std::exchange(other.db_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void Statement::Check(int rc) const {
  if (rc != SQLITE_OK) Raise(rc, db_);
}

void Statement::BindText(int index, std::string_view utf8) {
  // A null pointer would bind NULL; an empty value is still text.
  const char* data = utf8.data() ? utf8.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the text now, so the caller's view may end before the step.
  Check(sqlite3_bind_text64(stmt_, index, data, utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::BindTextInPlace(int index, std::string_view utf8) {
  const char* data = utf8.data() ? utf8.data() : "";
  Check(sqlite3_bind_text64(stmt_, index, data, utf8.size(), SQLITE_STATIC, SQLITE_UTF8));
}

void Statement::BindInt64(int index, std::int64_t value) {
  Check(sqlite3_bind_int64(stmt_, index, value));
}

void Statement::BindBlobInPlace(int index, const void* data, std::size_t size) {
  // sqlite3_bind_blob with no bytes may bind NULL; an empty payload must
  // stay an empty blob.
  if (size == 0) {
    Check(sqlite3_bind_zeroblob(stmt_, index, 0));
    return;
  }
  // SQLITE_STATIC makes no copy, which spares memory for a large payload. The bytes must stay
  // alive and unchanged until the statement is reset with its bindings cleared, bound anew or
  // destroyed.
  Check(sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_STATIC));
}

// Reserves the room for an incremental write, which can't change a blob's size later.
void Statement::BindZeroBlob(int index, std::int64_t size) {
  Check(sqlite3_bind_zeroblob64(stmt_, index, static_cast<sqlite3_uint64>(size)));
}

void Statement::Reset() {
  // The answer repeats the last step's error, which that step has raised.
  sqlite3_reset(stmt_);
  // sqlite3_reset alone keeps the bindings, so a parameter not bound again would carry its old
  // value into the next run; cleared, it is NULL.
  sqlite3_clear_bindings(stmt_);
}

// True means a row is ready to read, false that the statement has finished. A busy store throws at
// once here, after any busy timeout; StepWithRetry is the one that tries again.
bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Raise(rc, db_);
}

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

bool Statement::ColumnIsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::ColumnText(int column) const {
  const auto* data = sqlite3_column_text(stmt_, column);
  if (!data) return std::string();
  // Ask for the length after the text, because fetching the text may convert the value and change
  // its length. Using the length also keeps any NUL characters inside the text.
  const int size = sqlite3_column_bytes(stmt_, column);
  return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::int64_t Statement::ColumnInt64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

Bytes Statement::ColumnBytes(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  // SQLite gives a null pointer for an empty blob as well as for NULL, so both come back as no
  // bytes.
  if (!data || size <= 0) return Bytes();
  return Bytes(data, data + size);
}

// ---- BlobWriter --------------------------------------------------------

BlobWriter::BlobWriter(Database& db, const char* table, const char* column, std::int64_t rowId)
    : db_(db.Handle()) {
  const int rc = sqlite3_blob_open(db_, "main", table, column, rowId, 1, &blob_);
  if (rc != SQLITE_OK) {
    sqlite3_blob_close(blob_);  // a no-op on null
    blob_ = nullptr;
    Raise(rc, db_);
  }
}

BlobWriter::~BlobWriter() { sqlite3_blob_close(blob_); }

// The range from offset to offset + size must lie within the blob as it was sized; SQLite refuses
// a write past its end, and that throws.
void BlobWriter::Write(const void* data, int size, int offset) {
  const int rc = sqlite3_blob_write(blob_, data, size, offset);
  if (rc != SQLITE_OK) Raise(rc, db_);
}

void BlobWriter::Close() {
  // The handle is closed even when SQLite reports an error, so it is given up first and the
  // destructor can't close it twice. That error may be a failed commit, which the destructor would
  // drop; call Close to learn of it.
  sqlite3_blob* blob = std::exchange(blob_, nullptr);
  const int rc = sqlite3_blob_close(blob);
  if (rc != SQLITE_OK) Raise(rc, db_);
}

// Ignores ASCII case, so "catname" finds CatName. The first match wins, and -1 means the result
// has no such column.
int ColumnIndexByName(const Statement& statement, std::string_view name) {
  const std::string wanted = text::UpperAscii(name);
  const int count = statement.ColumnCount();
  for (int i = 0; i < count; ++i) {
    if (text::UpperAscii(statement.ColumnName(i)) == wanted) return i;
  }
  return -1;
}

// ---- Database ----------------------------------------------------------

Database::~Database() { Close(); }

void Database::Open(const std::string& pathUtf8) {
  // The old connection goes first, so a failed open leaves the Database closed.
  Close();
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(pathUtf8.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle that must be closed. The message belongs to that
    // handle, so it is copied beforehand.
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw StoreError(rc, message);
  }
  db_ = db;
  path_ = pathUtf8;
  SetBusyTimeout(kBusyTimeoutMs);
}

void Database::SetBusyTimeout(int milliseconds) {
  busyTimeoutMs_ = milliseconds;
  if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

void Database::Close() {
  if (!db_) return;
  // With statements still alive, close_v2 puts off the real close until the last one is finalized.
  sqlite3_close_v2(db_);
  db_ = nullptr;
  path_.clear();
  searchIndexCurrent_ = false;
}

void Database::ExecSQL(std::string_view sql) {
  if (!db_) return;
  const char* next = sql.data();
  const char* const end = sql.data() + sql.size();
  while (next < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, next, static_cast<int>(end - next), &raw, &tail);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(raw);
      Raise(rc, db_);
    }
    // Owns the statement so that it is finalized even if a step throws. Each statement runs before
    // the next is prepared, so "CREATE TABLE t(a); INSERT INTO t VALUES(1);" works. If a later one
    // fails, earlier ones stand unless a surrounding transaction is rolled back.
    Statement statement(raw, db_);
    // Blank text or a lone comment prepares to no statement.
    if (!tail || tail <= next) break;
    next = tail;
    if (raw) {
      while (statement.Step()) {
      }
    }
  }
}

Statement Database::Prepare(std::string_view sql) {
  if (!db_) throw StoreError(SQLITE_MISUSE, sqlite3_errstr(SQLITE_MISUSE));
  // The length is passed on as an int, so longer text would be cut or turn negative.
  if (sql.size() > INT_MAX) throw StoreError(SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG));
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    Raise(rc, db_);
  }
  if (!raw) throw StoreError(SQLITE_MISUSE, "empty statement");
  return Statement(raw, db_);
}

bool Database::StepWithRetry(Statement& statement) {
  // With a busy timeout SQLite does the waiting itself, so one try is enough. Without one, eight
  // tries with 10 ms between them wait 70 ms in all before the error is thrown.
  const int tries = busyTimeoutMs_ > 0 ? 1 : kRetryTries;
  for (int attempt = 1;; ++attempt) {
    const int rc = sqlite3_step(statement.Handle());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const bool busy = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
    if (!busy || attempt >= tries) {
      const std::string message = sqlite3_errmsg(db_);
      sqlite3_reset(statement.Handle());
      throw StoreError(rc, message);
    }
    // Rewind before the next try; the bindings stay.
    sqlite3_reset(statement.Handle());
    if (pause_) {
      pause_(kRetryPauseMs);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
    }
  }
}

// ---- BusyWait ----------------------------------------------------------

BusyWait::BusyWait(Database& db, int milliseconds) : db_(db), previous_(db.BusyTimeout()) {
  // The previous timeout was saved before this call, so nested waits each put back what they
  // found.
  db_.SetBusyTimeout(milliseconds);
}

BusyWait::~BusyWait() { db_.SetBusyTimeout(previous_); }

ChangesInMemory::ChangesInMemory(Database& db) : db_(db) {
  if (db_.IsOpen()) db_.ExecSQL("PRAGMA cache_spill = OFF");
}

ChangesInMemory::~ChangesInMemory() {
  try {
    if (db_.IsOpen()) db_.ExecSQL("PRAGMA cache_spill = ON");
  } catch (const StoreError&) {
    // Nothing is reported: the connection only spills less from now on.
  }
}

// ---- Savepoint ---------------------------------------------------------

Savepoint::Savepoint(Database& db) : db_(db) {
  if (!db_.IsOpen()) return;
  // Outside a transaction, this savepoint opens one and its end ends it.
  outermost_ = sqlite3_get_autocommit(db_.Handle()) != 0;
  // The fixed name may nest, because SQLite resolves it to the innermost savepoint. An inner one
  // finds autocommit off, so it undoes only its own part and leaves the outer transaction open.
  db_.ExecSQL("SAVEPOINT change");
  open_ = true;
}

Savepoint::~Savepoint() {
  if (!open_) return;
  try {
    // ROLLBACK TO undoes the changes but keeps the savepoint on the stack; the RELEASE takes it
    // off.
    db_.ExecSQL(outermost_ ? "ROLLBACK" : "ROLLBACK TO change; RELEASE change");
  } catch (...) {
    // The error that ended the change is the one to report. A ROLLBACK
    // fails only when SQLite has rolled the transaction back itself.
  }
}

void Savepoint::Commit() {
  if (!open_) return;
  // A refused RELEASE leaves the transaction open, holding its locks, until
  // the scope rolls it back.
  Statement release = db_.Prepare("RELEASE change");
  db_.StepWithRetry(release);
  // Reached only when the RELEASE succeeded; if it threw, open_ stays true and the destructor
  // rolls back.
  open_ = false;
}

std::int64_t Database::TotalChanges() const {
  return db_ ? static_cast<std::int64_t>(sqlite3_total_changes64(db_)) : 0;
}

// Read this straight after the insert, since a later insert on the same connection replaces it.
std::int64_t Database::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

void Database::SetRetryPauseForTesting(std::function<void(int milliseconds)> pause) {
  pause_ = std::move(pause);
}

// ---- Store operations --------------------------------------------------

void CreateTables(Database& db) {
  static const char* const kTables[] = {
      "CREATE TABLE IF NOT EXISTS CATEGORIES (ParentID INT64,CatName TEXT,PurgeOpts TEXT);",
      "CREATE TABLE IF NOT EXISTS CLIPDATA (CatID INT64,Name TEXT,Size INTEGER,Date TEXT,"
      "Window TEXT,Type TEXT,URL TEXT,BlobFile TEXT,Notes TEXT,HotkeyChars TEXT,"
      "HotkeyAction INTEGER);",
      "CREATE TABLE IF NOT EXISTS BLOBS (ClipID INT64,ITEM BLOB);",
      "CREATE TABLE IF NOT EXISTS RULES (Name TEXT,Field1 TEXT,Op1 TEXT,Val1 TEXT,Field2 TEXT,"
      "Op2 TEXT,Val2 TEXT,Logic TEXT,FolderName TEXT,Prompt TEXT,PasteWin TEXT,RepSrc TEXT,"
      "RepNew TEXT,PRIMARY KEY (NAME));",
      "CREATE TABLE IF NOT EXISTS CATS (DATA BLOB);",
      "CREATE TABLE IF NOT EXISTS SETTINGS (NAME TEXT,VALUE TEXT);",
  };
  // A view or an index under a table's name would take the place of the table
  // and fail at the first write, after the other tables had been added to a
  // file that is not a clip store: it is refused before anything is written.
  {
    Statement other = db.Prepare(
        "SELECT name, type FROM sqlite_master WHERE type <> 'table' AND upper(name) IN "
        "('CATEGORIES','CLIPDATA','BLOBS','RULES','CATS','SETTINGS')");
    if (other.Step())
      throw StoreError(1, other.ColumnText(0) + " is not a table (it is a " +
                              other.ColumnText(1) + ")");
  }
  for (const char* sql : kTables) db.ExecSQL(sql);
  // The lookups every shown, pasted or deleted clip makes, and every setting
  // read, would otherwise scan their whole table. An index changes no table:
  // earlier versions read the file as before.
  static const char* const kIndexes[] = {
      "CREATE INDEX IF NOT EXISTS BLOBS_ClipID ON BLOBS (ClipID);",
      "CREATE INDEX IF NOT EXISTS CLIPDATA_CatID ON CLIPDATA (CatID);",
      "CREATE INDEX IF NOT EXISTS SETTINGS_NAME ON SETTINGS (NAME);",
      "CREATE INDEX IF NOT EXISTS RULES_Name ON RULES (Name);",
  };
  for (const char* sql : kIndexes) db.ExecSQL(sql);
  // The clips with a hotkey, read at every start, are few among many: a
  // partial index finds them. A table of an older layout may lack the column.
  const bool hasHotkeys =
      db.Prepare("SELECT 1 FROM pragma_table_info('CLIPDATA') WHERE name='HotkeyChars' "
                 "COLLATE NOCASE")
          .Step();
  if (hasHotkeys) {
    db.ExecSQL("CREATE INDEX IF NOT EXISTS CLIPDATA_HotkeyChars ON CLIPDATA (HotkeyChars) "
               "WHERE HotkeyChars<>'';");
  }
  CreateSearchIndex(db);
}

void Database::CheckValueFits(std::size_t bytes) const {
  if (!db_) return;
  const int longest = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1);
  if (bytes > static_cast<std::size_t>(longest))
    throw StoreError(SQLITE_TOOBIG, "The value is larger than the store takes");
}

std::string ReadSetting(Database& db, std::string_view name) {
  // A closed store, a missing setting and a stored NULL all read as "".
  if (!db.IsOpen()) return std::string();
  Statement query = db.Prepare("SELECT VALUE FROM SETTINGS WHERE NAME = ?");
  query.BindText(1, name);
  if (!query.Step()) return std::string();
  return query.ColumnText(0);
}

std::string ReadSettingPart(Database& db, std::string_view name, std::size_t maxBytes,
                            bool fromEnd) {
  if (!db.IsOpen()) return std::string();
  // As bytes: substr of a text counts characters.
  Statement query = db.Prepare(fromEnd
                                   ? "SELECT substr(CAST(VALUE AS BLOB), -?) FROM SETTINGS WHERE NAME = ?"
                                   : "SELECT substr(CAST(VALUE AS BLOB), 1, ?) FROM SETTINGS WHERE NAME = ?");
  query.BindInt64(1, static_cast<std::int64_t>(maxBytes) + 1);
  query.BindText(2, name);
  if (!query.Step()) return std::string();
  return query.ColumnText(0);
}

void WriteSetting(Database& db, std::string_view name, std::string_view value) {
  if (!db.IsOpen()) return;
  bool exists;
  {
    Statement query = db.Prepare("SELECT VALUE FROM SETTINGS WHERE NAME = ?");
    query.BindText(1, name);
    exists = query.Step();
  }
  // The query above is finalized by now, so its read doesn't stay open during the write. Both
  // statements take the value first and the name second, so the same two bindings fit either.
  Statement write = exists ? db.Prepare("UPDATE SETTINGS SET VALUE = ? WHERE NAME = ?")
                           : db.Prepare("INSERT INTO SETTINGS (VALUE, NAME) VALUES (?, ?)");
  write.BindText(1, value);
  write.BindText(2, name);
  write.Step();
}

}  // namespace store
