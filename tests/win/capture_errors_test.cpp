// A store error during capture is shown after the clipboard notification has
// returned, one box at a time, and the copies made meanwhile are handled as
// notifications of their own, not inside the box of an earlier one. A busy
// store shows no box at all: the copies wait for it.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_win_fixtures.h"
#include "capture/win/capture.h"
#include "message_loop.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "text/rtf.h"
#include "ui/deferred_errors.h"
#include "ui/dialogs.h"
#include "ui/rich_edit.h"
#include "ui/window.h"

namespace {

using win_test::CopyText;
using win_test::PumpUntil;

constexpr UINT kShowErrorsMessage = WM_APP + 16;

struct Box {
  std::string text;
  int notificationsRunning;  // clipboard notifications on the stack when it opened
};

// Answers every message box as the user would, after running `whileOpen`
// inside it, and notes where it was asked from.
class BoxRecorder {
 public:
  explicit BoxRecorder(const int& notificationsRunning) {
    ui::SetDialogResponder([this, &notificationsRunning](const ui::DialogRequest& request) {
      boxes.push_back({request.text, notificationsRunning});
      if (whileOpen) whileOpen(static_cast<int>(boxes.size()));
      return std::optional<int>(IDOK);
    });
  }
  ~BoxRecorder() { ui::SetDialogResponder(nullptr); }

  std::vector<Box> boxes;
  std::function<void(int box)> whileOpen;
};

// The main window as capture sees it: hidden (so copies count as made in
// another program), with a store, and the general
// error handler of every window procedure.
class FakeMain : public ui::Window, public capture::win::CaptureHost {
 public:
  explicit FakeMain(const std::string& storePath) {
    ui::LoadRichEditLibrary();
    Create(L"CaptureErrorsTestMain", 0, WS_OVERLAPPED, L"fake main", 0, 0, 200, 100, nullptr,
           nullptr);
    db_.Open(storePath);
    errors_ = std::make_unique<ui::DeferredErrors>(Handle(), kShowErrorsMessage);
    capture_.StartWatching(/*preferChain=*/false);
  }

  HWND MainWindow() const override { return Handle(); }
  store::Database& Store() override { return db_; }
  const store::Settings& Settings() const override { return settings_; }
  bool BrowserShowing() const override { return false; }
  std::int64_t DefaultCategoryId() const override { return 2; }
  void StopTimer() override {}
  void StartTimer() override {}
  void ClipStored(std::int64_t, const store::NewClip& clip, bool) override {
    stored.push_back(clip.name);
  }
  // One status line, as the status bar has.
  void ClipsWaiting(std::size_t, const std::string& text) override { status = text; }
  void CopyRefused(const std::string& why) override {
    status = why;
    ++refusals;
  }
  void ReportError(std::exception_ptr error) override { errors_->Report(std::move(error)); }
  bool RulesEnabled() const override {
    // The rules are asked while the copy is filed: a step that runs out of memory.
    if (outOfMemory) throw std::bad_alloc();
    return true;
  }
  void PromptForComments(std::int64_t) override {}
  void PasteIntoWindow(const std::string&) override {}
  capture::win::Capture& Capturer() { return capture_; }
  store::Settings& EditSettings() { return settings_; }

  std::vector<std::string> stored;
  std::string status;
  int refusals = 0;
  bool outOfMemory = false;
  int notificationsRunning = 0;
  int mostRunning = 0;

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (msg == kShowErrorsMessage) {
      errors_->ShowPending();
      result = 0;
      return true;
    }
    // The writer's reports and capture's timers, as the main window passes them.
    if (msg != WM_CLIPBOARDUPDATE) {
      result = 0;
      return capture_.ClipboardHook(msg, wParam, lParam);
    }
    struct Running {
      explicit Running(FakeMain& main) : main_(main) {
        main_.mostRunning = std::max(main_.mostRunning, ++main_.notificationsRunning);
      }
      ~Running() { --main_.notificationsRunning; }
      FakeMain& main_;
    } running(*this);
    // An error that escapes goes to the general error handler, as in every
    // window procedure (ui::Window); caught here to see where its box opens.
    try {
      capture_.ClipboardHook(msg, wParam, lParam);
    } catch (...) {
      ui::HandleCurrentException(Handle());
    }
    result = 0;
    return true;
  }

