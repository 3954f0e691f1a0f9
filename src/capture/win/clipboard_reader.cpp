#include "capture/win/clipboard_reader.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "capture/clip_storage.h"
#include "text/win/wide.h"
#include "ui/gdi.h"

namespace capture::win {

namespace {

// Holds a clipboard memory block locked for as long as it is read.
class GlobalLockGuard {
 public:
  // When the handle is null or the lock fails, data_ stays null: Size() then gives 0 and the
  // destructor leaves out the unlock, which must match a lock that succeeded.
  explicit GlobalLockGuard(HANDLE memory)
      : memory_(memory), data_(memory ? GlobalLock(memory) : nullptr) {}
  ~GlobalLockGuard() {
    if (data_) GlobalUnlock(memory_);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

  const std::uint8_t* Data() const { return static_cast<const std::uint8_t*>(data_); }
  // The system may round an allocation up, so this can exceed what the copying program wrote.
  // Readers that need the exact end must find it in the data.
  std::size_t Size() const { return data_ ? GlobalSize(memory_) : 0; }

 private:
  HANDLE memory_;
  void* data_;
};

// Cuts at the first zero byte, so 7B 7D 00 00 becomes the two bytes 7B 7D. Data without a zero
// byte is returned whole.
Bytes UpToNul(Bytes bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0) {
      bytes.resize(i);
      break;
    }
  }
  return bytes;
}

}  // namespace

// ---- Opener ---------------------------------------------------------------------

ClipboardOpener::ClipboardOpener(HWND opener, int attempts, Pause pause)
    : opener_(opener), attempts_(attempts < 1 ? 1 : attempts), pause_(std::move(pause)) {
  // A failure does not throw, so the owner has to ask IsOpen(). An attempts value below 1 has
  // already become 1, so there is at least one try.
  Open();
}

ClipboardOpener::~ClipboardOpener() { Close(); }

// Takes the open flag away from the source, so that only one of the two objects closes the
// clipboard.
ClipboardOpener::ClipboardOpener(ClipboardOpener&& other) noexcept
    : opener_(other.opener_),
      attempts_(other.attempts_),
      pause_(std::move(other.pause_)),
      open_(std::exchange(other.open_, false)) {}

ClipboardOpener& ClipboardOpener::operator=(ClipboardOpener&& other) noexcept {
  if (this != &other) {
    // Gives up our own hold first; once open_ is overwritten, nothing would remember to close it.
    Close();
    opener_ = other.opener_;
    attempts_ = other.attempts_;
    pause_ = std::move(other.pause_);
    open_ = std::exchange(other.open_, false);
  }
  return *this;
}

bool ClipboardOpener::Open() {
  if (open_) return true;
  for (int attempt = 1; attempt <= attempts_; ++attempt) {
    if (OpenClipboard(opener_)) {
      open_ = true;
      return true;
    }
    if (attempt == attempts_) break;
    if (pause_) {
      pause_(attempt);
    } else {
      Sleep(PauseMilliseconds(attempt));
    }
  }
  return false;
}

void ClipboardOpener::Close() {
  if (open_) {
    CloseClipboard();
    open_ = false;
  }
}

// ---- Presence ----------------------------------------------------------------------

UINT RegisteredFormat(std::wstring_view name) {
  // Registering a name that already exists returns the existing id, so this serves as a lookup
  // too. The copy to a wstring supplies the terminating NUL that a string_view need not have.
  return RegisterClipboardFormatW(std::wstring(name).c_str());
}

// Format 0 is what a failed registration gives, and it counts as absent.
bool HasFormat(UINT format) { return format != 0 && IsClipboardFormatAvailable(format); }

bool HasText() {
  return HasFormat(CF_UNICODETEXT) || HasFormat(CF_TEXT) || HasFormat(CF_OEMTEXT);
}

bool HasRichText() { return HasFormat(RegisteredFormat(L"Rich Text Format")); }

bool HasBitmap() { return HasFormat(CF_BITMAP) || HasFormat(CF_DIB) || HasFormat(CF_DIBV5); }

bool HasMetafile() { return HasFormat(CF_METAFILEPICT) || HasFormat(CF_ENHMETAFILE); }

bool HasDroppedFiles() { return HasFormat(CF_HDROP); }

bool HasHtml() { return HasFormat(RegisteredFormat(L"HTML Format")); }

