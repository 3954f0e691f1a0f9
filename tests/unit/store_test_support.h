// Shared helpers of the clip-store tests: a throw-away folder per test and
// direct looks into the store file through SQLite itself.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "store/database.h"

namespace storetest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "stashling-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Every row of a query as text, NULL shown as "<null>".
inline std::vector<std::vector<std::string>> Rows(store::Database& db, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  store::Statement query = db.Prepare(sql);
  while (query.Step()) {
    std::vector<std::string> row;
    for (int i = 0; i < query.ColumnCount(); ++i) {
      row.push_back(query.ColumnIsNull(i) ? "<null>" : query.ColumnText(i));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The prepared statements of ours left open on the connection. The search
// index's FTS5 module keeps statements of its own for its tables, all
// naming the schema in quotes ('main'), as ours never do.
inline std::vector<sqlite3_stmt*> OpenStatements(store::Database& db) {
  std::vector<sqlite3_stmt*> open;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db.Handle(), nullptr); s;
       s = sqlite3_next_stmt(db.Handle(), s)) {
    if (std::string(sqlite3_sql(s)).find("'main'.") == std::string::npos) open.push_back(s);
  }
  return open;
}

inline bool NoOpenStatements(store::Database& db) { return OpenStatements(db).empty(); }

}  // namespace storetest
