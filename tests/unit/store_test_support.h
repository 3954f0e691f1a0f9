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

// True when no prepared statement is left open on the connection.
inline bool NoOpenStatements(store::Database& db) {
  return sqlite3_next_stmt(db.Handle(), nullptr) == nullptr;
}

}  // namespace storetest
