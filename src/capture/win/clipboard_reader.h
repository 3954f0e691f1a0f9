// Reading the Windows clipboard for capture: an opener that waits a moment
// for another program to let go of the clipboard, and readers for the
// formats a clip is made from. Every reader tolerates missing or malformed
// data: it gives an empty result and never reads past the data.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_core.h"
#include "capture/encoded_picture.h"

namespace capture::win {

using Bytes = std::vector<std::uint8_t>;

// Opens the clipboard for the given window and closes it on every path.
// Another program may hold the clipboard open for a moment right after it
// has changed it, so a failed open is tried again after a short pause; after
// the last try the clipboard "cannot be opened" and IsOpen() is false.
class ClipboardOpener {
 public:
  // The first pauses are short: a listener beside us holds the clipboard a
  // millisecond or two to read a copy, and under Wine the next copy of a
  // burst from a Linux program can take it over within one long pause. The
  // tries together wait half a second, for an owner slow to render.
  static constexpr int kQuickPauses = 10;
  static constexpr DWORD kQuickPauseMilliseconds = 1;
  static constexpr DWORD kPauseMilliseconds = 10;
  static constexpr int kAttempts = 1 + kQuickPauses + 49;
  // The default pause after the given failed try (from 1).
  static constexpr DWORD PauseMilliseconds(int failedAttempt) {
    return failedAttempt <= kQuickPauses ? kQuickPauseMilliseconds : kPauseMilliseconds;
  }
  // Called between two tries with the number of the try that failed (from 1);
  // the default sleeps PauseMilliseconds(failedAttempt). Tests pass their own.
  using Pause = std::function<void(int failedAttempt)>;

  explicit ClipboardOpener(HWND opener, int attempts = kAttempts, Pause pause = {});
  ~ClipboardOpener();
  ClipboardOpener(ClipboardOpener&& other) noexcept;
  ClipboardOpener& operator=(ClipboardOpener&& other) noexcept;
  ClipboardOpener(const ClipboardOpener&) = delete;
  ClipboardOpener& operator=(const ClipboardOpener&) = delete;

  bool IsOpen() const { return open_; }
  // Opens again after Close(), with the same window and tries.
  bool Open();
  void Close();

 private:
  HWND opener_ = nullptr;
  int attempts_ = kAttempts;
  Pause pause_;
  bool open_ = false;
};

// ---- What is on the clipboard (the clipboard need not be open) -------------

// The id of a registered format ("HTML Format", "Rich Text Format" …); 0 when
// the name cannot be registered.
UINT RegisteredFormat(std::wstring_view name);
bool HasFormat(UINT format);
// Unicode text, or 8-bit text from which the system makes it.
bool HasText();
bool HasRichText();
bool HasBitmap();
// A metafile picture in either form; the system converts between them.
bool HasMetafile();
bool HasDroppedFiles();
bool HasHtml();
// The format a picture file is offered under: "PNG", "JFIF" or "GIF", as
// Windows programs and Wine's bridge to X name them, or the MIME type
// ("image/png" …) some programs register; 0 when neither is on the clipboard.
UINT PictureFileFormat(EncodedFormat format);
// The presence facts that decide the kind of the clip.
ClipboardContent AvailableContent();

// ---- Readers for an open clipboard ---------------------------------------------
// Each gives nullopt (or empty) when the opener is not open.

// Every format on the clipboard, in the clipboard's order.
std::vector<UINT> AvailableFormats(const ClipboardOpener& clipboard);

// The bytes of a memory-based format, exactly as large as the system says.
std::optional<Bytes> ReadFormatBytes(const ClipboardOpener& clipboard, UINT format);

// The "HTML Format" data as it is (UTF-8 text with its header).
std::optional<Bytes> ReadHtmlFormat(const ClipboardOpener& clipboard);

// CF_UNICODETEXT up to its first NUL, as UTF-8.
std::optional<std::string> ReadUnicodeText(const ClipboardOpener& clipboard);

// The "Rich Text Format" data up to its first NUL.
std::optional<Bytes> ReadRichText(const ClipboardOpener& clipboard);

struct DibPicture {
  Bytes dib;  // a packed DIB as CF_DIB carries it
  int width = 0;
  int height = 0;
};

// The bitmap: CF_DIB when it is there and whole, else CF_BITMAP converted
// with GetDIBits.
std::optional<DibPicture> ReadDib(const ClipboardOpener& clipboard);
// A packed DIB of a device-dependent bitmap: 24 bits per pixel for bitmaps of
// up to 24 bits, 32 for deeper ones, bottom-up, BI_RGB. The bitmap must not
// be selected into a device context.
std::optional<DibPicture> DibFromBitmap(HBITMAP bitmap);

struct EmfPicture {
  Bytes emf;  // the enhanced metafile as GetEnhMetaFileBits gives it
  int width = 0;
  int height = 0;
};

// CF_ENHMETAFILE, which the system makes from CF_METAFILEPICT when needed.
// Width and height as EmfPictureSize works them out.
std::optional<EmfPicture> ReadEnhMetafile(const ClipboardOpener& clipboard);
std::optional<EmfPicture> EmfFromHandle(HENHMETAFILE metafile);

// The longest path kept of a dropped file, in characters.
constexpr UINT kDroppedPathLength = 255;

// The paths of CF_HDROP, each cut to 255 characters and followed by CR LF.
// A block whose file list does not lie wholly inside it gives nullopt; an
// empty list gives the empty text.
std::optional<std::string> ReadDroppedFiles(const ClipboardOpener& clipboard);
// The same list from a CF_HDROP block copied off the clipboard; 8-bit paths
// are in the system's code page.
std::optional<std::string> DroppedFilesText(const Bytes& block);

// The marks that ask monitors not to record the copy.
RecordMarks ReadRecordMarks(const ClipboardOpener& clipboard);

}  // namespace capture::win