 private:
  store::Database db_;
  store::Settings settings_;
  std::unique_ptr<ui::DeferredErrors> errors_;
  bool skipNextCapture_ = false;
  capture::win::Capture capture_{*this, skipNextCapture_};
};

std::exception_ptr Error(const char* text) {
  return std::make_exception_ptr(std::runtime_error(text));
}

// The general error handler's box for errors reported from inside a handler.
TEST(DeferredErrors, ShowsAfterTheCallerReturnsAndNeverStacksBoxes) {
  win_test::TempFolder folder;
  FakeMain owner(folder.Sub("clips.db3"));
  BoxRecorder recorder(owner.notificationsRunning);
  // While the first box is open, errors keep coming and the loop runs.
  recorder.whileOpen = [&](int box) {
    if (box != 1) return;
    owner.ReportError(Error("database is locked"));  // what the box says already
    owner.ReportError(Error("disk I/O error"));      // waits for the box
    owner.ReportError(Error("out of memory"));       // one waits already
    PumpUntil([] { return false; });
    EXPECT_EQ(recorder.boxes.size(), 1u) << "a second box opened on top of the first";
  };

  owner.ReportError(Error("database is locked"));
  EXPECT_TRUE(recorder.boxes.empty()) << "shown inside the call that reported it";
  ASSERT_TRUE(PumpUntil([&] { return recorder.boxes.size() == 2; }));
  PumpUntil([] { return false; });
  ASSERT_EQ(recorder.boxes.size(), 2u);
  EXPECT_EQ(recorder.boxes[0].text, "database is locked");
  EXPECT_EQ(recorder.boxes[1].text, "disk I/O error");

  // Once the boxes are closed, the same error is reported again.
  owner.ReportError(Error("database is locked"));
  ASSERT_TRUE(PumpUntil([&] { return recorder.boxes.size() == 3; }));
  EXPECT_EQ(recorder.boxes[2].text, "database is locked");
}

// ---- Capture with a store that fails ---------------------------------------

TEST(CaptureErrors, AStoreErrorIsShownAfterTheNotificationAndLaterCopiesAreCaptured) {
  win_test::TempFolder folder;
  // A store without tables: filing the clip fails.
  FakeMain main(folder.Sub("no tables.db3"));
  BoxRecorder recorder(main.notificationsRunning);
  recorder.whileOpen = [&](int) {
    // The store works again, and the user copies while the box is open.
    store::CreateTables(main.Store());
    CopyText(L"copied while the box is open");
    PumpUntil([&] { return !main.stored.empty(); });
  };

  CopyText(L"copied while the store fails");
  ASSERT_TRUE(PumpUntil([&] { return !recorder.boxes.empty() && !main.stored.empty(); }));
  PumpUntil([] { return false; });

  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_NE(recorder.boxes[0].text.find("CLIPDATA"), std::string::npos) << recorder.boxes[0].text;
  EXPECT_EQ(recorder.boxes[0].notificationsRunning, 0);
  // The refused copy waited and went in first.
  EXPECT_EQ(main.stored, (std::vector<std::string>{"copied while the store fails",
                                                   "copied while the box is open"}));
  EXPECT_EQ(main.mostRunning, 1) << "a notification ran inside another one";
}

TEST(CaptureErrors, ASoundThatDoesNotPlayIsReportedOnceAndCaptureGoesOn) {
  win_test::TempFolder folder;
  FakeMain main(folder.Sub("clips.db3"));
  store::CreateTables(main.Store());
  main.EditSettings().playWav = true;
  main.EditSettings().wavFile = folder.Sub("no such sound.wav");
  BoxRecorder recorder(main.notificationsRunning);

  CopyText(L"first copy");
  ASSERT_TRUE(PumpUntil([&] { return main.stored.size() == 1; }));
  CopyText(L"second copy");
  ASSERT_TRUE(PumpUntil([&] { return main.stored.size() == 2; }));
  PumpUntil([] { return false; });

  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text,
            "The sound file " + folder.Sub("no such sound.wav") + " could not be played.");
  EXPECT_EQ(recorder.boxes[0].notificationsRunning, 0);
}

