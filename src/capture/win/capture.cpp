#include "capture/win/capture.h"

#include <mmsystem.h>

#include <stdexcept>

#include "capture/clip_storage.h"
#include "capture/win/clipboard_reader.h"
#include "capture/win/locale_time.h"
#include "platform/win/clock.h"
#include "store/clip_repository.h"
#include "text/win/wide.h"
#include "ui/input_box.h"
#include "ui/rich_edit.h"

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
  NotificationScope(CaptureHost& host, bool& skip) : host_(host), skip_(skip) { host_.StopTimer(); }
  ~NotificationScope() {
    host_.StartTimer();
    skip_ = false;
  }

 private:
  CaptureHost& host_;
  bool& skip_;
};

}  // namespace

Capture::Capture(CaptureHost& host, bool& skipNextCapture)
    : host_(host),
      SkipNextCapture(skipNextCapture),
      writer_(host.Store(), files_, [this](const store::Bytes& older, const store::Bytes& added) {
        return AppendText(older, added);
      }) {}

void Capture::StartWatching(bool preferChain) {
  watcher_ = std::make_unique<ClipboardWatcher>(host_.MainWindow(), preferChain);
}

void Capture::StopWatching() {
  if (watcher_) watcher_->Stop();
}

void Capture::mnuCapOnClick() {
  captureOn_ = !captureOn_;
  store::WriteFlag(host_.Store(), &store::Settings::captureOff, !captureOn_);
}

void Capture::ReconnecttoClipboardChain1Click() {
  if (watcher_) watcher_->Reconnect();
}

bool Capture::ClipboardHook(UINT msg, WPARAM wParam, LPARAM lParam) {
  return watcher_ && watcher_->ClipboardHook(msg, wParam, lParam, [this] {
    // A failing store ends this notification only. The host shows the error
    // after the handler has returned: no copy waits on a box, and no
    // notification runs inside one.
    try {
      OnNotification();
    } catch (...) {
      host_.ReportError(std::current_exception());
    }
  });
}

namespace {

// A picture read from the clipboard, with the name it gives the clip: a BMP
// file for "Bitmap", an EMF stream for "Metafile".
struct Picture {
  ClipKind kind = ClipKind::Bitmap;
  store::Bytes bytes;
  std::string name;
};

// The bitmap or the metafile, in the form it is stored; nothing when it
// cannot be read or does not decode (a bitmap of no size is not a clip).
std::optional<Picture> ReadPicture(const ClipboardOpener& clipboard, ClipKind kind) {
  Picture picture;
  if (kind == ClipKind::Bitmap) {
    auto dib = ReadDib(clipboard);
    if (!dib) return std::nullopt;
    picture = {ClipKind::Bitmap, BmpFileFromDib(dib->dib), ImageName(dib->width, dib->height)};
  } else {
    auto emf = ReadEnhMetafile(clipboard);
    if (!emf) return std::nullopt;
    picture = {ClipKind::Metafile, std::move(emf->emf), ImageName(emf->width, emf->height)};
  }
  if (picture.bytes.empty()) return std::nullopt;
  return picture;
}

// The picture becomes the clip: its kind, size, name and payload.
void TakePicture(Picture picture, ClipFacts& facts) {
  facts.kind = picture.kind;
  facts.size = static_cast<std::int64_t>(picture.bytes.size());
  facts.name = std::move(picture.name);
  facts.payload = std::move(picture.bytes);
}

}  // namespace

// One clipboard change, read into memory while the clipboard was open. Which
// fields hold the content depends on the kind.
struct Capture::CopiedContent {
  ClipKind kind = ClipKind::Text;
  Bytes richText;                   // "RTF"
  std::optional<std::string> text;  // "Text", "Drop Files"; for "RTF" the Unicode text, if any
  std::optional<Picture> picture;   // the picture kinds; "RTF" without Unicode text
};

