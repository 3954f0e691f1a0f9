// Brings the store's search text index (store/search_index.h) up to date in
// the background: a store made by an earlier version has none, and one
// changed by another version or by hand has rows that fell behind. On the
// first need of a session (the first search or filter) it checks, and
// rewrites the stale rows in batches on a connection of its own, each batch
// one short change, so the window keeps capturing meanwhile. Progress shows
// over the status bar panel it is given. Until it has finished, searches
// take the slow path; then it tells the store's connection the index is
// current, and the repository's writes keep it so.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "store/database.h"
#include "ui/background_work.h"
#include "ui/status_panel.h"

namespace browse::win {

class SearchIndexUpdater {
 public:
  // `window` hands its messages to HandleMessage first.
  SearchIndexUpdater(HWND window, store::Database& db, ui::StatusPanel& panel);

  // Starts the check and catch-up unless the index is known to be current
  // or one is running already.
  void StartIfNeeded();
  bool Running() const { return running_; }

  // Stops and waits for the batch in hand (the window closes, or the store
  // is about to be moved); the rows done so far stay. StartIfNeeded may
  // begin again.
  void Stop();

  bool HandleMessage(UINT msg) { return work_->HandleMessage(msg); }

  static constexpr std::size_t kBatch = 300;

 private:
  struct Step {
    std::int64_t afterId = 0;
    std::size_t done = 0;          // rows rewritten by this step
    std::optional<std::int64_t> stale;  // the check's count, first step only
  };
  void Run(const Step& from, bool check);
  void Finished(Step step);
  void ShowProgress();

  HWND window_;
  store::Database& db_;
  ui::StatusPanel& panel_;
  bool running_ = false;
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
  std::optional<ui::StatusPanel::Notice> progress_;
  // Last: its end waits for the job, whose completion uses the members above.
  std::unique_ptr<ui::BackgroundWork> work_;
};

}  // namespace browse::win
