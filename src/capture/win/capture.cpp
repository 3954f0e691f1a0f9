#include "capture/win/capture.h"

#include <mmsystem.h>

#include <sstream>

#include "capture/clip_storage.h"
#include "capture/win/clipboard_reader.h"
#include "capture/win/locale_time.h"
#include "platform/win/clock.h"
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
    : host_(host), SkipNextCapture(skipNextCapture) {}

void Capture::StartWatching(bool preferChain) {
  watcher_ = std::make_unique<ClipboardWatcher>(host_.MainWindow(), preferChain);
}

void Capture::StopWatching() {
  if (watcher_) watcher_->Stop();
}

void Capture::mnuCapOnClick() {
  captureOn_ = !captureOn_;
  store::WriteSetting(host_.Store(), "CaptureOff", captureOn_ ? "0" : "1");
}

void Capture::ReconnecttoClipboardChain1Click() {
  if (watcher_) watcher_->Reconnect();
}

bool Capture::ClipboardHook(UINT msg, WPARAM wParam, LPARAM lParam) {
  return watcher_ && watcher_->ClipboardHook(msg, wParam, lParam, [this] { OnNotification(); });
}

void Capture::OnNotification() {
  ++notifications_;
  NotificationScope scope(host_, SkipNextCapture);
  HWND main = host_.MainWindow();
  HWND foreground = GetForegroundWindow();
  const bool browserShowing = host_.BrowserShowing();
  // A hidden window can stay the foreground one (Wine keeps it so), yet
  // nothing can be copied inside it: only a visible main window counts.
  const bool mainForeground = foreground == main && IsWindowVisible(main);
  if (!ShouldCapture({captureOn_, SkipNextCapture, GetClipboardOwner() == main, mainForeground,
                      browserShowing}))
    return;

  ClipFacts facts;
  facts.window = WindowTitle(foreground);
  const store::Settings& settings = host_.Settings();

  // The page the copy came from.
  {
    ClipboardOpener clipboard(main);
    if (clipboard.IsOpen()) {
      if (auto html = ReadHtmlFormat(clipboard)) {
        HtmlFormatParts parts =
            ParseHtmlFormat(std::string_view(reinterpret_cast<const char*>(html->data()), html->size()));
        facts.notes = std::move(parts.fragment);
        facts.url = std::move(parts.url);
      }
    }
  }

  ClipboardOpener clipboard(main);
  if (!clipboard.IsOpen()) return;
  // Password managers and private windows mark copies not to be recorded.
  if (IsDoNotRecord(ReadRecordMarks(clipboard))) return;
  const std::optional<ClipKind> kind =
      ChooseContentKind(AvailableContent(), settings.ignoreHDROPS == "1");
  if (!kind) return;
  HWND cache = host_.EditCache();

  // Text kinds go through EditCache; a repeat of the last text gives the
  // editor its earlier text back and is dropped.
  auto textIsRepeat = [&](const std::string& remembered) {
    if (!LastCapturedText.IsRepeat(ui::GetPlainText(cache))) return false;
    ui::SetText(cache, remembered);
    return true;
  };
  // Plain text and file lists: into EditCache in the clip font, the
  // clipboard let go, then the repeat test. False for a repeat.
  auto takeText = [&](const std::string& text, ClipKind textKind) {
    const std::string remembered = ui::GetPlainText(cache);
    ui::SetTextMode(cache, true);
    ui::SetPlainText(cache, text, settings.defFont, settings.defSize);
    clipboard.Close();
    watcher_->PassOn();
    if (textIsRepeat(remembered)) return false;
    facts.kind = textKind;
    facts.size = static_cast<std::int64_t>(ui::SaveRtf(cache).size());
    return true;
  };
  auto nameFromText = [&](const std::string& text) {
    facts.name = NameFromText(text);
    if (facts.url.empty()) facts.url = UrlFromName(facts.name);
  };
  auto readPicture = [&](ClipKind pictureKind) {
    if (pictureKind == ClipKind::Bitmap) {
      auto dib = ReadDib(clipboard);
      if (!dib) return false;
      ImageCache_ = {ClipKind::Bitmap, BmpFileFromDib(dib->dib)};
      facts.name = ImageName(dib->width, dib->height);
    } else {
      auto emf = ReadEnhMetafile(clipboard);
      if (!emf) return false;
      ImageCache_ = {ClipKind::Metafile, std::move(emf->emf)};
      facts.name = ImageName(emf->width, emf->height);
    }
    // A picture that does not decode (a bitmap of no size) is not a clip.
    if (ImageCache_.bytes.empty()) return false;
    facts.kind = pictureKind;
    facts.size = static_cast<std::int64_t>(ImageCache_.bytes.size());
    return true;
  };

  switch (*kind) {
    case ClipKind::Rtf: {
      const std::string remembered = ui::GetPlainText(cache);
      ui::SetTextMode(cache, true);
      if (!PasteRichText(clipboard, cache)) {
        ui::SetText(cache, remembered);
        return;
      }
      if (textIsRepeat(remembered)) return;
      facts.kind = ClipKind::Rtf;
      facts.size = static_cast<std::int64_t>(ui::SaveRtf(cache).size());
      if (auto unicode = ReadUnicodeText(clipboard)) {
        nameFromText(*unicode);
      } else {
        // Rich text without plain text is taken as the picture beside it.
        auto pictureKind = ChooseImageKind(AvailableContent());
        if (!pictureKind || !readPicture(*pictureKind)) return;
      }
      break;
    }
    case ClipKind::Text: {
      auto unicode = ReadUnicodeText(clipboard);
      if (!unicode || !takeText(*unicode, ClipKind::Text)) return;
      nameFromText(ui::GetPlainText(cache));
      break;
    }
    case ClipKind::Bitmap:
    case ClipKind::Metafile:
      if (!readPicture(*kind)) return;
      break;
    case ClipKind::DropFiles: {
      auto list = ReadDroppedFiles(clipboard);
      if (!list || !takeText(*list, ClipKind::DropFiles)) return;
      facts.name = DroppedFilesName(*list);
      break;
    }
  }
  clipboard.Close();
  watcher_->PassOn();
  if (ExceedsSizeLimit(SizeLimitsFrom(settings), facts.kind, facts.size)) return;
  FileClip(std::move(facts));
}

