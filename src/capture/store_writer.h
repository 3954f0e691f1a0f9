// Stores captured clips on a thread of its own, through a connection of its
// own, so that the window's thread never waits on the disk: the window hands
// each copy over and goes on; the writer stores the copies in order, all that
// have come meanwhile in one transaction, and hands back what it stored.
// The ClipWriter it runs keeps the clips the store refuses, in their file.
// While it has nothing else to do it removes the index rows of deleted clips
// (store/search_index.h), a short change at a time, ending one as soon as a
// copy comes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/clip_writer.h"
#include "platform/file_system.h"
#include "store/database.h"

namespace capture {

class StoreWriter {
 public:
  // Where a job writes: the store file ("" for none: the writer's connection
  // is closed) and the category that takes a clip whose own is gone.
  struct Target {
    std::string path;
    std::int64_t defaultCategory = 0;
  };
  // What a job did, and the waiting clips just after it.
  struct Report {
    ClipWriter::Outcome outcome;
    std::size_t waiting = 0;
    std::string status;  // ClipWriter::WaitingStatus
    // The poster's own follow-up, run by whoever takes the report.
    std::function<void()> then;
  };
  // Called on the writer's thread when reports wait to be taken (once until
  // they are taken): the window posts itself a message and calls TakeReports.
  using Wake = std::function<void()>;
  using Job = std::function<ClipWriter::Outcome(ClipWriter&)>;

  StoreWriter(platform::FileSystem& fs, MergePayloads merge, Wake wake);
  // The jobs handed over are done first.
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  // Hands the clip over; it is stored behind every clip before it.
  void Add(const Target& target, PendingClip clip);
  // Runs the job on the writer's thread after those handed over before it;
  // its outcome is reported. Post returns at once, Run when it is done, with
  // the waiting clips after it (its outcome is among the reports to take).
  void Post(const Target& target, Job job);
  // The same; the report carries `then` for the window's thread.
  void Post(const Target& target, Job job, std::function<void()> then);
  Report Run(const Target& target, Job job);
  // Runs `call` on the writer's thread after the jobs before it and returns
  // what it returns, or throws what it throws. Nothing is reported.
  template <typename Call>
  auto Ask(const Target& target, Call call) -> decltype(call(std::declval<ClipWriter&>())) {
    using R = decltype(call(std::declval<ClipWriter&>()));
    std::packaged_task<R(ClipWriter&)> task(std::move(call));
    std::future<R> done = task.get_future();
    Push(target, std::nullopt, [&task](ClipWriter& writer) {
      task(writer);
      return ClipWriter::Outcome{};
    }, /*report=*/false);
    return done.get();
  }

  // The reports not yet taken, in order.
  std::vector<Report> TakeReports();

  // Index rows removed in one change at most, and how long one change may
  // hold the file (the window's own writes wait for it meanwhile). The time
  // is what ends a change: each commit costs tens of ms under Wine, so the
  // rows of 10,000 clips go in a few changes, not twenty.
  static constexpr std::size_t kRemovalBatch = 5000;
  static constexpr int kRemovalBatchMs = 150;
  // How much of the store the writer's connection reads through a mapping
  // instead of a read call per page: under Wine each call is a round trip
  // to its server (measured: a 10,000-clip delete spent most of its time in
  // them). Kept well inside a 32-bit process's address space; SQLite reads
  // the rest of a larger store as before, and all of it if mapping fails.
  static constexpr long long kMappedBytes = 256LL << 20;
  // A removal the store refused is tried again after this long.
  static constexpr int kRemovalRetryMs = 2000;

 private:
  struct Task {
    Target target;
    std::optional<PendingClip> clip;  // an Add
    Job job;
    bool report = true;
    std::function<void()> then;
  };
  void Push(Task task);
  void Push(const Target& target, std::optional<PendingClip> clip, Job job, bool report);
  void Loop();
  void Aim(const Target& target);
  void Deliver(ClipWriter::Outcome outcome, std::function<void()> then = {});
  // One change of the index rows of deleted clips, when some may wait and
  // no clip waits for the store; false when nothing was done.
  bool RemoveIndexRows();

  // The writer's thread only.
  store::Database db_;
  std::int64_t defaultCategory_ = 0;
  ClipWriter writer_;
  Wake wake_;
  // Rows of deleted clips may wait in the open store: set when it opens and
  // after each job, cleared when a change finds none left.
  bool removalDue_ = false;
  bool removalFailed_ = false;

  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<Task> tasks_;
  bool stop_ = false;
  std::vector<Report> reports_;
  bool woken_ = false;

  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace capture
