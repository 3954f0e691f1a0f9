// Brings the store's search text index (store/search_index.h) up to date:
// - the catch-up, in the background on a connection of its own, each batch
//   one short change, so the window keeps capturing meanwhile: a store whose index is not known to be complete at open
//   (one made by an earlier version, or changed by another program) has its
//   stale rows rewritten on the first need of a session (the first search
//   or filter). Progress shows over the status bar panel it is given. Until
//   it has finished searches take the slow path; then it records the index
//   complete, in the store and on the window's connection.
// The rows of deleted clips are removed by the store writer
// (capture/store_writer.h), not here.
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
  // A catch-up is under way.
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
    bool check = false;            // the catch-up's first step counts first
    std::size_t done = 0;          // rows rewritten by this step
    std::optional<std::int64_t> stale;  // the check's count, first step only
  };
  void RunNext();
  void Run(const Step& step);
  void Finished(Step step);
  void ShowProgress();

  HWND window_;
  store::Database& db_;
  ui::StatusPanel& panel_;
  bool running_ = false;     // a job is out
  bool catchingUp_ = false;  // the catch-up has batches left
  bool checkFirst_ = false;  // its next batch is its first
  std::int64_t afterId_ = 0;
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
  std::optional<ui::StatusPanel::Notice> progress_;
  // Last: its end waits for the job, whose completion uses the members above.
  std::unique_ptr<ui::BackgroundWork> work_;
};

}  // namespace browse::win
