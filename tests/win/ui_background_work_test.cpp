// Background work with a real window and a real message loop: results and
// errors come back on the GUI thread through the window's messages,
// cancelled jobs never complete, and an owner or window that goes away while
// work runs leaves nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/background_work.h"
#include "ui/window.h"

namespace {

using ui::BackgroundWork;
using ui::CancelToken;
using ui::WorkResult;

// Counts its live copies: a result or completion that is never freed shows.
std::atomic<int> liveProbes{0};
// Both constructors raise the count and the destructor lowers it, while assignment leaves it alone
// because no object appears or goes. Declaring the copy operations suppresses the implicit moves,
// so a moved Probe is really copied and its source counts until it is destroyed.
struct Probe {
  int value = 0;
  explicit Probe(int v = 0) : value(v) { ++liveProbes; }
  Probe(const Probe& o) : value(o.value) { ++liveProbes; }
  Probe& operator=(const Probe&) = default;
  ~Probe() { --liveProbes; }
};

// Manual-reset and initially unset: once set it stays set, so several waits on one event succeed.
// CancelledJobNeverCompletes relies on this when it waits on workDone twice in its second round.
struct Event {
  Event() : handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle); }
  void Set() const { SetEvent(handle); }
  // A timeout returns false, so a job that never signals fails the test instead of hanging it.
  bool Wait(DWORD ms = 5000) const { return WaitForSingleObject(handle, ms) == WAIT_OBJECT_0; }
  HANDLE handle;
};

// A window that owns the work and hands it its messages, as a form does. An
// exception from a completion is recorded here instead of shown in a box.
class Owner : public ui::Window {
 public:
  // The window comes first because the work is built on its handle. Messages that arrive during
  // Create find work still null, which HandleMessage allows for.
  Owner() {
    Create(L"StashlingBackgroundWorkTest", 0, WS_OVERLAPPED, L"", 0, 0, 50, 50, nullptr, nullptr);
    work = std::make_unique<BackgroundWork>(Handle());
  }
  // Being a member, it is destroyed before the ui::Window base. Tests also reset it early, to end
  // the work while the Owner object lives on.
  std::unique_ptr<BackgroundWork> work;
  std::vector<std::string> errors;