TEST(CaptureErrors, ACopyWithoutTheMemoryForItIsToldInWordsAndHoldsNoCopyUp) {
  win_test::TempFolder folder;
  FakeMain main(folder.Sub("clips.db3"));
  store::CreateTables(main.Store());
  BoxRecorder recorder(main.notificationsRunning);

  // Memory runs out while the clip is made, and then in the store's write,
  // which a value beyond the store's largest stands for. Each is one line in
  // the status bar, never a box: it may come at every copy.
  main.outOfMemory = true;
  CopyText(L"made without memory");
  ASSERT_TRUE(PumpUntil([&] { return main.refusals == 1; }));
  EXPECT_EQ(main.status, capture::kCopyTooLargeMessage);
  main.outOfMemory = false;
  // The writer's own connection stores the clips.
  int longest = 0, changes = 0, changesAfter = -1;
  main.Capturer().OnWriterStoreForTesting([&](store::Database& db) {
    longest = sqlite3_limit(db.Handle(), SQLITE_LIMIT_LENGTH, 1000);
    changes = sqlite3_total_changes(db.Handle());
  });
  CopyText(std::wstring(2000, L'x').c_str());
  ASSERT_TRUE(PumpUntil([&] { return main.refusals == 2; }));
  EXPECT_EQ(main.status, capture::kCopyTooLargeMessage)
      << "the clip waits for a store that will never take it";
  main.Capturer().OnWriterStoreForTesting([&](store::Database& db) {
    changesAfter = sqlite3_total_changes(db.Handle());
    sqlite3_limit(db.Handle(), SQLITE_LIMIT_LENGTH, longest);
  });
  EXPECT_EQ(changesAfter, changes)
      << "a row was written, and undone, for a payload the store cannot take";
  CopyText(L"copied later");
  ASSERT_TRUE(PumpUntil([&] { return !main.stored.empty(); }));
  PumpUntil([&] { return !recorder.boxes.empty(); });  // a box would come by now

  EXPECT_TRUE(recorder.boxes.empty()) << recorder.boxes.front().text;
  EXPECT_EQ(main.status, "") << "the line stays after a copy was stored";
  EXPECT_EQ(main.stored, std::vector<std::string>{"copied later"});
  EXPECT_EQ(store::CountClipsInCategory(main.Store(), main.DefaultCategoryId()), 1)
      << "a row was left of a copy that was not stored";
}

// ---- Capture with a busy store ---------------------------------------------

TEST(CaptureBusyStore, CopiesWaitWithoutABoxAndAreAppendedInOrderOnceTheStoreIsFree) {
  win_test::TempFolder folder;
  FakeMain main(folder.Sub("clips.db3"));
  store::CreateTables(main.Store());
  BoxRecorder recorder(main.notificationsRunning);
  main.Capturer().SetAppendOn(true);
  CopyText(L"older");
  ASSERT_TRUE(PumpUntil([&] { return main.stored.size() == 1; }));

  // Another process holds the store's write lock.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(main.Store().Path().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  CopyText(L"two");
  ASSERT_TRUE(PumpUntil([&] { return main.status == "1 clip waiting: the store is busy"; }));
  CopyText(L"three");
  EXPECT_TRUE(PumpUntil([&] { return main.status == "2 clips waiting: the store is busy"; }))
      << main.status;
  main.Capturer().RetryWaitingClips();
  PumpUntil([] { return false; });
  EXPECT_TRUE(recorder.boxes.empty()) << recorder.boxes[0].text;
  EXPECT_EQ(main.stored.size(), 1u);

  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  main.Capturer().RetryWaitingClips();
  // The writer's thread stores them and tells the window.
  ASSERT_TRUE(PumpUntil([&] { return main.stored.size() == 3; }));
  EXPECT_EQ(main.stored, (std::vector<std::string>{"older", "two", "three"}));
  EXPECT_EQ(main.status, "");
  // The texts went onto the older clip, in the order they were copied.
  const store::Bytes merged = store::ReadPayload(main.Store(), 1);
  EXPECT_EQ(text::PlainTextOfPayload(std::string_view(reinterpret_cast<const char*>(merged.data()),
                                                      merged.size())),
            "older\r\ntwo\r\nthree");
  EXPECT_EQ(store::CountClipsInCategory(main.Store(), main.DefaultCategoryId()), 1);
}

}  // namespace
