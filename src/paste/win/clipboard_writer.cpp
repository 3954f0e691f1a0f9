#include "paste/win/clipboard_writer.h"

#include <richedit.h>

#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "capture/clip_storage.h"
#include "capture/win/clipboard_reader.h"
#include "paste/file_drop.h"
#include "text/lines.h"
#include "text/rtf.h"
#include "text/win/wide.h"
#include "ui/rich_edit.h"
#include "ui/gdi.h"

namespace paste::win {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct GlobalTraits {
  static void Close(HGLOBAL h) { GlobalFree(h); }
};
using UniqueGlobal = ui::UniqueHandle<HGLOBAL, GlobalTraits>;
using UniquePalette = ui::UniqueHandle<HPALETTE, ui::GdiTraits>;

// Switches the hidden editor to rich text for as long as it lives, and back
// to plain text on every path.
class RichTextMode {
 public:
  explicit RichTextMode(HWND edit) : edit_(edit) { ui::SetTextMode(edit_, true); }
  ~RichTextMode() { ui::SetTextMode(edit_, false); }
  RichTextMode(const RichTextMode&) = delete;
  RichTextMode& operator=(const RichTextMode&) = delete;

 private:
  HWND edit_;
};

// Opens the clipboard and empties it, so that `owner` owns what is put there.
class ClipboardWriter {
 public:
  explicit ClipboardWriter(HWND owner) : clipboard_(owner) {
    if (!clipboard_.IsOpen()) throw std::runtime_error("Cannot open clipboard");
    EmptyClipboard();
  }

  // The clipboard owns the data once it has taken it.
  template <typename Handle, typename Traits>
  void Put(UINT format, ui::UniqueHandle<Handle, Traits>& data) {
    if (!SetClipboardData(format, data.Get())) throw std::runtime_error("Cannot write to clipboard");
    data.Release();
  }

 private:
  capture::win::ClipboardOpener clipboard_;
};

// A moveable, zero-filled, shareable global block holding the bytes.
UniqueGlobal GlobalBlock(const void* data, std::size_t size) {
  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size));
  void* target = block ? GlobalLock(block.Get()) : nullptr;
  if (!target) throw std::bad_alloc();
  std::memcpy(target, data, size);
  GlobalUnlock(block.Get());
  return block;
}

// The text in the system's ANSI code page; characters it lacks become '?'.
std::string AnsiFromUtf8(const std::string& utf8) {
  const std::wstring wide = Widen(utf8);
  if (wide.empty() || wide.size() > INT_MAX) return std::string();
  const int wideLength = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, ansi.data(), length, nullptr, nullptr);
  return ansi;
}

// A bitmap of the screen's format with the same picture: the clipboard's
// bitmap must not depend on memory of our process, as a DIB section does.
ui::UniqueBitmap DeviceBitmapCopy(HBITMAP bitmap) {
  BITMAP facts{};
  if (!GetObjectW(bitmap, sizeof facts, &facts)) throw std::runtime_error("The picture cannot be read.");
  ui::ScreenDc screen;
  ui::UniqueBitmap copy(CreateCompatibleBitmap(screen.Get(), facts.bmWidth, facts.bmHeight));
  if (!copy) throw std::bad_alloc();
  ui::BitmapDc from(bitmap);
  ui::BitmapDc to(copy.Get());
  if (!from.Ready() || !to.Ready() ||
      !BitBlt(to.Get(), 0, 0, facts.bmWidth, facts.bmHeight, from.Get(), 0, 0, SRCCOPY))
    throw std::runtime_error("The picture cannot be read.");
  return copy;
}

