// Work off the GUI thread: a job's work function runs on a worker thread of
// its own, and its result comes back to a completion function on the GUI
// thread, from the message handling of the owner's window.
//
//   ui::BackgroundWork work_{window};
//   // in the window's message handler, before anything else:
//   if (work_.HandleMessage(msg)) return true;
//
//   work_.Start([query](const ui::CancelToken& cancel) { return Search(query, cancel); },
//               [this](ui::WorkResult<Hits> hits) { ShowHits(hits.Get()); });
//
// The work function gets copies of what it needs; it must not touch windows
// or objects of the GUI thread, and it polls the token in long loops. A
// completion runs only for a job that was not cancelled; one that throws, or
// calls Get() on a failed job, reaches the general error handler.
//
// Lifetime: the destructor cancels every job and waits for the work
// functions to return, so nothing outlives the owner and no completion runs
// after it. A finished job's result waits in the owner, not in the message:
// if the window is gone first, nothing is lost to it and the owner frees the
// result.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/window.h"

namespace ui {

// Asked by the work function whether its job was cancelled.
class CancelToken {
 public:
  bool Cancelled() const { return flag_->load(std::memory_order_relaxed); }

 private:
  friend class BackgroundWork;
  void Cancel() { flag_->store(true, std::memory_order_relaxed); }
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

// What the work function returned, or what it threw.
template <typename R>
class WorkResult {
 public:
  explicit WorkResult(R value) : value_(std::move(value)) {}
  explicit WorkResult(std::exception_ptr error) : error_(std::move(error)) {}

  bool Ok() const { return value_.has_value(); }
  // The value; rethrows what the work threw.
  R& Get() {
    if (!value_) std::rethrow_exception(error_);
    return *value_;
  }
  // The text of what the work threw; empty when it returned.
  std::string Error() const { return value_ ? std::string() : ErrorText(error_); }

 private:
  std::optional<R> value_;
  std::exception_ptr error_;
};

class BackgroundWork {
 public:
  using JobId = std::uint64_t;

  // The window whose message handling calls HandleMessage; it may be
  // destroyed before this object.
  explicit BackgroundWork(HWND window) : window_(window) {}
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // The one message by which finished jobs wake the GUI thread.
  static UINT Message();

  // Starts the work on a new thread. Throws std::system_error when no
  // thread can be made; then nothing runs.
  template <typename Work, typename Done>
  JobId Start(Work work, Done done) {
    using R = std::decay_t<std::invoke_result_t<Work&, const CancelToken&>>;
    static_assert(!std::is_void_v<R>, "a job hands back a value");
    auto outcome = std::make_shared<std::optional<WorkResult<R>>>();
    return Launch(
        [work = std::move(work), outcome](const CancelToken& cancel) mutable {
          try {
            outcome->emplace(work(cancel));
          } catch (...) {
            outcome->emplace(std::current_exception());
          }
        },
        [done = std::move(done), outcome]() mutable { done(std::move(**outcome)); });
  }

  // The job's completion never runs; its work is asked to stop. Unknown or
  // finished jobs are ignored.
  void Cancel(JobId id);
  void CancelAll();

  // True while a job has not been completed or, once cancelled, has not
  // yet returned from its work.
  bool Busy() const { return !jobs_.empty(); }

  // Runs the completions of the finished jobs when msg is Message(); false
  // for every other message.
  bool HandleMessage(UINT msg);

 private:
  struct Job {
    CancelToken cancel;
    std::function<void()> complete;  // empty once cancelled
    std::thread thread;
  };

  JobId Launch(std::function<void(const CancelToken&)> run, std::function<void()> complete);
  std::optional<JobId> NextFinished();

  HWND window_;
  JobId lastId_ = 0;
  std::map<JobId, Job> jobs_;  // GUI thread only
  std::mutex finishedLock_;
  std::vector<JobId> finished_;  // filled by the workers
  // Tells HandleMessage that a completion destroyed this object.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
