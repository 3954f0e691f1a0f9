// A throw-away clip store file for the tests of the app's core.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "store/database.h"

namespace app_test {

// A store file in its own temporary folder, removed afterwards.
class TempStore {
 public:
  TempStore() {
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("stashling-app-test-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter++));
    std::filesystem::create_directories(folder_);
    db.Open((folder_ / "stashling.db3").string());
    store::CreateTables(db);
  }
  ~TempStore() {
    db.Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

  store::Database db;

 private:
  std::filesystem::path folder_;
};

}  // namespace app_test
