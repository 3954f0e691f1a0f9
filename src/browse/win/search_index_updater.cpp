#include "browse/win/search_index_updater.h"

#include <algorithm>
#include <string>

#include "store/search_index.h"

namespace browse::win {

SearchIndexUpdater::SearchIndexUpdater(HWND window, store::Database& db, ui::StatusPanel& panel)
    : window_(window), db_(db), panel_(panel),
      work_(std::make_unique<ui::BackgroundWork>(window)) {}

void SearchIndexUpdater::StartIfNeeded() {
  if (running_ || !db_.IsOpen() || db_.SearchIndexCurrent()) return;
  running_ = true;
  total_ = done_ = 0;
  Run(Step{}, true);
}

void SearchIndexUpdater::Run(const Step& from, bool check) {
  // The job gets its own connection: a connection belongs to one thread at
  // a time, and the window's own stays free for capturing.
  work_->Start(
      [path = db_.Path(), from, check](const ui::CancelToken& cancel) {
        Step step = from;
        if (cancel.Cancelled()) return step;
        store::Database db;
        db.Open(path);
        if (check) step.stale = store::CountStaleIndexedClips(db);
        if (!check || *step.stale > 0) {
          step.done = store::UpdateStaleIndexRows(db, step.afterId, kBatch);
        }
        return step;
      },
      [this](ui::WorkResult<Step> result) {
        if (!result.Ok()) {
          // The index stays as far as it got; searches keep the slow path,
          // and the next need tries again.
          running_ = false;
          progress_.reset();
        }
        Finished(result.Get());  // a failure goes on to the general error handler
      });
}

void SearchIndexUpdater::Finished(Step step) {
  if (step.stale) total_ = *step.stale;
  done_ += static_cast<std::int64_t>(step.done);
  if (step.done == kBatch) {
    ShowProgress();
    Run(Step{step.afterId, 0, std::nullopt}, false);
    return;
  }
  running_ = false;
  progress_.reset();
  db_.SetSearchIndexCurrent(true);
}

void SearchIndexUpdater::ShowProgress() {
  // One notice at a time: the panel's own text comes back when it ends.
  progress_.reset();
  progress_.emplace(panel_, "Indexing clips " + std::to_string(std::min(done_, total_)) + " of " +
                                std::to_string(total_));
}

void SearchIndexUpdater::Stop() {
  work_.reset();  // cancels and waits for the job in hand
  work_ = std::make_unique<ui::BackgroundWork>(window_);
  running_ = false;
  progress_.reset();
}

}  // namespace browse::win
