// The clipboard watcher in both of its modes, against the real (Wine)
// clipboard and viewer chain.
#include "capture/win/clipboard_watcher.h"

#include <gtest/gtest.h>

#include <memory>

#include "message_loop.h"

namespace {

using win_test::CopyText;
using win_test::PumpUntil;

void Pump(int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 10) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
}

// Another viewer in the chain, as any older clipboard tool would be: counts
// what reaches it and keeps its own part of the chain.
struct Recorder {
  HWND hwnd = nullptr;
  HWND next = nullptr;
  int draws = 0;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Recorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == WM_DRAWCLIPBOARD) {
      ++self->draws;
      if (self->next) SendMessageW(self->next, msg, wp, lp);
      return 0;
    }
    if (self && msg == WM_CHANGECBCHAIN) {
      if (reinterpret_cast<HWND>(wp) == self->next) self->next = reinterpret_cast<HWND>(lp);
      else if (self->next) SendMessageW(self->next, msg, wp, lp);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
};

// The window the watcher serves; the hook runs before default processing.
struct Watched {
  HWND hwnd = nullptr;
  std::unique_ptr<capture::win::ClipboardWatcher> watcher;
  int notifications = 0;
  bool passOnEarly = true;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Watched*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && self->watcher) {
      self->watcher->ClipboardHook(msg, wp, lp, [self] {
        ++self->notifications;
        // The capture passes the notification on as soon as it has read the
        // clipboard; the watcher must not pass it on a second time.
        if (self->passOnEarly) self->watcher->PassOn();
      });
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
};

HWND MakeWindow(WNDPROC proc, void* self, const wchar_t* cls) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(cls, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  return hwnd;
}

class ClipboardWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder.hwnd = MakeWindow(&Recorder::Proc, &recorder, L"WatcherTestRecorder");
    recorder.next = SetClipboardViewer(recorder.hwnd);
    watched.hwnd = MakeWindow(&Watched::Proc, &watched, L"WatcherTestWatched");
  }
  void TearDown() override {
    watched.watcher.reset();
    ChangeClipboardChain(recorder.hwnd, recorder.next);
    DestroyWindow(watched.hwnd);
    DestroyWindow(recorder.hwnd);
  }
  void StartWatching(bool preferChain) {
    watched.watcher = std::make_unique<capture::win::ClipboardWatcher>(watched.hwnd, preferChain);
    Pump(200);  // joining the chain brings a first notification of its own
    watched.notifications = 0;
    recorder.draws = 0;
  }

  Recorder recorder;
  Watched watched;
};

TEST_F(ClipboardWatcherTest, ChainModePassesEachNotificationOnExactlyOnce) {
  for (bool early : {true, false}) {
    SCOPED_TRACE(early ? "passed on after reading" : "passed on at the end");
    watched.passOnEarly = early;
    StartWatching(/*preferChain=*/true);
    EXPECT_FALSE(watched.watcher->UseFormatListener());
    EXPECT_EQ(watched.watcher->NextClipboardViewer(), recorder.hwnd);

    CopyText(L"first");
    ASSERT_TRUE(PumpUntil([&] { return watched.notifications == 1 && recorder.draws >= 1; }));
    Pump(200);
    EXPECT_EQ(watched.notifications, 1);
    EXPECT_EQ(recorder.draws, 1);
    watched.watcher.reset();
  }
}

TEST_F(ClipboardWatcherTest, ChainModeSurvivesAViewerLeaving) {
  StartWatching(/*preferChain=*/true);
  // The recorder, next in the chain, leaves it: the watcher must now hand
  // notifications to the recorder's successor and keep working.
  ChangeClipboardChain(recorder.hwnd, recorder.next);
  Pump(200);
  EXPECT_NE(watched.watcher->NextClipboardViewer(), recorder.hwnd);
  watched.notifications = 0;
  const int drawsBefore = recorder.draws;

  CopyText(L"second");
  ASSERT_TRUE(PumpUntil([&] { return watched.notifications >= 1; }));
  Pump(200);
  EXPECT_EQ(watched.notifications, 1);
  EXPECT_EQ(recorder.draws, drawsBefore);
}

TEST_F(ClipboardWatcherTest, ListenerModeNotifiesOncePerChangeAndPassesNothingOn) {
  StartWatching(/*preferChain=*/false);
  ASSERT_TRUE(watched.watcher->UseFormatListener());
  for (const wchar_t* text : {L"one", L"two"}) {
    const int before = watched.notifications;
    CopyText(text);
    ASSERT_TRUE(PumpUntil([&] { return watched.notifications == before + 1; }));
  }
  Pump(200);
  EXPECT_EQ(watched.notifications, 2);
  // The recorder hears of the changes from the system, not from us: once each.
  EXPECT_EQ(recorder.draws, 2);
}

}  // namespace