UINT PictureFileFormat(EncodedFormat format) {
  const wchar_t* names[2] = {L"PNG", L"image/png"};
  if (format == EncodedFormat::Jpeg) {
    names[0] = L"JFIF";
    names[1] = L"image/jpeg";
  } else if (format == EncodedFormat::Gif) {
    names[0] = L"GIF";
    names[1] = L"image/gif";
  }
  for (const wchar_t* name : names) {
    const UINT id = RegisteredFormat(name);
    if (HasFormat(id)) return id;
  }
  return 0;
}

ClipboardContent AvailableContent() {
  ClipboardContent content;
  content.richText = HasRichText();
  content.text = HasText();
  content.bitmap = HasBitmap();
  content.metafile = HasMetafile();
  content.droppedFiles = HasDroppedFiles();
  content.png = PictureFileFormat(EncodedFormat::Png) != 0;
  content.jpeg = PictureFileFormat(EncodedFormat::Jpeg) != 0;
  content.gif = PictureFileFormat(EncodedFormat::Gif) != 0;
  content.html = HasHtml();
  return content;
}

// ---- Readers -------------------------------------------------------------------------

std::vector<UINT> AvailableFormats(const ClipboardOpener& clipboard) {
  std::vector<UINT> formats;
  if (!clipboard.IsOpen()) return formats;
  // Starting from 0 asks for the first format, and 0 comes back after the last one. An error also
  // gives 0 and simply ends the list.
  UINT format = 0;
  while ((format = EnumClipboardFormats(format)) != 0) formats.push_back(format);
  return formats;
}

std::optional<Bytes> ReadFormatBytes(const ClipboardOpener& clipboard, UINT format) {
  if (!clipboard.IsOpen() || format == 0) return std::nullopt;
  // The clipboard keeps ownership of this handle: it must not be freed, and it is not to be used
  // after the clipboard closes, hence the copy below. The call can make the copying program render
  // the format now, so it may fail even for a format that is listed.
  HANDLE memory = GetClipboardData(format);
  if (!memory) return std::nullopt;
  GlobalLockGuard lock(memory);
  if (!lock.Data()) return std::nullopt;
  return Bytes(lock.Data(), lock.Data() + lock.Size());
}

std::optional<Bytes> ReadHtmlFormat(const ClipboardOpener& clipboard) {
  return ReadFormatBytes(clipboard, RegisteredFormat(L"HTML Format"));
}

std::optional<std::string> ReadUnicodeText(const ClipboardOpener& clipboard) {
  const std::optional<Bytes> bytes = ReadFormatBytes(clipboard, CF_UNICODETEXT);
  if (!bytes) return std::nullopt;
  return TextFromUtf16Bytes(*bytes);
}

std::optional<Bytes> ReadRichText(const ClipboardOpener& clipboard) {
  std::optional<Bytes> bytes = ReadFormatBytes(clipboard, RegisteredFormat(L"Rich Text Format"));
  if (!bytes) return std::nullopt;
  return UpToNul(std::move(*bytes));
}

std::optional<DibPicture> ReadDib(const ClipboardOpener& clipboard) {
  if (!clipboard.IsOpen()) return std::nullopt;
  if (IsClipboardFormatAvailable(CF_DIB)) {
    if (std::optional<Bytes> bytes = ReadFormatBytes(clipboard, CF_DIB)) {
      if (const std::optional<DibLayout> layout = InspectDib(*bytes)) {
        // Drops any surplus of the memory block behind the picture, so the DIB ends with its last
        // pixel row.
        bytes->resize(layout->totalSize);
        return DibPicture{std::move(*bytes), layout->width, layout->height};
      }
    }
  }
  // Also reached when CF_DIB was listed but could not be read or did not pass InspectDib.
  if (IsClipboardFormatAvailable(CF_BITMAP)) {
    if (HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))) {
      return DibFromBitmap(bitmap);
    }
  }
  return std::nullopt;
}