// The colour table of a DIB section as a palette; none for other bitmaps.
UniquePalette PaletteOf(HBITMAP bitmap) {
  DIBSECTION section{};
  if (GetObjectW(bitmap, sizeof section, &section) != sizeof section || section.dsBmih.biBitCount > 8)
    return {};
  RGBQUAD colours[256];
  UINT count = 0;
  {
    ui::BitmapDc dc(bitmap);
    if (dc.Ready()) count = GetDIBColorTable(dc.Get(), 0, 256, colours);
  }
  if (count == 0) return {};
  struct {
    WORD version = 0x300;
    WORD count = 0;
    PALETTEENTRY entries[256];
  } palette;
  palette.count = static_cast<WORD>(count);
  for (UINT i = 0; i < count; ++i) {
    palette.entries[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
  }
  return UniquePalette(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&palette)));
}

}  // namespace

ui::UniqueBitmap BitmapFromBmpFile(const Bytes& bmp) {
  static constexpr char kUnreadable[] = "The clip's picture is not a bitmap that can be read.";
  const Bytes dib = capture::DibFromBmpFile(bmp);
  const std::optional<capture::DibLayout> layout = capture::InspectDib(dib);
  if (!layout) throw std::runtime_error(kUnreadable);

  // The section takes the picture's header, colour table and any colour
  // profile after it. A DIB section cannot hold compressed bits, so a
  // compressed picture's header is marked uncompressed and GDI decodes into it.
  Bytes sectionInfo = dib;
  if (layout->headerSize >= sizeof(BITMAPINFOHEADER)) {
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(sectionInfo.data());
    if (header->biCompression == BI_RLE8 || header->biCompression == BI_RLE4) {
      header->biCompression = BI_RGB;
      header->biSizeImage = 0;
    }
  }
  ui::ScreenDc screen;
  void* bits = nullptr;
  ui::UniqueBitmap section(CreateDIBSection(screen.Get(),
                                            reinterpret_cast<const BITMAPINFO*>(sectionInfo.data()),
                                            DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!section) throw std::runtime_error(kUnreadable);
  if (SetDIBits(screen.Get(), section.Get(), 0, static_cast<UINT>(layout->height),
                dib.data() + layout->bitsOffset, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                DIB_RGB_COLORS) == 0)
    throw std::runtime_error(kUnreadable);
  return section;
}

ui::UniqueEnhMetafile EnhMetafileFromBytes(const Bytes& emf) {
  static constexpr char kUnreadable[] = "The clip's picture is not a metafile that can be read.";
  // The header check keeps the system from reading past the bytes.
  if (!capture::EmfPictureSize(emf) || emf.size() > UINT_MAX) throw std::runtime_error(kUnreadable);
  ui::UniqueEnhMetafile metafile(SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data()));
  if (!metafile) throw std::runtime_error(kUnreadable);
  return metafile;
}

namespace {

// The picture as a packed DIB of 24 bits a pixel (header and bits), as
// CF_DIB carries it.
UniqueGlobal PackedDib(HBITMAP bitmap) {
  static constexpr char kUnreadable[] = "The picture cannot be read.";
  BITMAP facts{};
  if (!GetObjectW(bitmap, sizeof facts, &facts) || facts.bmWidth <= 0 || facts.bmHeight <= 0)
    throw std::runtime_error(kUnreadable);
  const std::uint64_t stride = (static_cast<std::uint64_t>(facts.bmWidth) * 24 + 31) / 32 * 4;
  const std::uint64_t image = stride * static_cast<std::uint64_t>(facts.bmHeight);
  const std::uint64_t total = sizeof(BITMAPINFOHEADER) + image;
  if (total > MAXDWORD || total > SIZE_MAX) throw std::bad_alloc();

  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<std::size_t>(total)));
  auto* info = block ? static_cast<BITMAPINFO*>(GlobalLock(block.Get())) : nullptr;
  if (!info) throw std::bad_alloc();
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = facts.bmWidth;
  info->bmiHeader.biHeight = facts.bmHeight;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biSizeImage = static_cast<DWORD>(image);
  int lines;
  {
    ui::ScreenDc screen;
    lines = GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(facts.bmHeight),
                      reinterpret_cast<std::uint8_t*>(info) + sizeof(BITMAPINFOHEADER), info,
                      DIB_RGB_COLORS);
  }
  GlobalUnlock(block.Get());
  if (lines != facts.bmHeight) throw std::runtime_error(kUnreadable);
  return block;
}

}  // namespace

