#include "browse/win/search_index_updater.h"

#include <algorithm>
#include <string>

#include "store/search_index.h"

namespace browse::win {

SearchIndexUpdater::SearchIndexUpdater(HWND window, store::Database& db, ui::StatusPanel& panel)
    : window_(window), db_(db), panel_(panel),
      work_(std::make_unique<ui::BackgroundWork>(window)) {}

void SearchIndexUpdater::StartIfNeeded() {
  if (catchingUp_ || !db_.IsOpen() || db_.SearchIndexCurrent()) return;
  catchingUp_ = true;
  checkFirst_ = true;
  afterId_ = 0;
  total_ = done_ = 0;
  if (!running_) RunNext();
}

void SearchIndexUpdater::RunNext() {
  if (catchingUp_) {
    Run(Step{afterId_, checkFirst_});
  } else {
    running_ = false;
  }
}

void SearchIndexUpdater::Run(const Step& from) {
  running_ = true;
  // The job gets its own connection: a connection belongs to one thread at
  // a time, and the window's own stays free for capturing.
  work_->Start(
      [path = db_.Path(), from](const ui::CancelToken& cancel) {
        Step step = from;
        if (cancel.Cancelled()) return step;
        store::Database db;
        db.Open(path);
        if (step.check) step.stale = store::CountStaleIndexedClips(db);
        if (!step.check || *step.stale > 0) {
          step.done = store::UpdateStaleIndexRows(db, step.afterId, kBatch);
        }
        // The window's own writes kept every row they made in step, so no
        // stale row is left once the last batch is done.
        if (step.done < kBatch) store::MarkSearchIndexComplete(db);
        return step;
      },
      [this](ui::WorkResult<Step> result) {
        if (!result.Ok()) {
          running_ = false;
          // The index stays as far as it got; searches keep the slow path,
          // and the next need tries again.
          catchingUp_ = false;
          progress_.reset();
        }
        Finished(result.Get());  // a failed catch-up goes on to the general error handler
      });
}

void SearchIndexUpdater::Finished(Step step) {
  checkFirst_ = false;
  if (step.stale) total_ = *step.stale;
  done_ += static_cast<std::int64_t>(step.done);
  afterId_ = step.afterId;
  if (step.done == kBatch) {
    ShowProgress();
  } else {
    catchingUp_ = false;
    progress_.reset();
    db_.SetSearchIndexCurrent(true);
  }
  RunNext();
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
  running_ = catchingUp_ = false;
  progress_.reset();
}

}  // namespace browse::win
