#include "capture/win/capture.h"

#include <mmsystem.h>

#include <new>
#include <stdexcept>
#include <string_view>

#include "capture/clip_storage.h"
#include "capture/win/clipboard_reader.h"
#include "capture/win/locale_time.h"
#include "capture/win/picture_decoder.h"
#include "platform/win/clock.h"
#include "rules/rule_store.h"
#include "store/clip_repository.h"
#include "text/html_text.h"
#include "text/lines.h"
#include "text/rtf.h"
#include "text/win/wide.h"
#include "ui/input_box.h"

namespace capture::win {
namespace {

std::string WindowTitle(HWND hwnd) {
  wchar_t title[512] = L"";
  if (hwnd) GetWindowTextW(hwnd, title, 512);
  return Narrow(title);
}

// Stops Timer1 for the handling of one notification and starts it again,
// clearing SkipNextCapture, on every way out.
class NotificationScope {
 public:
  // `skip` (SkipNextCapture) is spent by a notification; a second reading
  // of the same change leaves it alone.
  NotificationScope(CaptureHost& host, bool* skip) : host_(host), skip_(skip) { host_.StopTimer(); }
  ~NotificationScope() {
    host_.StartTimer();
    if (skip_) *skip_ = false;
  }

 private:
  CaptureHost& host_;
  bool* skip_;
};

}  // namespace

namespace {

// The writer's word that clips were stored (or refused): the window takes
// its reports when the message comes.
UINT WriterMessage() {
  static const UINT message = RegisterWindowMessageW(L"Stashling.ClipWriter");
  return message;
}

}  // namespace

Capture::Capture(CaptureHost& host, bool& skipNextCapture)
    : host_(host),
      SkipNextCapture(skipNextCapture),
      writer_(
          files_,
          [this](const store::Bytes& older, const store::Bytes& added) {
            return AppendText(older, added);
          },
          [this] {
            if (HWND window = window_.load()) PostMessageW(window, WriterMessage(), 0, 0);
          }) {}

Capture::~Capture() = default;

StoreWriter::Target Capture::Target() {
  window_.store(host_.MainWindow());
  store::Database& db = host_.Store();
  return {db.IsOpen() ? db.Path() : std::string(), host_.DefaultCategoryId()};
}

void Capture::LetGoOfStore() {
  writer_.Ask(StoreWriter::Target{}, [](ClipWriter&) { return 0; });
}

void Capture::RunStoreWork(std::function<void(store::Database&)> work,
                           std::function<void(std::exception_ptr)> done) {
  auto error = std::make_shared<std::exception_ptr>();
  writer_.Post(
      Target(),
      [work = std::move(work), error](ClipWriter& writer) {
        try {
          // A delete of thousands of clips outgrows the cache: the window's
          // reads must not wait for its commit.
          store::ChangesInMemory inMemory(writer.Store());
          work(writer.Store());
        } catch (...) {
          *error = std::current_exception();  // the poster's to show, not capture's
        }
        return ClipWriter::Outcome{};
      },
      [done = std::move(done), error] { done(*error); });
}

void Capture::OnWriterStoreForTesting(const std::function<void(store::Database&)>& use) {
  writer_.Ask(Target(), [&use](ClipWriter& writer) {
    use(writer.Store());
    return 0;
  });
}

void Capture::TakeReports() {
  for (StoreWriter::Report& report : writer_.TakeReports()) Report(std::move(report));
}

void Capture::StartWatching(bool preferChain) {
  watcher_ = std::make_unique<ClipboardWatcher>(host_.MainWindow(), preferChain);
}

void Capture::StopWatching() {
  if (watcher_) watcher_->Stop();
  KillTimer(host_.MainWindow(), kReadAgainTimer);
}

void Capture::mnuCapOnClick() {
  captureOn_ = !captureOn_;
  store::WriteFlag(host_.Store(), &store::Settings::captureOff, !captureOn_);
}

void Capture::ReconnecttoClipboardChain1Click() {
  if (watcher_) watcher_->Reconnect();
}

void Capture::TrackBrowserURL() {
  tracker_.Track(GetForegroundWindow(), host_.MainWindow(), host_.Settings().altIE);
}

bool Capture::ClipboardHook(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A failing store ends this notification only. The host shows the error
  // after the handler has returned: no copy waits on a box, and no
  // notification runs inside one.
  auto reportingErrors = [this](void (Capture::*step)()) {
    try {
      (this->*step)();
    } catch (const std::bad_alloc&) {
      // What was made of the copy is gone with the step, before any of it
      // was written; the user reads why.
      host_.CopyRefused(kCopyTooLargeMessage);
    } catch (...) {
      host_.ReportError(std::current_exception());
    }
  };
  if (msg == WM_TIMER && wParam == kReadAgainTimer) {
    reportingErrors(&Capture::ReadAgain);
    return true;
  }
  if (msg == WriterMessage()) {
    TakeReports();
    return true;
  }
  return watcher_ && watcher_->ClipboardHook(msg, wParam, lParam,
                                             [&] { reportingErrors(&Capture::OnNotification); });
}

namespace {

// A picture as the clipboard holds it, copied while it was open.
struct CopiedPicture {
  std::optional<DibPicture> dib;  // "Bitmap"
  std::optional<EmfPicture> emf;  // "Metafile"
  // A picture file offered alone: its bytes, decoded once the clipboard is
  // closed into a "Bitmap".
  std::optional<Bytes> file;
  EncodedFormat fileFormat = EncodedFormat::Png;
};

// The bitmap or the metafile; nothing when it cannot be read.
std::optional<CopiedPicture> ReadPicture(const ClipboardOpener& clipboard, ClipKind kind) {
  CopiedPicture picture;
  if (kind == ClipKind::Bitmap) {
    picture.dib = ReadDib(clipboard);
    if (!picture.dib) return std::nullopt;
  } else {
    picture.emf = ReadEnhMetafile(clipboard);
    if (!picture.emf) return std::nullopt;
  }
  return picture;
}

// The picture becomes the clip: a BMP file for "Bitmap", an EMF stream for
// "Metafile". False when it does not decode or claims a size no picture has.
bool TakePicture(std::optional<CopiedPicture>& picture, ClipFacts& facts) {
  if (!picture) return false;
  int width = 0, height = 0;
  if (picture->file) {
    std::optional<DecodedPicture> decoded = DecodePicture(picture->fileFormat, *picture->file);
    picture->file.reset();  // the file's bytes go before the clip is stored
    if (!decoded) return false;
    facts.kind = ClipKind::Bitmap;
    width = decoded->width;
    height = decoded->height;
    facts.payload = std::move(decoded->bmp);
  } else if (picture->dib) {
    facts.kind = ClipKind::Bitmap;
    width = picture->dib->width;
    height = picture->dib->height;
    facts.payload = BmpFileFromDib(picture->dib->dib);
  } else if (picture->emf) {
    facts.kind = ClipKind::Metafile;
    width = picture->emf->width;
    height = picture->emf->height;
    facts.payload = std::move(picture->emf->emf);
  }
  if (facts.payload.empty() || !IsPictureSizeKept(width, height)) return false;
  facts.size = static_cast<std::int64_t>(facts.payload.size());
  facts.name = ImageName(width, height);
  return true;
}

std::string_view AsText(const store::Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

// One clipboard change, copied into memory while the clipboard was open; it
// is looked at only after the clipboard is closed again. Which fields hold
// the content depends on the kind.
struct Capture::CopiedContent {
  ClipKind kind = ClipKind::Text;
  std::optional<Bytes> html;               // "HTML Format"
  Bytes richText;                          // "RTF"
  std::optional<Bytes> unicodeText;        // "Text"; for "RTF" the text beside it
  std::optional<CopiedPicture> picture;    // the picture kinds; "RTF" without text
  std::optional<Bytes> droppedFiles;       // "Drop Files": the CF_HDROP block
  bool textOfHtml = false;                 // "Text" made of the HTML, offered alone

  std::size_t Size() const {
    const auto sizeOf = [](const std::optional<Bytes>& bytes) { return bytes ? bytes->size() : 0; };
    std::size_t size = sizeOf(html) + richText.size() + sizeOf(unicodeText) + sizeOf(droppedFiles);
    if (picture && picture->dib) size += picture->dib->dib.size();
    if (picture && picture->emf) size += picture->emf->emf.size();
    if (picture && picture->file) size += picture->file->size();
    return size;
  }
};

namespace {

// Wine keeps its own copy of each clipboard format a program has read until
// that program opens the clipboard again: for a big text, twice its size
// held through the whole capture. Opening once more, without waiting for a
// clipboard that is held, lets it go; on Windows it costs nothing.
constexpr std::size_t kLetGoOfCopiesFrom = 1u << 20;

void LetGoOfClipboardCopies(HWND window) { ClipboardOpener once(window, /*attempts=*/1); }

}  // namespace

void Capture::OnNotification() {
  ++notifications_;
  // Wine makes some changes in two steps and tells each (a Linux program's
  // copy after a Windows program's): by the first notice the clipboard may
  // already hold what the second one tells. What has been read is one clip,
  // even a picture, which is no repeat of a text. Such a notice does not
  // spend SkipNextCapture, and a reading the change still waits for goes on.
  const DWORD sequence = GetClipboardSequenceNumber();
  if (sequence != 0 && sequence == readSequence_) return;
  NotificationScope scope(host_, &SkipNextCapture);
  // A new change makes one still waiting to be read again old news.
  KillTimer(host_.MainWindow(), kReadAgainTimer);
  readingsLeft_ = kReadings;
  CaptureChange(GetForegroundWindow(), /*notified=*/true);
}

void Capture::ReadAgain() {
  KillTimer(host_.MainWindow(), kReadAgainTimer);
  // A newer change has come meanwhile, with its own notification.
  if (GetClipboardSequenceNumber() != readAgainSequence_) return;
  NotificationScope scope(host_, nullptr);
  CaptureChange(readAgainForeground_, /*notified=*/false);
}

void Capture::CaptureChange(HWND foreground, bool notified) {
  if (!Decide(foreground)) return;
  ClipFacts facts;
  bool unreadable = false;
  std::optional<CopiedContent> copied = ReadClipboard(unreadable);
  // After the reading, which is raced by the next copy.
  facts.window = WindowTitle(foreground);
  if (copied && copied->Size() >= kLetGoOfCopiesFrom) LetGoOfClipboardCopies(host_.MainWindow());
  // The clipboard is closed again: the next viewer may look at it.
  if (notified) watcher_->PassOn();
  if (!copied) {
    // Held by another program, or its owner did not render what it offered
    // in time (under Wine a Linux program has half a second): the same
    // change is read again a little later, a few times.
    if (unreadable && --readingsLeft_ > 0) {
      readAgainSequence_ = GetClipboardSequenceNumber();
      readAgainForeground_ = foreground;
      SetTimer(host_.MainWindow(), kReadAgainTimer, kReadAgainDelayMs, nullptr);
    }
    return;
  }
  ReadSourcePage(*copied, foreground, facts);
  // Its notes and address are taken; unless the clip is its text, it is done with.
  if (!copied->textOfHtml) copied->html.reset();
  const bool built = BuildFacts(*copied, facts);
  copied.reset();  // a big copy is not kept twice while the clip is stored
  if (!built) return;
  if (ExceedsSizeLimit(SizeLimitsFrom(host_.Settings()), facts.kind, facts.size)) return;
  FileClip(std::move(facts));
}

bool Capture::Decide(HWND foreground) const {
  HWND main = host_.MainWindow();
  // A hidden window can stay the foreground one (Wine keeps it so), yet
  // nothing can be copied inside it: only a visible main window counts.
  const bool mainForeground = foreground == main && IsWindowVisible(main);
  return ShouldCapture({captureOn_, SkipNextCapture, GetClipboardOwner() == main, mainForeground,
                        host_.BrowserShowing()});
}

void Capture::ReadSourcePage(const CopiedContent& copied, HWND foreground, ClipFacts& facts) {
  UrlSources sources;
  if (copied.html) {
    HtmlFormatParts parts = ParseHtmlFormat(AsText(*copied.html));
    facts.notes = std::move(parts.fragment);
    sources.htmlUrl = std::move(parts.url);
  }
  sources.title = facts.window;
  sources.trackedBrowserURL = tracker_.TrackedBrowserURL();
  sources.internalBrowserShowing = foreground == host_.MainWindow() && host_.BrowserShowing();
  if (sources.internalBrowserShowing) sources.internalBrowserURL = host_.BrowserPageURL();
  // The mark is read again at each copy: a browser installed meanwhile counts.
  const BrowserMarks marks{ReadIETitleMark(), host_.Settings().altIE};
  const ExeNameSource exeName = [foreground] { return ProcessExeName(foreground); };
  facts.url = ChooseCaptureUrl(sources, exeName, marks);
}

std::optional<Capture::CopiedContent> Capture::ReadClipboard(bool& unreadable) {
  ClipboardOpener clipboard(host_.MainWindow());
  unreadable = true;
  if (!clipboard.IsOpen()) return std::nullopt;
  unreadable = false;
  // The change that is read: it stays while the clipboard is open.
  readSequence_ = GetClipboardSequenceNumber();
  // Password managers and private windows mark copies not to be recorded.
  if (IsDoNotRecord(ReadRecordMarks(clipboard))) return std::nullopt;
  // The text is asked for before the other formats are looked at: in a
  // burst the next copy follows within milliseconds, and under Wine a Linux
  // program's copy is rendered from that program, so as little as can be
  // comes between the notice and the question.
  std::optional<Bytes> text;
  if (IsClipboardFormatAvailable(CF_UNICODETEXT))
    text = ReadFormatBytes(clipboard, CF_UNICODETEXT);
  const ClipboardContent available = AvailableContent();
  const std::optional<ClipKind> kind =
      ChooseContentKind(available, host_.Settings().ignoreHDROPS);
  // A picture's or a file list's text beside it is not kept meanwhile.
  if (kind != ClipKind::Text && kind != ClipKind::Rtf) text.reset();
  if (!kind) return ReadOtherContent(clipboard, available, unreadable);

  CopiedContent copied;
  copied.kind = *kind;
  copied.html = ReadHtmlFormat(clipboard);
  switch (*kind) {
    case ClipKind::Rtf: {
      auto rtf = ReadRichText(clipboard);
      unreadable = !rtf;
      if (!rtf || rtf->empty()) return std::nullopt;
      copied.richText = std::move(*rtf);
      copied.unicodeText = std::move(text);
      // Rich text without plain text is taken as the picture beside it.
      if (!copied.unicodeText) {
        if (auto pictureKind = ChooseImageKind(available))
          copied.picture = ReadPicture(clipboard, *pictureKind);
      }
      break;
    }
    case ClipKind::Text:
      copied.unicodeText = std::move(text);
      unreadable = !copied.unicodeText;
      if (!copied.unicodeText) return std::nullopt;
      break;
    case ClipKind::Bitmap:
    case ClipKind::Metafile:
      copied.picture = ReadPicture(clipboard, *kind);
      if (!copied.picture) return std::nullopt;
      break;
    case ClipKind::DropFiles:
      copied.droppedFiles = ReadFormatBytes(clipboard, CF_HDROP);
      unreadable = !copied.droppedFiles;
      if (!copied.droppedFiles) return std::nullopt;
      break;
  }
  return copied;
}

std::optional<Capture::CopiedContent> Capture::ReadOtherContent(
    const ClipboardOpener& clipboard, const ClipboardContent& available, bool& unreadable) const {
  const std::optional<OtherContent> other = ChooseOtherContent(available);
  if (!other) return std::nullopt;
  CopiedContent copied;
  copied.html = ReadHtmlFormat(clipboard);
  if (*other == OtherContent::Html) {
    copied.kind = ClipKind::Text;
    copied.textOfHtml = true;
    unreadable = !copied.html;
    if (!copied.html) return std::nullopt;
    return copied;
  }
  CopiedPicture picture;
  picture.fileFormat = *other == OtherContent::Png    ? EncodedFormat::Png
                       : *other == OtherContent::Jpeg ? EncodedFormat::Jpeg
                                                      : EncodedFormat::Gif;
  // Only the bytes are read here: the decoder runs once the clipboard is closed.
  picture.file = ReadFormatBytes(clipboard, PictureFileFormat(picture.fileFormat));
  unreadable = !picture.file;
  if (!picture.file) return std::nullopt;
  copied.kind = ClipKind::Bitmap;
  copied.picture = std::move(picture);
  return copied;
}

bool Capture::BuildFacts(CopiedContent& copied, ClipFacts& facts) {
  const store::Settings& settings = host_.Settings();
  // A big copy is held as few times as can be: the UTF-16 bytes go as soon
  // as the text is made, before its payload is.
  auto plainText = [&copied]() -> std::optional<std::string> {
    if (!copied.unicodeText) return std::nullopt;
    std::string text = TextWithCrLfFromUtf16Bytes(*copied.unicodeText);
    copied.unicodeText.reset();
    if (IsBlankText(text)) return std::nullopt;
    return text;
  };
  const TextPayload asPlainText = [&settings](const std::string& text) {
    return text::RtfBytesFromPlainText(text, settings.defFont, settings.defSize);
  };
  switch (copied.kind) {
    case ClipKind::Rtf: {
      // Rich text is named by the text beside it; without one it is the
      // picture beside it.
      std::optional<std::string> text = plainText();
      if (!text) return TakePicture(copied.picture, facts);
      // Rich text the control could not take safely gives way to that text.
      if (text::CheckRtf(AsText(copied.richText)) != text::RtfCheck::Safe)
        return TakeText(ClipKind::Text, std::move(*text), asPlainText, facts);
      return TakeText(ClipKind::Rtf, std::move(*text),
                      [&](const std::string&) { return std::move(copied.richText); }, facts);
    }
    case ClipKind::Text: {
      if (copied.textOfHtml) {
        std::string text = text::TextFromHtml(SelectedHtml(AsText(*copied.html)));
        copied.html.reset();
        if (IsBlankText(text)) return false;
        return TakeText(ClipKind::Text, std::move(text), asPlainText, facts);
      }
      std::optional<std::string> text = plainText();
      return text && TakeText(ClipKind::Text, std::move(*text), asPlainText, facts);
    }
    case ClipKind::DropFiles: {
      std::optional<std::string> list = DroppedFilesText(*copied.droppedFiles);
      if (!list || IsBlankText(*list)) return false;
      return TakeText(ClipKind::DropFiles, std::move(*list), asPlainText, facts);
    }
    case ClipKind::Bitmap:
    case ClipKind::Metafile: {
      // A picture file beyond the image limit is not decoded at all: its
      // bitmap's size follows from its header.
      if (copied.picture && copied.picture->file) {
        const std::optional<PictureSize> size =
            CheckEncodedPicture(copied.picture->fileFormat, *copied.picture->file);
        if (!size) return false;
        if (ExceedsSizeLimit(SizeLimitsFrom(settings), ClipKind::Bitmap,
                             static_cast<std::int64_t>(NewBmpFileSize(size->width, size->height))))
          return false;
      }
      return TakePicture(copied.picture, facts);
    }
  }
  return false;
}

bool Capture::TakeText(ClipKind kind, std::string text, const TextPayload& payload,
                       ClipFacts& facts) {
  if (LastCapturedText.IsRepeat(text)) return false;
  facts.kind = kind;
  facts.payload = payload(text);
  facts.size = static_cast<std::int64_t>(facts.payload.size());
  if (kind == ClipKind::DropFiles) {
    facts.name = DroppedFilesName(text);
  } else {
    facts.name = NameFromText(text);
    if (facts.url.empty()) facts.url = UrlFromName(facts.name);
  }
  facts.text = std::move(text);
  return true;
}

void Capture::FileClip(ClipFacts facts) {
  const RuleDecision decision = ApplyRules(facts);
  if (decision.store) {
    StoreClip(std::move(facts));
    // Played while capture goes on: the next copy must not wait for the sound.
    const store::Settings& settings = host_.Settings();
    if (settings.playWav && !settings.wavFile.empty()) PlayCaptureSound(settings.wavFile);
  }
  // The clipboard still holds the copy as it was made: that is what is pasted.
  if (!decision.pasteWindow.empty()) host_.PasteIntoWindow(decision.pasteWindow);
}

void Capture::PlayCaptureSound(const std::string& file) {
  const std::wstring path = Widen(file);
  const bool played = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
                      PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
  // Told once per file, after the notification has returned; capture goes on.
  if (played || file == unplayableSound_) return;
  unplayableSound_ = file;
  host_.ReportError(std::make_exception_ptr(
      std::runtime_error("The sound file " + file + " could not be played.")));
}

RuleDecision Capture::ApplyRules(ClipFacts& facts) {
  store::Database& db = host_.Store();
  RuleDecision decision;
  // The text goes to the rules rather than a copy of it: it is not needed
  // once they have decided, and only the payload is stored.
  const rules::ClipFacts clip{facts.name, facts.window, facts.url, std::move(facts.text),
                              rules::KindCodeOf(facts.kind)};
  facts.text.clear();
  try {
    const bool rulesOn = host_.RulesEnabled();
    if (rulesOn) ReadRules(db);
    decision = DecideByRules(rules_, clip, rulesOn, host_.DefaultCategoryId(),
                             [this](std::int64_t id) { return rules_.CategoryKnownToExist(id); });
  } catch (const store::StoreError&) {
    // Rules that cannot be read are skipped, as a rule row that cannot be
    // read is; a store that fails for good says so when the clip is written.
    decision = RuleDecision{};
    decision.categoryId = host_.DefaultCategoryId();
  }
  ReportRuleProblems(decision);

  facts.categoryId = decision.categoryId;
  facts.prompt = decision.prompt;
  // The prompt's comments take the place of the page's.
  if (decision.prompt) facts.notes.clear();
  if (decision.name) facts.name = *decision.name;
  if (decision.text) {
    // Rewritten rich text keeps its kind but not its formatting.
    const store::Settings& settings = host_.Settings();
    facts.payload = store::Bytes();  // the old payload goes before the new one is made
    facts.payload = text::RtfBytesFromPlainText(*decision.text, settings.defFont, settings.defSize);
    facts.size = static_cast<std::int64_t>(facts.payload.size());
  }
  return decision;
}

void Capture::ReadRules(store::Database& db) {
  const rules::RememberedRules::Stamp stamp{db.Path(), db.TotalChanges()};
  const bool held = rules_.Holds(stamp);
  try {
    // With the rules of an earlier copy at hand, a store busy with the
    // writer's commit is not waited for; without them, no longer than a
    // write waits: the copy goes on without its rules instead.
    store::BusyWait wait(db, held ? 0 : ClipWriter::kShortWaitMs);
    rules::StoreRuleSource source(db);
    rules_.Remember(source, [&db](std::int64_t id) { return store::CategoryExists(db, id); },
                    stamp);
  } catch (const store::StoreError& e) {
    if (!held || !e.Busy()) {
      rules_.Forget();
      throw;
    }
  }
}

void Capture::ReportRuleProblems(const RuleDecision& decision) {
  if (decision.problems.empty()) return;
  if (!reportedRules_.insert(decision.ruleName).second) return;
  std::string message = "The rule \"" + decision.ruleName + "\" could not apply every replacement:";
  for (const std::string& problem : decision.problems) message += "\r\n- " + problem;
  message += "\r\nThose replacements were left out and the clip was stored. This rule is not "
             "reported again until Stashling restarts.";
  host_.ReportError(std::make_exception_ptr(std::runtime_error(message)));
}

bool Capture::mnuNewClick(std::int64_t categoryId) {
  const std::optional<std::string> title =
      ui::InputBox(host_.MainWindow(), "Stashling", "Please enter a title for your new entry :",
                   "Stashling Note");
  if (!title) return false;
  const store::Settings& settings = host_.Settings();
  ClipFacts facts;
  facts.name = *title;
  facts.size = 0;
  facts.window = "Stashling";
  facts.kind = ClipKind::Text;
  facts.categoryId = categoryId;
  facts.payload =
      text::RtfBytesFromPlainText("Edit this item. Press the Save button above to save it.",
                                  settings.defFont, settings.defSize);
  StoreClipNow(std::move(facts));
  return true;
}

PendingClip Capture::Pending(ClipFacts facts) const {
  platform::win::WinClock clock;
  PendingClip clip;
  clip.row = {facts.categoryId, std::move(facts.name), facts.size,
              ClipDateText(clock.Now(), LocaleLongTime()), std::move(facts.window),
              std::string(TypeName(facts.kind)), std::move(facts.url)};
  clip.payload = std::move(facts.payload);
  clip.notes = std::move(facts.notes);
  clip.append = appendOn_ && facts.kind == ClipKind::Text;
  clip.prompt = facts.prompt;
  if (clip.append) {
    const store::Settings& settings = host_.Settings();
    std::lock_guard<std::mutex> hold(fontLock_);
    mergeFont_ = settings.defFont;
    mergeFontSize_ = settings.defSize;
  }
  return clip;
}

store::Bytes Capture::AppendText(const store::Bytes& older, const store::Bytes& added) const {
  // The older text, a line break and the new text, as plain text.
  std::string merged = text::PlainTextOfPayload(AsText(older));
  merged += "\r\n";
  merged += text::PlainTextOfPayload(AsText(added));
  // On the writer's thread: the font as it was when the copy was handed over.
  std::lock_guard<std::mutex> hold(fontLock_);
  return text::RtfBytesFromPlainText(merged, mergeFont_, mergeFontSize_);
}

void Capture::Report(StoreWriter::Report report) {
  ClipWriter::Outcome& outcome = report.outcome;
  waiting_ = report.waiting;
  waitingStatus_ = report.status;
  // The newest new clip is the one the list shows; a clip whose comments
  // are asked for changes before it is shown.
  const WrittenClip* newest = nullptr;
  for (const WrittenClip& written : outcome.written)
    if (written.inserted && !written.clip.prompt) newest = &written;
  for (WrittenClip& written : outcome.written) {
    std::optional<CaptureHost::StoredContent> content;
    if (&written == newest)
      content = CaptureHost::StoredContent{std::move(written.clip.payload), written.clip.notes};
    host_.ClipCaptured(written.clipId, written.clip.row, written.inserted,
                       content ? &*content : nullptr);
    if (written.clip.prompt) host_.PromptForComments(written.clipId);
  }
  std::string refused;
  if (outcome.error) {
    try {
      std::rethrow_exception(outcome.error);
    } catch (const CopyTooLarge& tooLarge) {
      refused = tooLarge.what();
    } catch (...) {
      host_.ReportError(outcome.error);
    }
  }
  host_.ClipsWaiting(waiting_, waitingStatus_);
  // After the waiting status, which would take its place.
  if (!refused.empty()) host_.CopyRefused(refused);
  if (report.then) report.then();
}

void Capture::StoreClip(ClipFacts facts) {
  // Handed to the writer: the window goes on at once.
  writer_.Add(Target(), Pending(std::move(facts)));
}

void Capture::StoreClipNow(ClipFacts facts) {
  // The clips copied before go first, with the store's own wait: a user
  // who acts waits for the store, and sees its error when it stays busy.
  const StoreWriter::Target target = Target();
  writer_.Run(target, [](ClipWriter& writer) {
    ClipWriter::Outcome before = writer.Retry(writer.Store().BusyTimeout());
    before.error = nullptr;  // WriteNow raises it
    return before;
  });
  TakeReports();
  PendingClip clip = Pending(std::move(facts));
  WrittenClip written =
      writer_.Ask(target, [&clip](ClipWriter& writer) { return writer.WriteNow(std::move(clip)); });
  host_.ClipStored(written.clipId, written.clip.row, written.inserted);
}

void Capture::RetryWaitingClips() {
  writer_.Post(Target(), [](ClipWriter& writer) { return writer.Retry(); });
}

void Capture::WriteSavedClips(const std::string& path) {
  writer_.Post(Target(), [path](ClipWriter& writer) { return writer.TakeSaved(path); });
}

void Capture::HoldWaitingClips(const std::string& reason) {
  held_ = true;
  // Told at once: the status says why copies wait before any is made.
  writer_.Run(Target(), [reason](ClipWriter& writer) {
    writer.Hold(reason);
    return ClipWriter::Outcome{};
  });
  TakeReports();
}

void Capture::ReleaseWaitingClips() {
  held_ = false;
  writer_.Post(Target(), [](ClipWriter& writer) {
    writer.Release();
    return ClipWriter::Outcome{};
  });
}

void Capture::KeepWaitingClips(const std::string& path) {
  // The window is closing: what is written now is not shown.
  const std::string status = writer_.Ask(Target(), [path](ClipWriter& writer) {
    writer.Retry(store::Database::kBusyTimeoutMs);
    return writer.SaveWaiting(path) ? std::string() : writer.WaitingStatus();
  });
  writer_.TakeReports();
  if (!status.empty())
    throw std::runtime_error(status + "; they could not be kept in " + path);
}

bool Capture::WriteWaitingClipsBeforeSwitch() {
  const StoreWriter::Report after = writer_.Run(
      Target(), [](ClipWriter& writer) { return writer.Retry(store::Database::kBusyTimeoutMs); });
  TakeReports();
  return after.waiting == 0;
}

}  // namespace capture::win