void WriteBitmapToClipboard(HWND owner, HBITMAP bitmap) {
  ui::UniqueBitmap copy = DeviceBitmapCopy(bitmap);
  UniquePalette palette = PaletteOf(bitmap);
  // CF_DIB beside CF_BITMAP: a 64-bit Windows makes one from the other for
  // every reader, but under Wine's WoW64 a 64-bit reader (Wine's own bridge
  // to X among them) cannot read a 32-bit program's CF_BITMAP.
  UniqueGlobal dib = PackedDib(bitmap);
  ClipboardWriter clipboard(owner);
  clipboard.Put(CF_BITMAP, copy);
  clipboard.Put(CF_DIB, dib);
  if (palette) clipboard.Put(CF_PALETTE, palette);
}

namespace {

// The text, and the RTF document beside it unless it is empty, in one change.
void PutTextAndRichText(HWND owner, const std::string& plainUtf8, Bytes rich) {
  const std::wstring plain = Widen(plainUtf8);
  UniqueGlobal text = GlobalBlock(plain.c_str(), (plain.size() + 1) * sizeof(wchar_t));
  UniqueGlobal rtf;
  if (!rich.empty()) {
    rich.push_back(0);  // readers take the document up to its NUL
    rtf = GlobalBlock(rich.data(), rich.size());
  }
  ClipboardWriter clipboard(owner);
  clipboard.Put(CF_UNICODETEXT, text);
  if (rtf) clipboard.Put(RegisterClipboardFormatW(CF_RTF), rtf);
}

}  // namespace

bool WriteClipToClipboard(HWND owner, HWND editCache, const std::string& type, const Bytes& payload) {
  if (type == "Bitmap") {
    WriteBitmapToClipboard(owner, BitmapFromBmpFile(payload).Get());
    return true;
  }
  if (type == "Metafile") {
    ui::UniqueEnhMetafile metafile = EnhMetafileFromBytes(payload);
    ClipboardWriter clipboard(owner);
    clipboard.Put(CF_ENHMETAFILE, metafile);
    return true;
  }

  const bool textKind = type == "Text" || type == "RTF";
  const std::string_view stored(reinterpret_cast<const char*>(payload.data()), payload.size());
  // The editor takes tens of milliseconds to read and write even a short
  // document, and minutes over megabytes. A document whose text our reader
  // gives as the editor would goes out without it, as stored; so does any
  // long one: its plain text, and the document when it is safe to read.
  if (textKind && (payload.size() > text::kControlDocumentLimit || text::ReaderMatchesControl(stored))) {
    const bool safe = text::CheckRtf(stored) == text::RtfCheck::Safe;
    PutTextAndRichText(owner, text::PlainTextOfPayload(stored), safe ? payload : Bytes());
    return true;
  }
  const RichTextMode richText(editCache);
  // What the editor could read of a damaged document is what the viewer
  // shows too, so that is what goes on the clipboard.
  ui::LoadRtf(editCache, payload);
  if (textKind) {
    PutTextAndRichText(owner, ui::GetPlainText(editCache), ui::SaveRtf(editCache));
    return true;
  }
  if (type == "Drop Files") {
    std::vector<std::string> names = text::TextLines(ui::GetPlainText(editCache));
    if (names.empty()) return false;
    for (std::string& name : names) name = AnsiFromUtf8(name);
    const Bytes list = FileDropBlock(names);
    UniqueGlobal block = GlobalBlock(list.data(), list.size());
    ClipboardWriter clipboard(owner);
    clipboard.Put(CF_HDROP, block);
    return true;
  }
  return false;
}

}  // namespace paste::win