void Capture::OnNotification() {
  ++notifications_;
  NotificationScope scope(host_, SkipNextCapture);
  HWND foreground = GetForegroundWindow();
  if (!Decide(foreground)) return;
  ClipFacts facts;
  facts.window = WindowTitle(foreground);
  ReadSourcePage(facts);
  std::optional<CopiedContent> copied = ReadClipboard();
  // The clipboard is closed again: the next viewer may look at it.
  watcher_->PassOn();
  if (!copied || !BuildFacts(*copied, facts)) return;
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

void Capture::ReadSourcePage(ClipFacts& facts) const {
  ClipboardOpener clipboard(host_.MainWindow());
  if (!clipboard.IsOpen()) return;
  if (auto html = ReadHtmlFormat(clipboard)) {
    HtmlFormatParts parts =
        ParseHtmlFormat(std::string_view(reinterpret_cast<const char*>(html->data()), html->size()));
    facts.notes = std::move(parts.fragment);
    facts.url = std::move(parts.url);
  }
}

std::optional<Capture::CopiedContent> Capture::ReadClipboard() const {
  ClipboardOpener clipboard(host_.MainWindow());
  if (!clipboard.IsOpen()) return std::nullopt;
  // Password managers and private windows mark copies not to be recorded.
  if (IsDoNotRecord(ReadRecordMarks(clipboard))) return std::nullopt;
  const ClipboardContent available = AvailableContent();
  const std::optional<ClipKind> kind =
      ChooseContentKind(available, host_.Settings().ignoreHDROPS);
  if (!kind) return std::nullopt;

  CopiedContent copied;
  copied.kind = *kind;
  switch (*kind) {
    case ClipKind::Rtf: {
      auto rtf = ReadRichText(clipboard);
      if (!rtf || rtf->empty()) return std::nullopt;
      copied.richText = std::move(*rtf);
      copied.text = ReadUnicodeText(clipboard);
      // Rich text without plain text is taken as the picture beside it.
      if (!copied.text) {
        if (auto pictureKind = ChooseImageKind(available))
          copied.picture = ReadPicture(clipboard, *pictureKind);
      }
      break;
    }
    case ClipKind::Text:
      copied.text = ReadUnicodeText(clipboard);
      if (!copied.text) return std::nullopt;
      break;
    case ClipKind::Bitmap:
    case ClipKind::Metafile:
      copied.picture = ReadPicture(clipboard, *kind);
      if (!copied.picture) return std::nullopt;
      break;
    case ClipKind::DropFiles:
      copied.text = ReadDroppedFiles(clipboard);
      if (!copied.text) return std::nullopt;
      break;
  }
  return copied;
}

bool Capture::BuildFacts(CopiedContent& copied, ClipFacts& facts) {
  if (IsImageKind(copied.kind)) {
    TakePicture(std::move(*copied.picture), facts);
    return true;
  }
  if (!TakeText(copied)) return false;
  HWND cache = host_.EditCache();
  facts.kind = copied.kind;
  facts.payload = ui::SaveRtf(cache);
  facts.size = static_cast<std::int64_t>(facts.payload.size());
  if (copied.kind == ClipKind::DropFiles) {
    facts.name = DroppedFilesName(*copied.text);
    return true;
  }
  if (copied.kind == ClipKind::Rtf && !copied.text) {
    if (!copied.picture) return false;
    TakePicture(std::move(*copied.picture), facts);
    return true;
  }
  // Rich text is named by the clipboard's Unicode text, plain text by the
  // editor's (its line breaks made CR LF).
  facts.name = NameFromText(copied.kind == ClipKind::Rtf ? *copied.text : ui::GetPlainText(cache));
  if (facts.url.empty()) facts.url = UrlFromName(facts.name);
  return true;
}

bool Capture::TakeText(const CopiedContent& copied) {
  HWND cache = host_.EditCache();
  const std::string remembered = ui::GetPlainText(cache);
  ui::SetTextMode(cache, true);
  bool taken = true;
  if (copied.kind == ClipKind::Rtf) {
    taken = ui::LoadRtf(cache, copied.richText);
  } else {
    const store::Settings& settings = host_.Settings();
    ui::SetPlainText(cache, *copied.text, settings.defFont, settings.defSize);
  }
  taken = taken && !LastCapturedText.IsRepeat(ui::GetPlainText(cache));
  if (!taken) ui::SetText(cache, remembered);
  return taken;
}

void Capture::FileClip(ClipFacts facts) {
  // With no rules yet every clip takes the outcome "no rule matched": the
  // default category, no action.
  facts.categoryId = host_.DefaultCategoryId();
  StoreClip(facts);
  // Played while capture goes on: the next copy must not wait for the sound.
  const store::Settings& settings = host_.Settings();
  if (settings.playWav && !settings.wavFile.empty())
    PlaySoundW(Widen(settings.wavFile).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

bool Capture::mnuNewClick(std::int64_t categoryId) {
  const std::optional<std::string> title =
      ui::InputBox(host_.MainWindow(), "Stashling", "Please enter a title for your new entry :",
                   "Stashling Note");
  if (!title) return false;
  const store::Settings& settings = host_.Settings();
  HWND cache = host_.EditCache();
  ui::SetTextMode(cache, true);
  ui::SetPlainText(cache, "Edit this item. Press the Save button above to save it.",
                   settings.defFont, settings.defSize);
  ClipFacts facts;
  facts.name = *title;
  facts.size = 0;
  facts.window = "Stashling";
  facts.kind = ClipKind::Text;
  facts.categoryId = categoryId;
  facts.payload = ui::SaveRtf(cache);
  StoreClipNow(facts);
  return true;
}

PendingClip Capture::Pending(const ClipFacts& facts) const {
  platform::win::WinClock clock;
  PendingClip clip;
  clip.row = {facts.categoryId, facts.name, facts.size, ClipDateText(clock.Now(), LocaleLongTime()),
              facts.window, std::string(TypeName(facts.kind)), facts.url};
  clip.payload = facts.payload;
  clip.notes = facts.notes;
  clip.append = appendOn_ && facts.kind == ClipKind::Text;
  return clip;
}

store::Bytes Capture::AppendText(const store::Bytes& older, const store::Bytes& added) {
  HWND cache = host_.EditCache();
  ui::SetTextMode(cache, true);
  ui::LoadRtf(cache, added);
  const std::string addedText = ui::GetPlainText(cache);
  ui::LoadRtf(cache, older);
  ui::SetText(cache, ui::GetPlainText(cache) + "\r\n" + addedText);
  return ui::SaveRtf(cache);
}

void Capture::Report(ClipWriter::Outcome outcome) {
  for (const WrittenClip& written : outcome.written)
    host_.ClipStored(written.clipId, written.clip.row, written.inserted);
  if (outcome.error) host_.ReportError(outcome.error);
  host_.ClipsWaiting(writer_.Waiting(), writer_.WaitingStatus());
}

void Capture::StoreClip(const ClipFacts& facts) { Report(writer_.Add(Pending(facts))); }

void Capture::StoreClipNow(const ClipFacts& facts) {
  // The clips copied before go first, with the store's own wait: a user
  // who acts waits for the store, and sees its error when it stays busy.
  ClipWriter::Outcome before = writer_.Retry(host_.Store().BusyTimeout());
  before.error = nullptr;  // WriteNow raises it
  Report(std::move(before));
  WrittenClip written = writer_.WriteNow(Pending(facts));
  host_.ClipStored(written.clipId, written.clip.row, written.inserted);
}

void Capture::RetryWaitingClips() { Report(writer_.Retry()); }

void Capture::WriteSavedClips(const std::string& path) { Report(writer_.TakeSaved(path)); }

void Capture::KeepWaitingClips(const std::string& path) {
  // The window is closing: what is written now is not shown.
  writer_.Retry(store::Database::kBusyTimeoutMs);
  if (!writer_.SaveWaiting(path))
    throw std::runtime_error(writer_.WaitingStatus() + "; they could not be kept in " + path);
}

}  // namespace capture::win
