// Capture for the main window: every clipboard change another program makes
// becomes a clip, filed through StoreClip. Also the manual entry and the
// capture and append switches.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "capture/capture_core.h"
#include "capture/clip_writer.h"
#include "capture/rule_steps.h"
#include "capture/store_writer.h"
#include "capture/win/browser_tracker.h"
#include "capture/win/clipboard_watcher.h"
#include "rules/remembered_rules.h"
#include "platform/win/file_system.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store/settings.h"

namespace capture::win {

class ClipboardOpener;

// What StoreClip files.
struct ClipFacts {
  std::string name;
  std::int64_t size = 0;
  std::string window;
  ClipKind kind = ClipKind::Text;
  std::string url;
  std::int64_t categoryId = 0;
  std::string notes;
  bool prompt = false;
  // The plain text the rules test and rewrite; empty for pictures. Handed
  // to the rules, not copied: empty once they have decided.
  std::string text;
  // The payload: RTF for the text kinds, a BMP file for "Bitmap", an EMF
  // stream for "Metafile".
  store::Bytes payload;
};

// What capture needs of the main window.
class CaptureHost {
 public:
  virtual ~CaptureHost() = default;
  // The application's window: it opens the clipboard and owns our writes.
  virtual HWND MainWindow() const = 0;
  virtual store::Database& Store() = 0;
  virtual const store::Settings& Settings() const = 0;
  virtual bool BrowserShowing() const = 0;
  // The address of the page the internal web browser shows; a host
  // without one has none.
  virtual std::string BrowserPageURL() const { return std::string(); }
  virtual std::int64_t DefaultCategoryId() const = 0;
  virtual void StopTimer() = 0;
  virtual void StartTimer() = 0;
  // A clip was stored, perhaps a while after it was copied: a new row
  // (inserted) or text appended to an older one.
  virtual void ClipStored(std::int64_t clipId, const store::NewClip& clip, bool inserted) = 0;
  // A copy the writer stored, as ClipStored, which the host may show a
  // little later with others stored meanwhile. `content`, given for the
  // newest new clip of a report, is what the clip holds, so that showing it
  // need not read it back while the writer commits; the host may take it.
  struct StoredContent {
    store::Bytes payload;
    std::string notes;
  };
  virtual void ClipCaptured(std::int64_t clipId, const store::NewClip& clip, bool inserted,
                            StoredContent* content) {
    (void)content;
    ClipStored(clipId, clip, inserted);
  }
  // Clips wait for a busy store: the status to show, without a box, while
  // they wait; "" when none wait. Meanwhile the host calls RetryWaitingClips
  // every second or so.
  virtual void ClipsWaiting(std::size_t waiting, const std::string& status) = 0;
  // A copy that was not stored because it cannot be held (no memory for it,
  // or beyond the store's largest value): the line to show in the status
  // bar, without a box, until the next copy is stored or waits.
  virtual void CopyRefused(const std::string& why) = 0;
  // An error that ended the handling of a clipboard change (a failing store).
  // Called inside the notification: keep it and show it after the handler has
  // returned, never in a box opened from here.
  virtual void ReportError(std::exception_ptr error) = 0;
  // "Rules Ena&bled".
  virtual bool RulesEnabled() const = 0;
  // A rule's actions after its clip is stored. Called inside the
  // notification: queue them and run them once the handler has returned.
  virtual void PromptForComments(std::int64_t clipId) = 0;
  virtual void PasteIntoWindow(const std::string& title) = 0;
};

class Capture {
 public:
  Capture(CaptureHost& host, bool& skipNextCapture);
  // The writer's thread ends after the clips handed to it are written.
  ~Capture();

  // Joins the clipboard's notifications; with preferChain the viewer chain
  // even where a listener exists.
  void StartWatching(bool preferChain);
  void StopWatching();
  bool UseFormatListener() const { return watcher_ && watcher_->UseFormatListener(); }
  // The main window's message hook; true when the message was capture's.
  bool ClipboardHook(UINT msg, WPARAM wParam, LPARAM lParam);
  void ReconnecttoClipboardChain1Click();
  // A tick of Timer1: follows the page of the foreground browser.
  void TrackBrowserURL();

  bool CaptureOn() const { return captureOn_; }
  void SetCaptureOn(bool on) { captureOn_ = on; }
  // The Capture On switch: flips it and stores it ("CaptureOff").
  void mnuCapOnClick();
  bool AppendOn() const { return appendOn_; }
  void SetAppendOn(bool on) { appendOn_ = on; }
  int NotificationCount() const { return notifications_; }
  void ResetNotificationCount() { notifications_ = 0; }
  // Clips were deleted: the same text copied again makes a new clip.
  void ForgetLastCapturedText() { LastCapturedText.Clear(); }

  // Manual entry: asks for a title and stores a text clip in the category.
  // False when the user cancelled.
  bool mnuNewClick(std::int64_t categoryId);