std::optional<DibPicture> DibFromBitmap(HBITMAP bitmap) {
  BITMAP facts{};
  if (!bitmap || GetObjectW(bitmap, sizeof facts, &facts) != sizeof facts) return std::nullopt;
  if (facts.bmWidth <= 0 || facts.bmHeight <= 0) return std::nullopt;

  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = facts.bmWidth;
  header.biHeight = facts.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = facts.bmBitsPixel * facts.bmPlanes > 24 ? 32 : 24;
  header.biCompression = BI_RGB;
  // Each row is padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
  // = 4 units, so 16 bytes. The 64-bit arithmetic keeps large dimensions from wrapping before the
  // limit below is tested.
  const std::uint64_t stride = (static_cast<std::uint64_t>(facts.bmWidth) * header.biBitCount + 31) / 32 * 4;
  const std::uint64_t bitsSize = stride * static_cast<std::uint64_t>(facts.bmHeight);
  if (bitsSize > 0x7FFFFFFF) return std::nullopt;
  header.biSizeImage = static_cast<DWORD>(bitsSize);

  Bytes dib(sizeof header + static_cast<std::size_t>(bitsSize));
  // GetDIBits may write a colour table after the header for some depths; a
  // BITMAPINFO with room for it keeps that write inside our memory.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header = header;
  ui::ScreenDc screen;
  if (!screen.Get()) return std::nullopt;
  const int lines = GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(facts.bmHeight),
                              dib.data() + sizeof header, reinterpret_cast<BITMAPINFO*>(&info),
                              DIB_RGB_COLORS);
  // A partial copy is refused, as the missing rows would stay zero bytes.
  if (lines != facts.bmHeight) return std::nullopt;
  // Keep the header we asked for: the bits are in exactly that layout.
  std::memcpy(dib.data(), &header, sizeof header);
  return DibPicture{std::move(dib), facts.bmWidth, facts.bmHeight};
}

std::optional<EmfPicture> ReadEnhMetafile(const ClipboardOpener& clipboard) {
  if (!clipboard.IsOpen() || !IsClipboardFormatAvailable(CF_ENHMETAFILE)) return std::nullopt;
  // The handle belongs to the clipboard; it is only read here.
  return EmfFromHandle(static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE)));
}

// Asks for the size first, then fetches the bytes, and refuses a second answer that differs from
// the first. The handle is not deleted here and stays with its owner.
std::optional<EmfPicture> EmfFromHandle(HENHMETAFILE metafile) {
  if (!metafile) return std::nullopt;
  const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
  if (size == 0) return std::nullopt;
  Bytes emf(size);
  if (GetEnhMetaFileBits(metafile, size, emf.data()) != size) return std::nullopt;
  const std::optional<PictureSize> pictureSize = EmfPictureSize(emf);
  if (!pictureSize) return std::nullopt;
  return EmfPicture{std::move(emf), pictureSize->width, pictureSize->height};
}

std::optional<std::string> ReadDroppedFiles(const ClipboardOpener& clipboard) {
  const std::optional<Bytes> block = ReadFormatBytes(clipboard, CF_HDROP);
  if (!block) return std::nullopt;
  return DroppedFilesText(*block);
}

std::optional<std::string> DroppedFilesText(const Bytes& block) {
  const std::optional<DroppedFileList> files = ParseDroppedFiles(block);
  if (!files) return std::nullopt;
  std::wstring list;
  for (const std::string& bytes : files->paths) {
    std::wstring path;
    if (files->wide) {
      // A wide path arrives as raw UTF-16 bytes in a std::string, two to a character: 6 bytes make
      // 3 characters. Copying the bytes avoids any demand on their alignment.
      path.resize(bytes.size() / 2);
      std::memcpy(path.data(), bytes.data(), path.size() * sizeof(wchar_t));
    } else {
      // The first call only measures. An empty path, or one that fails to convert, measures 0 and
      // leaves just a line break in the list.
      const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
      path.resize(static_cast<std::size_t>(length > 0 ? length : 0));
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), path.data(), length);
    }
    // Takes at most 255 UTF-16 units: a path of 260 loses its last 5, a shorter one is taken
    // whole.
    list.append(path, 0, kDroppedPathLength);
    list += L"\r\n";
  }
  return Narrow(list);
}

RecordMarks ReadRecordMarks(const ClipboardOpener& clipboard) {
  // Looked at first at every copy: registered once, as a format's number
  // stays for the session (a failed registration is tried again).
  static std::atomic<UINT> excludeId{0}, ignoreId{0}, historyId{0};
  const auto registered = [](std::atomic<UINT>& id, std::string_view name) {
    UINT known = id.load(std::memory_order_relaxed);
    if (known == 0) id.store(known = RegisteredFormat(Widen(name)), std::memory_order_relaxed);
    return known;
  };
  const UINT exclude = registered(excludeId, kExcludeFromMonitorFormat);
  const UINT ignore = registered(ignoreId, kViewerIgnoreFormat);
  const UINT history = registered(historyId, kHistoryFormat);
  RecordMarks marks;
  marks.excludeFromMonitor = HasFormat(exclude);
  marks.viewerIgnore = HasFormat(ignore);
  if (HasFormat(history)) {
    if (const std::optional<Bytes> bytes = ReadFormatBytes(clipboard, history)) {
      marks.includeInHistory = DwordFromBytes(*bytes);
    }
  }
  return marks;
}

}  // namespace capture::win