void Capture::FileClip(ClipFacts facts) {
  // With no rules yet every clip takes the outcome "no rule matched": the
  // default category, no action.
  facts.categoryId = host_.DefaultCategoryId();
  StoreClip(facts);
  const store::Settings& settings = host_.Settings();
  if (settings.playWav == "1" && !settings.wavFile.empty())
    PlaySoundW(Widen(settings.wavFile).c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT);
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
  StoreClip(facts);
  return true;
}

void Capture::StoreClip(const ClipFacts& facts) {
  store::Database& db = host_.Store();
  HWND cache = host_.EditCache();
  platform::win::WinClock clock;
  const std::string date = ClipDateText(clock.Now(), LocaleLongTime());
  const store::Bytes payload = IsImageKind(facts.kind) ? ImageCache_.bytes : ui::SaveRtf(cache);

  std::optional<std::int64_t> clipId;
  bool inserted = false;
  if (appendOn_ && facts.kind == ClipKind::Text) {
    if (auto target = NewestClipOfCategory(db, facts.categoryId)) {
      // The older text, a line break and the new text, as plain text.
      const std::string added = ui::GetPlainText(cache);
      ui::LoadRtf(cache, store::ReadPayload(db, *target));
      ui::SetText(cache, ui::GetPlainText(cache) + "\r\n" + added);
      store::ReplacePayload(db, *target, ui::SaveRtf(cache));
      clipId = target;
    }
  }
  if (!clipId) {
    NewClipRow row{facts.categoryId, facts.name, facts.size, date, facts.window,
                   std::string(TypeName(facts.kind)), facts.url};
    std::istringstream stream(std::string(payload.begin(), payload.end()));
    clipId = InsertClip(db, row, stream);
    inserted = true;
  }
  if (!facts.notes.empty()) SetClipNotes(db, *clipId, facts.notes);
  host_.ClipStored(*clipId, facts, date, inserted);
}

}  // namespace capture::win