  // Files a captured clip: written now, or kept waiting, in order, while
  // the store is busy. An error other than a busy store goes to the host's
  // ReportError, once for a run of failing copies.
  void StoreClip(ClipFacts facts);
  // For the user's own clips (manual entry, the welcome clip), written at
  // once after the clips waiting. Throws store::StoreError, with nothing
  // kept, when the store refuses them or it.
  void StoreClipNow(ClipFacts facts);
  // Writes the waiting clips the store takes now.
  void RetryWaitingClips();
  // At start, after the category tree: the clips the file kept are written,
  // and from now on each clip that waits is kept in that file at once.
  void WriteSavedClips(const std::string& path);
  // There is no store to take clips (it could not be opened or used): they
  // wait, on disk, and the status says why; after Release, RetryWaitingClips
  // writes them.
  void HoldWaitingClips(const std::string& reason);
  void ReleaseWaitingClips();
  bool WaitingHeld() const { return held_; }
  // At exit: the waiting clips get a longer wait, and those the store still
  // refuses are kept in the file. Throws when the file cannot be written.
  void KeepWaitingClips(const std::string& path);
  // Before another store replaces this one: the waiting clips get the
  // store's own wait. False when some still wait; they hold this store's
  // category ids, so they must not reach the other store.
  bool WriteWaitingClipsBeforeSwitch();
  // "2 clips waiting: the store is busy"; "" when none wait.
  std::string WaitingStatus() const { return waitingStatus_; }
  // The store's file is about to be closed, moved or renamed: the writer
  // closes its connection to it, once what it was given is written. The next
  // clip opens the store the host then has.
  void LetGoOfStore();
  // Store work that would hold the window (deleting many clips): run on the
  // writer's thread and connection after what was handed over before; `done`
  // comes back on the window's thread, with the error it threw, if any.
  void RunStoreWork(std::function<void(store::Database&)> work,
                    std::function<void(std::exception_ptr)> done);
  // Tests reach the writer's own connection, on its thread, after the clips
  // handed over before.
  void OnWriterStoreForTesting(const std::function<void(store::Database&)>& use);

 private:
  struct CopiedContent;
  // The steps of one clipboard change: decide whether to capture it, read
  // the page it came from and its content into memory, build the clip's
  // facts, and file the clip.
  void OnNotification();
  // The same change once more, when its content could not be read.
  void ReadAgain();
  // One reading of the clipboard as it is now, made in `foreground`.
  void CaptureChange(HWND foreground, bool notified);
  bool Decide(HWND foreground) const;
  // Everything a clip can be made of, copied in one opening of the clipboard.
  // Nothing, with `unreadable` set, when the clipboard could not be opened or
  // a text, rich text or file list it offered came back empty-handed.
  std::optional<CopiedContent> ReadClipboard(bool& unreadable);
  // A copy with none of the usual kinds: a picture file's bytes (PNG, JPEG,
  // GIF) or the HTML whose text becomes the clip.
  std::optional<CopiedContent> ReadOtherContent(const ClipboardOpener& clipboard,
                                                const ClipboardContent& available,
                                                bool& unreadable) const;
  // The page the copy came from: notes and URL from its "HTML Format",
  // else the address of the foreground browser.
  void ReadSourcePage(const CopiedContent& copied, HWND foreground, ClipFacts& facts);
  // Works out the clip's kind, payload, size and name. False when it is
  // dropped: blank text, a repeat of the last text, rich text with neither
  // text nor picture, a picture that does not decode, a picture file whose
  // bitmap would pass the image limit.
  bool BuildFacts(CopiedContent& copied, ClipFacts& facts);
  // A text kind: dropped when the text repeats the last one; otherwise the
  // payload is made of the text and the clip named by it.
  using TextPayload = std::function<store::Bytes(const std::string& text)>;
  bool TakeText(ClipKind kind, std::string text, const TextPayload& payload, ClipFacts& facts);
  // The rule steps and the store, for content already read.
  void FileClip(ClipFacts facts);
  // The rules' decision for the clip, with its category, text, name and
  // prompt already applied to the facts.
  RuleDecision ApplyRules(ClipFacts& facts);
  // The store's rules into rules_, or, while the store is busy, those kept
  // from an earlier copy when this window has changed nothing since.
  // Throws store::StoreError when neither can be had.
  void ReadRules(store::Database& db);
  // Tells the user once per rule (and lists) about replacements that could
  // not be applied, so a bad rule does not raise a box at every copy.
  void ReportRuleProblems(const RuleDecision& decision);
  // The clip as it is written: stamped with the time now.
  PendingClip Pending(ClipFacts facts) const;
  // Tells the host what was written, what failed and what waits.
  void Report(StoreWriter::Report report);
  // The writer's reports so far, told in order.
  void TakeReports();
  // Where the writer writes now: the host's store and default category.
  StoreWriter::Target Target();
  // "Append Clips": the older text, a line break and the added text, as
  // plain text in the clip font.
  store::Bytes AppendText(const store::Bytes& older, const store::Bytes& added) const;

  // The capture sound; a file that does not play is reported once.
  void PlayCaptureSound(const std::string& file);

  CaptureHost& host_;
  bool& SkipNextCapture;
  std::unique_ptr<ClipboardWatcher> watcher_;
  std::string unplayableSound_;  // reported already
  bool captureOn_ = true;
  bool appendOn_ = false;
  int notifications_ = 0;
  DWORD readSequence_ = 0;  // the clipboard change last read
  // Reading a change again: at most kReadings readings in all, kReadAgainDelayMs apart.
  static constexpr UINT_PTR kReadAgainTimer = 0x1500;
  static constexpr UINT kReadAgainDelayMs = 250;
  static constexpr int kReadings = 3;
  int readingsLeft_ = 0;
  DWORD readAgainSequence_ = 0;
  HWND readAgainForeground_ = nullptr;
  capture::LastCapturedText LastCapturedText;
  platform::win::WinFileSystem files_;
  BrowserTracker tracker_;
  // The window the writer wakes with its message; set on this thread.
  std::atomic<HWND> window_{nullptr};
  // The clip font, read by the writer when it appends a text.
  mutable std::mutex fontLock_;
  mutable std::string mergeFont_;
  mutable int mergeFontSize_ = 0;
  // What the writer said last of its waiting clips.
  std::string waitingStatus_;
  std::size_t waiting_ = 0;
  bool held_ = false;
  rules::RememberedRules rules_;  // the window's thread only
  StoreWriter writer_;  // last: its thread ends before the rest goes
  std::set<std::string> reportedRules_;
};

}  // namespace capture::win
