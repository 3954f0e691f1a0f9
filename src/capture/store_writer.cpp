#include "capture/store_writer.h"

#include <chrono>
#include <exception>
#include <string>

#include "store/search_index.h"

namespace capture {

StoreWriter::StoreWriter(platform::FileSystem& fs, MergePayloads merge, Wake wake)
    : writer_(db_, fs, std::move(merge), [this] { return defaultCategory_; }),
      wake_(std::move(wake)),
      thread_([this] { Loop(); }) {}

StoreWriter::~StoreWriter() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  arrived_.notify_one();
  thread_.join();
}

void StoreWriter::Add(const Target& target, PendingClip clip) {
  Push(target, std::move(clip), {}, true);
}

void StoreWriter::Post(const Target& target, Job job) { Push(target, std::nullopt, std::move(job), true); }

void StoreWriter::Post(const Target& target, Job job, std::function<void()> then) {
  Push(Task{target, std::nullopt, std::move(job), true, std::move(then)});
}

StoreWriter::Report StoreWriter::Run(const Target& target, Job job) {
  return Ask(target, [this, &job](ClipWriter& writer) {
    ClipWriter::Outcome outcome = job(writer);
    // Reported in order with the rest; the caller takes the reports.
    Report report{{}, writer.Waiting(), writer.WaitingStatus(), {}};
    std::lock_guard<std::mutex> hold(lock_);
    reports_.push_back(Report{std::move(outcome), report.waiting, report.status, {}});
    return report;
  });
}

void StoreWriter::Push(const Target& target, std::optional<PendingClip> clip, Job job,
                       bool report) {
  Push(Task{target, std::move(clip), std::move(job), report, {}});
}

void StoreWriter::Push(Task task) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    tasks_.push_back(std::move(task));
  }
  arrived_.notify_one();
}

std::vector<StoreWriter::Report> StoreWriter::TakeReports() {
  std::lock_guard<std::mutex> hold(lock_);
  woken_ = false;
  std::vector<Report> taken;
  taken.swap(reports_);
  return taken;
}

void StoreWriter::Aim(const Target& target) {
  defaultCategory_ = target.defaultCategory;
  if (!db_.IsOpen() || db_.Path() != target.path) {
    db_.Close();
    removalDue_ = removalFailed_ = false;
    if (target.path.empty()) return;
    try {
      db_.Open(target.path);
    } catch (const store::StoreError&) {
      // Closed: the clips are refused with the store's error and wait.
      return;
    }
    removalDue_ = true;  // an earlier session may have left rows
    try {
      db_.ExecSQL("PRAGMA mmap_size=" + std::to_string(kMappedBytes));
    } catch (const store::StoreError&) {
      // Read as before.
    }
  }
  // The clips' writes keep the search index's state complete only when this
  // connection knows it was (a catch-up on another connection may have just
  // completed it): one row, read again before each job.
  try {
    store::BusyWait wait(db_, ClipWriter::kShortWaitMs);
    store::TrustSearchIndexIfComplete(db_);
  } catch (const store::StoreError&) {
    db_.SetSearchIndexCurrent(false);  // the state then asks for a catch-up
  }
}

void StoreWriter::Deliver(ClipWriter::Outcome outcome, std::function<void()> then) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    reports_.push_back(Report{std::move(outcome), writer_.Waiting(), writer_.WaitingStatus(),
                              std::move(then)});
    wake = !woken_;
    woken_ = true;
  }
  if (wake && wake_) wake_();
}

bool StoreWriter::RemoveIndexRows() {
  if (!removalDue_ || !db_.IsOpen() || writer_.Waiting() > 0) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kRemovalBatchMs);
  // A copy handed over meanwhile ends the change after the row in hand.
  const auto enough = [this, until] {
    if (Clock::now() >= until) return true;
    std::lock_guard<std::mutex> hold(lock_);
    return stop_ || !tasks_.empty();
  };
  try {
    // The window's writes come first: a file another connection holds is
    // left for a later try rather than waited for.
    store::BusyWait wait(db_, ClipWriter::kShortWaitMs);
    if (!store::IndexRowsWaitForRemoval(db_)) {
      removalDue_ = false;
      return false;
    }
    store::RemoveWaitingIndexRows(db_, kRemovalBatch, enough);
    removalFailed_ = false;
  } catch (const store::StoreError&) {
    // Nothing is reported: the rows wait, unseen by any search (each joins
    // the clips), and are tried again.
    removalFailed_ = true;
    return false;
  }
  return true;
}

void StoreWriter::Loop() {
  for (;;) {
    std::deque<Task> tasks;
    // Between the jobs, the rows of deleted clips go while none comes.
    while (RemoveIndexRows()) {
      std::lock_guard<std::mutex> hold(lock_);
      if (stop_ || !tasks_.empty()) break;
    }
    {
      std::unique_lock<std::mutex> hold(lock_);
      const auto due = [this] { return stop_ || !tasks_.empty(); };
      if (removalFailed_) {
        if (!arrived_.wait_for(hold, std::chrono::milliseconds(kRemovalRetryMs), due)) {
          removalFailed_ = false;
          continue;
        }
      } else {
        arrived_.wait(hold, due);
      }
      if (tasks_.empty()) break;
      tasks.swap(tasks_);
    }
    while (!tasks.empty()) {
      Aim(tasks.front().target);
      if (tasks.front().clip) {
        // The copies that came meanwhile, for the same store, go together.
        std::vector<PendingClip> clips;
        while (!tasks.empty() && tasks.front().clip &&
               tasks.front().target.path == db_.Path()) {
          clips.push_back(std::move(*tasks.front().clip));
          tasks.pop_front();
        }
        if (clips.empty()) {  // no store is open: one at a time
          clips.push_back(std::move(*tasks.front().clip));
          tasks.pop_front();
        }
        Deliver(writer_.Add(std::move(clips)));
        continue;
      }
      Task task = std::move(tasks.front());
      tasks.pop_front();
      ClipWriter::Outcome outcome;
      try {
        outcome = task.job(writer_);
      } catch (...) {
        outcome.error = std::current_exception();
      }
      if (db_.IsOpen()) removalDue_ = true;  // the job may have deleted clips
      if (task.report) Deliver(std::move(outcome), std::move(task.then));
    }
  }
  db_.Close();
}

}  // namespace capture
