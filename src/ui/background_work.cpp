#include "ui/background_work.h"

namespace ui {

BackgroundWork::~BackgroundWork() {
  *alive_ = false;
  CancelAll();
  // Work that polls its token returns soon; none may outlive what it uses.
  for (auto& [id, job] : jobs_) job.thread.join();
}

UINT BackgroundWork::Message() {
  static const UINT message = RegisterWindowMessageW(L"Stashling.BackgroundWorkDone");
  return message;
}

BackgroundWork::JobId BackgroundWork::Launch(std::function<void(const CancelToken&)> run,
                                             std::function<void()> complete) {
  const JobId id = lastId_ + 1;
  Job job;
  job.complete = std::move(complete);
  job.thread = std::thread([this, id, run = std::move(run), cancel = job.cancel] {
    run(cancel);
    {
      std::lock_guard<std::mutex> lock(finishedLock_);
      finished_.push_back(id);
    }
    // When the window is gone the post fails; the job waits here for the
    // destructor.
    PostMessageW(window_, Message(), 0, 0);
  });
  lastId_ = id;
  jobs_.emplace(id, std::move(job));
  return id;
}

void BackgroundWork::Cancel(JobId id) {
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return;
  it->second.cancel.Cancel();
  it->second.complete = nullptr;
}

void BackgroundWork::CancelAll() {
  for (auto& [id, job] : jobs_) Cancel(id);
}

std::optional<BackgroundWork::JobId> BackgroundWork::NextFinished() {
  std::lock_guard<std::mutex> lock(finishedLock_);
  if (finished_.empty()) return std::nullopt;
  const JobId id = finished_.front();
  finished_.erase(finished_.begin());
  return id;
}

bool BackgroundWork::HandleMessage(UINT msg) {
  if (msg != Message()) return false;
  const std::shared_ptr<bool> alive = alive_;
  // One job at a time: a completion may start or cancel jobs, open a modal
  // loop that comes back here, throw, or destroy this object. Every finished
  // job posted a message of its own, so the jobs left behind by a throw are
  // taken by the next one.
  while (const std::optional<JobId> id = NextFinished()) {
    const auto it = jobs_.find(*id);
    if (it == jobs_.end()) continue;
    Job job = std::move(it->second);
    jobs_.erase(it);
    job.thread.join();  // it has only the post left to do
    if (!job.complete) continue;
    job.complete();
    if (!*alive) break;
  }
  return true;
}

}  // namespace ui