 protected:
  // Returns false when there is no work or the message is not the work's own. A completion that
  // throws still counts as handled: its text is recorded and control goes on to the result below,
  // so the exception does not unwind into the message dispatch.
  bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override {
    try {
      if (!work || !work->HandleMessage(msg)) return false;
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
    result = 0;
    return true;
  }
};

// Dispatches this thread's messages until done() holds or time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFFF0
  // to 0x10 is 32 ms.
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    // The queue is emptied before done() is asked, so even a condition that already holds lets
    // waiting messages through first.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    // Sleeps until a message comes, but for 20 ms at most, so that done() and the time limit are
    // looked at again even when the queue stays quiet.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// The condition never holds, so this dispatches for the whole time. Tests use it to give something
// that must not happen a chance to happen.
void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

class BackgroundWorkTest : public ::testing::Test {
 protected:
  // The owner goes first, then messages left in the queue are dispatched, and only then are the
  // probes counted. The counter is shared by all tests, so one leaked probe would make later tests
  // fail as well.
  void TearDown() override {
    owner.reset();
    PumpFor(50);
    EXPECT_EQ(liveProbes, 0) << "a result or completion was not freed";
  }
  // Valid only while owner->work is set; tests that reset it must not call this afterwards.
  BackgroundWork& Work() { return *owner->work; }
  std::unique_ptr<Owner> owner = std::make_unique<Owner>();
};

TEST_F(BackgroundWorkTest, ResultArrivesOnTheGuiThreadThroughTheWindow) {
  const DWORD gui = GetCurrentThreadId();
  Event workDone;
  DWORD workThread = 0;
  DWORD completionThread = 0;
  int got = 0;
  Work().Start(
      [&workThread, &workDone](const CancelToken&) {
        workThread = GetCurrentThreadId();
        workDone.Set();
        return 6 * 7;
      },
      [&](WorkResult<int> result) {
        completionThread = GetCurrentThreadId();
        got = result.Get();
      });
  ASSERT_TRUE(workDone.Wait());
  // The event is set just before the work returns, so this leaves time for the result to be handed
  // over. Sleep dispatches nothing, so a completion thread recorded by now would mean that the
  // completion ran outside the message loop.
  Sleep(50);
  EXPECT_EQ(completionThread, 0u) << "the completion waits for the message loop";
  EXPECT_TRUE(Work().Busy());

  ASSERT_TRUE(PumpUntil([&] { return got != 0; }));
  EXPECT_EQ(got, 42);
  EXPECT_EQ(completionThread, gui);
  EXPECT_NE(workThread, gui);
  EXPECT_FALSE(Work().Busy());
}

TEST_F(BackgroundWorkTest, WhatTheWorkThrowsArrivesAsAnError) {
  struct Case {
    std::function<Probe()> work;
    std::string error;
  };
  const Case cases[] = {
      {[]() -> Probe { throw std::runtime_error("the store is gone"); }, "the store is gone"},
      {[]() -> Probe { throw 42; }, "Unknown error"},
  };
  for (const Case& c : cases) {
    // Stays empty until the completion has run, which tells "not arrived yet" from an error with
    // an empty text.
    std::optional<std::string> error;
    bool rethrown = false;
    // The function is copied into the job, so the job does not depend on the table entry.
    Work().Start([work = c.work](const CancelToken&) { return work(); },
                 [&](WorkResult<Probe> result) {
                   EXPECT_FALSE(result.Ok());
                   error = result.Error();
                   // Get() on a failed result has to throw. Catching everything keeps the check
                   // independent of the exception's type.
                   try {
                     result.Get();
                   } catch (...) {
                     rethrown = true;
                   }
                 });
    ASSERT_TRUE(PumpUntil([&] { return error.has_value(); })) << c.error;
    EXPECT_EQ(*error, c.error);
    EXPECT_TRUE(rethrown) << c.error;
  }
}

TEST_F(BackgroundWorkTest, CancelledJobNeverCompletes) {
  // Cancelled while the work runs, and after it returned but before its
  // message was handled.
  for (const bool finishFirst : {false, true}) {
    Event workDone;
    bool completed = false;
    // In the first round the work loops until it sees the cancel; in the second the loop condition
    // is false at once and the work returns unasked. The Probe captured by the completion makes
    // the completion's own lifetime countable.
    const BackgroundWork::JobId id = Work().Start(
        [finishFirst, &workDone](const CancelToken& cancel) {
          while (!finishFirst && !cancel.Cancelled()) Sleep(1);
          workDone.Set();
          return Probe(1);
        },
        [&completed, probe = Probe()](WorkResult<Probe>) { completed = true; });
    if (finishFirst) {
      // Waits for the work to finish without dispatching anything, so the cancel below comes
      // before any completion could be delivered.
      ASSERT_TRUE(workDone.Wait());
      Sleep(50);
    }
    Work().Cancel(id);
    EXPECT_TRUE(workDone.Wait()) << "the work sees the cancel";
    // The job may still count as busy after Cancel, so messages are dispatched until it is
    // dropped.
    ASSERT_TRUE(PumpUntil([&] { return !Work().Busy(); }));
    PumpFor(50);
    EXPECT_FALSE(completed) << finishFirst;
    // Checked while the owner still lives: the job itself must let go of both probes, not the
    // destruction of BackgroundWork.
    EXPECT_EQ(liveProbes, 0) << "the result and the completion are freed";
  }
}

TEST_F(BackgroundWorkTest, DestroyingTheOwnerWhileWorkRunsIsSafe) {
  Event started;
  std::atomic<bool> stopped{false};
  bool completed = false;
  Work().Start(
      [&](const CancelToken& cancel) {
        // Makes sure that the work is really running when its owner is destroyed, not still
        // waiting to start.
        started.Set();
        while (!cancel.Cancelled()) Sleep(1);
        stopped = true;
        return Probe(1);
      },
      [&completed, probe = Probe()](WorkResult<Probe>) { completed = true; });
  ASSERT_TRUE(started.Wait());
  // Destruction must cancel the job and wait for it: the work loops until cancelled and uses
  // started and stopped on this stack frame, so a worker that outlived the test would touch dead
  // variables.
  owner->work.reset();
  EXPECT_TRUE(stopped) << "the work has returned when the owner is gone";
  EXPECT_EQ(liveProbes, 0);
  // The message the worker posted still reaches the window.
  PumpFor(100);
  EXPECT_FALSE(completed);
}

TEST_F(BackgroundWorkTest, ResultForAWindowThatIsGoneIsFreed) {
  Event release;
  Event workDone;
  bool completed = false;
  Work().Start(
      [&](const CancelToken&) {
        // Holds the work back until the window is destroyed, so its result can only become ready
        // when there is no window to receive it.
        release.Wait();
        workDone.Set();
        return Probe(1);
      },
      [&completed, probe = Probe()](WorkResult<Probe>) { completed = true; });
  owner->Destroy();
  release.Set();
  ASSERT_TRUE(workDone.Wait());
  PumpFor(100);
  EXPECT_TRUE(Work().Busy()) << "no window delivered it";
  // With no message to finish the job, destroying the work is what frees the result and the
  // completion.
  owner->work.reset();
  EXPECT_FALSE(completed);
  EXPECT_EQ(liveProbes, 0);
}

TEST_F(BackgroundWorkTest, SeveralJobsCompleteEachWithItsOwnResult) {
  constexpr int kJobs = 8;
  std::set<BackgroundWork::JobId> ids;
  // Keyed by the job's number, so a result given to the wrong completion shows: 9 belongs under 3
  // and nowhere else.
  std::map<int, int> results;
  for (int i = 0; i < kJobs; ++i) {
    // A set drops duplicates, so a repeated id would leave fewer than 8 entries.
    ids.insert(Work().Start(
        [i](const CancelToken&) {
          Sleep(static_cast<DWORD>((kJobs - i) * 10));  // the last started finishes first
          return i * i;
        },
        [&results, i](WorkResult<int> result) { results[i] = result.Get(); }));
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kJobs)) << "every job has its own id";
  ASSERT_TRUE(PumpUntil([&] { return results.size() == kJobs; }));
  // The wait above ensured 8 entries, so indexing finds existing ones and does not insert zeros.
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(results[i], i * i) << i;
  EXPECT_FALSE(Work().Busy());
}

TEST_F(BackgroundWorkTest, CompletionThatThrowsLeavesTheOthersToComplete) {
  std::vector<int> completed;
  for (int i = 0; i < 3; ++i) {
    Work().Start([i](const CancelToken&) { return i; },
                 [&completed](WorkResult<int> result) {
                   completed.push_back(result.Get());
                   // The first completion delivered throws, whichever job it belongs to, after
                   // adding its value. The other two see sizes 2 and 3 and return normally.
                   if (completed.size() == 1) throw std::runtime_error("shown");
                 });
  }
  Sleep(100);  // all three wait for the loop
  ASSERT_TRUE(PumpUntil([&] { return completed.size() == 3; }));
  // Exactly one entry: the exception reached the owner once, and the remaining completions added
  // none.
  EXPECT_EQ(owner->errors, std::vector<std::string>{"shown"});
}

}  // namespace
