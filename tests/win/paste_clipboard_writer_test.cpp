// Stored clips written to the real clipboard and read back with the plain
// Win32 calls another program would use.
#include <windows.h>
#include <richedit.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/clip_storage.h"
#include "capture/win/clipboard_reader.h"
#include "paste/win/clipboard_writer.h"
#include "pixels.h"
#include "text/rtf.h"
#include "text/win/wide.h"
#include "ui/rich_edit.h"
#include "ui/window.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using capture::win::ClipboardOpener;
using paste::win::WriteClipToClipboard;

// Stands for content that a failed write must not touch; ExpectEarlierTextStays compares against
// it.
constexpr char kEarlierText[] = "earlier text";

// No terminating NUL is added, so the payload is exactly the characters of the string.
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- Pictures the test makes ------------------------------------------------------

// A BMP file of a packed DIB: the header, the colour table and the bits.
Bytes BmpFile(int width, int height, WORD bitCount, DWORD compression,
              const std::vector<RGBQUAD>& colours, const Bytes& bits) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bitCount;
  header.biCompression = compression;
  // Run-length data has no size that follows from width and height, so its length has to be stated
  // here.
  header.biSizeImage = static_cast<DWORD>(bits.size());
  // Zero for the 24-bit pictures, which have no colour table.
  header.biClrUsed = static_cast<DWORD>(colours.size());
  Bytes dib(sizeof header + colours.size() * sizeof(RGBQUAD));
  std::memcpy(dib.data(), &header, sizeof header);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!colours.empty()) std::memcpy(dib.data() + sizeof header, colours.data(), colours.size() * sizeof(RGBQUAD));
  dib.insert(dib.end(), bits.begin(), bits.end());
  return capture::BmpFileFromDib(dib);
}

// Three by two pixels. The top row (stored last) red, green, blue; the bottom
// row white, black, and an odd colour.
Bytes Bmp24() {
  // Three pixels take 9 bytes, and rows are padded to a multiple of four, so each has 12. The
  // bytes 0x56, 0x34, 0x12 are blue, green, red, which reads back as RGB(0x12, 0x34, 0x56).
  const Bytes bits = {
      0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x56, 0x34, 0x12, 0, 0, 0,  // bottom row, BGR, padded
      0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,  // top row
  };
  return BmpFile(3, 2, 24, BI_RGB, {}, bits);
}

// The same picture stored top row first.
Bytes Bmp24TopDown() {
  const Bytes bits = {
      0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,
      0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x56, 0x34, 0x12, 0, 0, 0,
  };
  // A negative height marks the rows as stored from the top down.
  return BmpFile(3, -2, 24, BI_RGB, {}, bits);
}

// RGBQUAD starts with blue: {50, 100, 200} is red 200, green 100, blue 50.
const std::vector<RGBQUAD> kColours = {{30, 20, 10, 0}, {50, 100, 200, 0}, {255, 128, 0, 0}};

// Three by two pixels of a three-colour table: the top row colour 1, the
// bottom row 2, 2, 0.
Bytes Bmp8() {
  // One index per pixel, and each row of three padded to four bytes. The bottom row comes first:
  // 2, 2, 0 and a filler, then 1, 1, 1 and a filler.
  const Bytes bits = {2, 2, 0, 0, 1, 1, 1, 0};
  return BmpFile(3, 2, 8, BI_RGB, kColours, bits);
}

// The same picture run-length encoded: runs, end of line, end of picture.
Bytes BmpRle8() {
  // Read in pairs: two pixels of colour 2, one of colour 0, end of line (0, 0), three of colour 1,
  // end of picture (0, 1). That gives the rows of Bmp8.
  const Bytes bits = {2, 2, 1, 0, 0, 0, 3, 1, 0, 1};
  return BmpFile(3, 2, 8, BI_RLE8, kColours, bits);
}

// COLORREF has red in its lowest byte and RGBQUAD has blue first, so the parts are put in order
// before comparing with GetPixel.
COLORREF ColourOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// The header is taken from the original metafile, to be compared with the one that comes back from
// the clipboard.
struct EnhMetafileBytes {
  Bytes bytes;
  ENHMETAHEADER header{};
};

// A metafile of one rectangle.
EnhMetafileBytes RectangleMetafile() {
  // The frame is 20 by 10 mm. Giving it explicitly keeps it from being worked out from the
  // rectangle drawn.
  const RECT frame{0, 0, 2000, 1000};  // 0.01 mm
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  Rectangle(dc, 5, 6, 40, 30);
  ui::UniqueEnhMetafile metafile(CloseEnhMetaFile(dc));
  EnhMetafileBytes result;
  // Asks for the size first, then fetches that many bytes.
  result.bytes.resize(GetEnhMetaFileBits(metafile.Get(), 0, nullptr));
  GetEnhMetaFileBits(metafile.Get(), static_cast<UINT>(result.bytes.size()), result.bytes.data());
  GetEnhMetaFileHeader(metafile.Get(), sizeof result.header, &result.header);
  return result;
}

// The text as the system's ANSI code page gives it back.
std::wstring ThroughAnsi(const std::wstring& text) {
  char ansi[512];
  // A length of -1 takes the terminating NUL along, so `length` counts it and the way back ends
  // the wide string as well. The text has to fit in 512 units each way. Characters the code page
  // lacks come back replaced, so the expected value follows the machine the test runs on.
  const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
  wchar_t wide[512];
  MultiByteToWideChar(CP_ACP, 0, ansi, length, wide, 512);
  return wide;
}

// A free-standing rich edit (rich-text mode, as created).
ui::UniqueWindow NewRichEdit() {
  // The window class exists only once the rich edit library is loaded, which SetUp does first.
  return ui::UniqueWindow(CreateWindowExW(0, MSFTEDIT_CLASS, L"", ES_MULTILINE, 0, 0, 200, 100, nullptr,
                                          nullptr, nullptr, nullptr));
}

// Holds the clipboard open on a thread of its own while it lives.
class ClipboardHolder {
 public:
  // Returns only when the thread has tried to open the clipboard, so a test can count on it being
  // held from its next line on.
  ClipboardHolder() : held_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
                      release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this] {
      const bool opened = OpenClipboard(nullptr);
      // Signalled even if opening failed, since the constructor would otherwise wait forever.
      SetEvent(held_.Get());
      WaitForSingleObject(release_.Get(), INFINITE);
      // Closed by the thread that opened it, which is why the thread stays alive until the
      // release.
      if (opened) CloseClipboard();
    });
    WaitForSingleObject(held_.Get(), INFINITE);
  }
  ~ClipboardHolder() {
    // Signal, then join: when the destructor returns, the clipboard is closed and the thread no
    // longer uses the two events.
    SetEvent(release_.Get());
    thread_.join();
  }

 private:
  ui::UniqueKernelHandle held_, release_;
  std::thread thread_;
};

// ---- Fixture ---------------------------------------------------------------------

// The program's hidden editor and its window; the clipboard starts with text
// of another program's, which failed or empty writes must leave in place.
class PasteClipboardWriterTest : public ::testing::Test {
 protected:
  // The order matters: the library registers the class the editor needs, the owner must exist
  // before its child, and a rich edit accepts a new text mode only while it is empty.
  void SetUp() override {
    ASSERT_TRUE(ui::LoadRichEditLibrary());
    owner_ = ui::UniqueWindow(CreateWindowExW(0, L"STATIC", L"writer test", WS_OVERLAPPEDWINDOW, 0, 0,
                                              300, 200, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(owner_);
    editCache_ = CreateWindowExW(0, MSFTEDIT_CLASS, L"", WS_CHILD | ES_MULTILINE, 0, 0, 200, 100,
                                 Owner(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(editCache_);
    ASSERT_TRUE(ui::SetTextMode(editCache_, false));
    PutEarlierText();
  }
  void TearDown() override {
    // Emptied while the owner window still exists, so no test's data stays on the real clipboard.
    ClipboardOpener clipboard(Owner());
    if (clipboard.IsOpen()) EmptyClipboard();
  }

  HWND Owner() const { return owner_.Get(); }
  HWND EditCache() const { return editCache_; }

  bool EditCacheIsPlain() const {
    // The reply combines several flags, undo modes among them, so only the plain-text bit is
    // tested.
    return (SendMessageW(editCache_, EM_GETTEXTMODE, 0, 0) & TM_PLAINTEXT) != 0;
  }

  // Another window's text on the clipboard, as another program puts it.
  void PutEarlierText() {
    // Opened for the other window, so that EmptyClipboard makes that window the clipboard's owner.
    // ExpectEarlierTextStays relies on this.
    ClipboardOpener clipboard(other_.Get());
    ASSERT_TRUE(clipboard.IsOpen());
    EmptyClipboard();
    const std::wstring text = Widen(kEarlierText);
    // SetClipboardData needs movable memory. The terminator is included: 12 characters and a NUL
    // make 26 bytes.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    // On success the memory belongs to the system, so it is not freed here.
    ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, memory));
  }

  // The bytes of a memory format; nullopt when it is not there.
  std::optional<Bytes> ReadBytes(UINT format) const {
    ClipboardOpener clipboard(Owner());
    // The handle stays the clipboard's property and is good only while the clipboard is open, so
    // the bytes are copied before `clipboard` goes out of scope.
    HANDLE data = clipboard.IsOpen() ? GetClipboardData(format) : nullptr;
    const void* locked = data ? GlobalLock(data) : nullptr;
    // One test covers three cases: the clipboard did not open, the format is missing, or the
    // memory could not be locked.
    if (!locked) return std::nullopt;
    const auto* begin = static_cast<const std::uint8_t*>(locked);
    // GlobalSize may be more than was asked for at allocation, so there can be stray bytes after
    // the text. ReadText and ReadRtf therefore stop at the NUL.
    Bytes bytes(begin, begin + GlobalSize(data));
    GlobalUnlock(data);
    return bytes;
  }

  std::optional<std::string> ReadText() const {
    const std::optional<Bytes> bytes = ReadBytes(CF_UNICODETEXT);
    if (!bytes) return std::nullopt;
    const auto* text = reinterpret_cast<const wchar_t*>(bytes->data());
    // The search for the NUL is bounded by the block, so data without a terminator is not read
    // past its end.
    return Narrow(std::wstring_view(text, wcsnlen(text, bytes->size() / sizeof(wchar_t))));
  }

  // The "Rich Text Format" data up to its NUL.
  std::string ReadRtf() const {
    // Registering a known name returns its existing number. A missing format gives an empty
    // string, which then fails the check for the RTF opening.
    const std::optional<Bytes> bytes = ReadBytes(RegisterClipboardFormatW(CF_RTF));
    if (!bytes) return std::string();
    const auto* text = reinterpret_cast<const char*>(bytes->data());
    return std::string(text, strnlen(text, bytes->size()));
  }

  // A payload as the program stores text kinds: the editor's RTF document.
  static Bytes StoredTextPayload(const std::string& text) {
    // A separate editor makes the payload, so the editor under test is not touched before the
    // write. It is switched to rich text first, and the saved document carries the font given
    // here.
    ui::UniqueWindow edit = NewRichEdit();
    ui::SetTextMode(edit.Get(), true);
    ui::SetPlainText(edit.Get(), text, "Arial", 10);
    return ui::SaveRtf(edit.Get());
  }

  void ExpectEarlierTextStays(const std::string& label) {
    EXPECT_EQ(ReadText(), kEarlierText) << label;
    // The owner is checked as well as the text: a writer that emptied the clipboard and put the
    // same text back would have become its owner.
    EXPECT_NE(GetClipboardOwner(), Owner()) << label;
  }

 private:
  ui::UniqueWindow owner_;
  // Created with the fixture, before SetUp puts the earlier text on the clipboard in its name.
  ui::UniqueWindow other_{CreateWindowExW(0, L"STATIC", L"other program", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                          nullptr, nullptr, nullptr)};
  HWND editCache_ = nullptr;  // a child: it dies with the owner
};

// ---- Text and rich text ------------------------------------------------------------

TEST_F(PasteClipboardWriterTest, TextClipsGiveUnicodeTextAndRichText) {
  struct Case {
    const char* label;
    std::string type;
    Bytes payload;
    std::string text;
  };
  // The first blank after \b0 ends the control word and only the second is text, which gives "Bold
  // and plain". \par reads back as a line break.
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Bold\\b0  and plain\\par second}";
  std::string longText = "caf\xC3\xA9";
  // Grows line by line until the text alone exceeds the limit, so the RTF made from it is longer
  // still. Each line carries the length so far, so a lost or repeated part would show.
  while (longText.size() <= text::kControlDocumentLimit)
    longText += "\r\nline " + std::to_string(longText.size()) + std::string(60, '.');
  // The type name alone does not settle how the payload is read: under "Text" come RTF, UTF-8 and
  // ANSI bytes. A lone 0xE9 is not valid UTF-8 and so has to be taken as ANSI. The bare line feed
  // in the UTF-8 case is expected back as a full line end.
  const std::vector<Case> cases = {
      {"stored text", "Text", StoredTextPayload("one\r\ntwo \xE2\x82\xAC"), "one\r\ntwo \xE2\x82\xAC"},
      {"rich text", "RTF", BytesOf(rtf), "Bold and plain\r\nsecond"},
      {"rich text left under Text by the editor", "Text", BytesOf(rtf), "Bold and plain\r\nsecond"},
      {"plain UTF-8 bytes", "Text", BytesOf("Gr\xC3\xBC\xC3\x9F\x65\nline"), "Gr\xC3\xBC\xC3\x9F\x65\r\nline"},
      {"plain ANSI bytes", "Text", BytesOf("caf\xE9"), Narrow(ThroughAnsi(L"caf\u00E9"))},
      // Beyond the editor's limit the stored document itself goes out.
      {"long stored text", "Text", BytesOf(text::RtfFromPlainText(longText, "Arial", 10)), longText},
  };
  for (const Case& c : cases) {
    // Put back before each case, so text left by the previous case cannot pass for this one's
    // result.
    PutEarlierText();
    EXPECT_TRUE(WriteClipToClipboard(Owner(), EditCache(), c.type, c.payload)) << c.label;
    EXPECT_EQ(GetClipboardOwner(), Owner()) << c.label;
    EXPECT_EQ(ReadText(), c.text) << c.label;
    const std::string richText = ReadRtf();
    EXPECT_EQ(richText.rfind("{\\rtf", 0), 0u) << c.label;
    // The rich rendering holds the same text, not the document's markup.
    ui::UniqueWindow check = NewRichEdit();
    // Loaded into a fresh editor, so the check does not depend on the state of the one the writer
    // used.
    ASSERT_TRUE(ui::LoadRtf(check.Get(), BytesOf(richText))) << c.label;
    EXPECT_EQ(ui::GetPlainText(check.Get()), c.text) << c.label;
    // The editor is shared between writes, so each has to leave it in the plain mode it was found
    // in.
    EXPECT_TRUE(EditCacheIsPlain()) << c.label;
  }
}

// A document the core reads as the editor does goes out as stored, its
// text the editor's; others still go through the editor, and give its text.
TEST_F(PasteClipboardWriterTest, RichTextGoesOutAsStoredWhenTheReaderMatchesTheEditor) {
  struct Case {
    const char* label;
    std::string type;
    std::string payload;
    bool asStored;
  };
  const std::vector<Case> cases = {
      {"captured text", "Text",
       text::RtfFromPlainText("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\nsecond\tline", "Arial", 10),
       true},
      {"rich text", "RTF",
       "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\b Bold\\b0  caf\\'e9 \\u8364?\\par second}",
       true},
      {"the editor's own document", "Text", "", true},  // filled below
      {"a line break the editor reads its own way", "RTF", "{\\rtf1 one\\line two\\par}", false},
      {"a table", "RTF", "{\\rtf1 \\trowd a\\cell b\\cell\\row}", false},
  };
  for (Case c : cases) {
    if (c.payload.empty()) {
      const Bytes saved = StoredTextPayload("saved\r\nby the editor");
      c.payload.assign(saved.begin(), saved.end());
    }
    ui::UniqueWindow editor = NewRichEdit();
    ASSERT_TRUE(ui::LoadRtf(editor.Get(), BytesOf(c.payload))) << c.label;
    const std::string shown = ui::GetPlainText(editor.Get());

    PutEarlierText();
    EXPECT_TRUE(WriteClipToClipboard(Owner(), EditCache(), c.type, BytesOf(c.payload))) << c.label;
    EXPECT_EQ(ReadText(), shown) << c.label;
    // (The editor's own documents end in a NUL, which readers stop at.)
    EXPECT_EQ(ReadRtf() == c.payload.substr(0, c.payload.find('\0')), c.asStored) << c.label;
    EXPECT_TRUE(EditCacheIsPlain()) << c.label;
  }
}

TEST_F(PasteClipboardWriterTest, RichTextKeepsItsFormatting) {
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Bold\\b0  plain}";
  ASSERT_TRUE(WriteClipToClipboard(Owner(), EditCache(), "RTF", BytesOf(rtf)));
  ui::UniqueWindow check = NewRichEdit();
  ASSERT_TRUE(ui::LoadRtf(check.Get(), BytesOf(ReadRtf())));
  // The text is "Bold plain": character 0 is the bold B and character 6 the l of "plain", well
  // clear of the change of format.
  for (const auto& [from, bold] : {std::pair{0, true}, std::pair{6, false}}) {
    // One character is selected at a time, because the answer for a mixed selection would not
    // describe either part.
    SendMessageW(check.Get(), EM_SETSEL, from, from + 1);
    CHARFORMAT2W format{};
    // The size tells the control which version of the structure it is filling.
    format.cbSize = sizeof format;
    SendMessageW(check.Get(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, bold) << "character " << from;
  }
}

// ---- Pictures ----------------------------------------------------------------------

TEST_F(PasteClipboardWriterTest, BitmapClipsGiveTheBitmapWithItsPixels) {
  struct Case {
    const char* label;
    Bytes bmp;
    COLORREF topLeft;
    COLORREF bottomRight;
    bool palette;
  };
  const std::vector<Case> cases = {
      {"24 bits", Bmp24(), RGB(255, 0, 0), RGB(0x12, 0x34, 0x56), false},
      {"24 bits top-down", Bmp24TopDown(), RGB(255, 0, 0), RGB(0x12, 0x34, 0x56), false},
      {"8 bits with a colour table", Bmp8(), ColourOf(kColours[1]), ColourOf(kColours[0]), true},
      {"run-length encoded", BmpRle8(), ColourOf(kColours[1]), ColourOf(kColours[0]), true},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bmp.empty()) << c.label;
    PutEarlierText();
    EXPECT_TRUE(WriteClipToClipboard(Owner(), EditCache(), "Bitmap", c.bmp)) << c.label;

    ClipboardOpener clipboard(Owner());
    ASSERT_TRUE(clipboard.IsOpen()) << c.label;
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_TRUE(bitmap) << c.label;
    BITMAP facts{};
    ASSERT_TRUE(GetObjectW(bitmap, sizeof facts, &facts)) << c.label;
    EXPECT_EQ(facts.bmWidth, 3) << c.label;
    EXPECT_EQ(facts.bmHeight, 2) << c.label;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), c.topLeft) << c.label;
    EXPECT_EQ(GetPixel(dc, 2, 1), c.bottomRight) << c.label;
    SelectObject(dc, previous);
    DeleteDC(dc);

    EXPECT_EQ(IsClipboardFormatAvailable(CF_PALETTE) != 0, c.palette) << c.label;
    // The packed form is written too (a 64-bit reader of a 32-bit program's
    // clipboard under Wine gets nothing else), with the same pixels.
    const auto* dib = static_cast<const BITMAPINFO*>(GlobalLock(GetClipboardData(CF_DIB)));
    ASSERT_TRUE(dib) << c.label;
    EXPECT_EQ(dib->bmiHeader.biWidth, 3) << c.label;
    EXPECT_EQ(std::abs(dib->bmiHeader.biHeight), 2) << c.label;
    win_test::Canvas canvas(3, 2);
    {
      ui::BitmapDc drawn(canvas.Bitmap());
      const auto* bits = reinterpret_cast<const std::uint8_t*>(dib) + dib->bmiHeader.biSize +
                         dib->bmiHeader.biClrUsed * sizeof(RGBQUAD);
      EXPECT_EQ(SetDIBitsToDevice(drawn.Get(), 0, 0, 3, 2, 0, 0, 0, 2, bits, dib, DIB_RGB_COLORS), 2)
          << c.label;
    }
    GlobalUnlock(GetClipboardData(CF_DIB));
    const auto colour = [](std::uint32_t pixel) {
      return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    };
    EXPECT_EQ(colour(canvas.Pixels()[0]), c.topLeft) << c.label;
    EXPECT_EQ(colour(canvas.Pixels()[5]), c.bottomRight) << c.label;
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT)) << c.label;
  }
}

TEST_F(PasteClipboardWriterTest, MetafileClipGivesTheEnhancedMetafile) {
  const EnhMetafileBytes emf = RectangleMetafile();
  ASSERT_FALSE(emf.bytes.empty());
  EXPECT_TRUE(WriteClipToClipboard(Owner(), EditCache(), "Metafile", emf.bytes));

  ClipboardOpener clipboard(Owner());
  ASSERT_TRUE(clipboard.IsOpen());
  auto metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
  ASSERT_TRUE(metafile);
  ENHMETAHEADER header{};
  ASSERT_TRUE(GetEnhMetaFileHeader(metafile, sizeof header, &header));
  // RECTL and RECT both consist of four LONGs in the same order, which is what the casts rely on.
  EXPECT_TRUE(EqualRect(reinterpret_cast<const RECT*>(&header.rclBounds),
                        reinterpret_cast<const RECT*>(&emf.header.rclBounds)));
  EXPECT_TRUE(EqualRect(reinterpret_cast<const RECT*>(&header.rclFrame),
                        reinterpret_cast<const RECT*>(&emf.header.rclFrame)));
  // Bounds, frame and record count together show that the same drawing came back, without asking
  // for identical bytes.
  EXPECT_EQ(header.nRecords, emf.header.nRecords);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST_F(PasteClipboardWriterTest, BrokenPicturesThrowAndLeaveTheClipboardAlone) {
  struct Case {
    const char* label;
    std::string type;
    Bytes payload;
  };
  Bytes cutShort = Bmp24();
  // The header still announces 24 bytes of pixels but only 20 are left, so the size has to be
  // checked against the data.
  cutShort.resize(cutShort.size() - 4);
  Bytes notBm = Bmp24();
  notBm[0] = 'X';
  Bytes emfCutShort = RectangleMetafile().bytes;
  emfCutShort.resize(emfCutShort.size() / 2);
  Bytes emfSignature = RectangleMetafile().bytes;
  // Byte 40 is where the signature field begins in the header: after two 4-byte fields and two
  // 16-byte rectangles.
  emfSignature[40] = 'X';
  const std::vector<Case> cases = {
      {"empty bitmap", "Bitmap", {}},
      {"bitmap cut short", "Bitmap", cutShort},
      {"bitmap without its signature", "Bitmap", notBm},
      {"text stored as a bitmap", "Bitmap", BytesOf("just some text, not a picture at all")},
      {"empty metafile", "Metafile", {}},
      {"metafile cut short", "Metafile", emfCutShort},
      {"metafile without its signature", "Metafile", emfSignature},
      {"a bitmap stored as a metafile", "Metafile", Bmp24()},
  };
  for (const Case& c : cases) {
    // A broken picture throws, while an unknown type or an empty file list only returns false, as
    // the test for those shows.
    EXPECT_THROW(WriteClipToClipboard(Owner(), EditCache(), c.type, c.payload), std::runtime_error)
        << c.label;
    // The payload therefore has to be checked before the clipboard is emptied.
    ExpectEarlierTextStays(c.label);
  }
}

TEST_F(PasteClipboardWriterTest, ShownPictureIsCopiedAndStaysTheCallers) {
  ui::UniqueBitmap picture = paste::win::BitmapFromBmpFile(Bmp24());
  ASSERT_TRUE(picture);
  paste::win::WriteBitmapToClipboard(Owner(), picture.Get());

  BITMAP facts{};
  // Asking for the object's facts fails on a deleted bitmap, so this shows that the handle
  // outlived the write.
  EXPECT_TRUE(GetObjectW(picture.Get(), sizeof facts, &facts));  // still ours, still alive
  ClipboardOpener clipboard(Owner());
  ASSERT_TRUE(clipboard.IsOpen());
  auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_TRUE(bitmap);
  // The clipboard takes over the handle it is given, so it must get a copy; with the caller's own
  // handle, both would own and delete one bitmap.
  EXPECT_NE(bitmap, picture.Get());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  // The middle pixel of the top row is green in Bmp24.
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
  SelectObject(dc, previous);
  DeleteDC(dc);
}

// ---- Dropped files -------------------------------------------------------------------

TEST_F(PasteClipboardWriterTest, DropFilesClipGivesTheFileList) {
  // The second file does not exist, so its place in the result shows that names are not checked
  // against the disk. The third has a letter outside ASCII, to show the code page at work.
  const std::vector<std::wstring> names = {L"C:\\windows\\win.ini", L"Z:\\no such folder\\report.doc",
                                           L"C:\\Caf\u00E9\\menu.txt"};
  // The last name also ends with a line break, which must not add an empty fourth name.
  const std::string lines = Narrow(names[0] + L"\r\n" + names[1] + L"\r\n" + names[2] + L"\r\n");
  struct Case {
    const char* label;
    Bytes payload;
  };
  const std::vector<Case> cases = {
      {"as the program stores it", StoredTextPayload(lines)},
      {"plain text", BytesOf(lines)},
  };
  for (const Case& c : cases) {
    PutEarlierText();
    EXPECT_TRUE(WriteClipToClipboard(Owner(), EditCache(), "Drop Files", c.payload)) << c.label;
    EXPECT_TRUE(EditCacheIsPlain()) << c.label;

    ClipboardOpener clipboard(Owner());
    ASSERT_TRUE(clipboard.IsOpen()) << c.label;
    auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_TRUE(drop) << c.label;
    // The index 0xFFFFFFFF asks for the number of files instead of a name. It is asserted because
    // the loop below runs over the expected names.
    ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), names.size()) << c.label;
    for (UINT i = 0; i < names.size(); ++i) {
      wchar_t name[MAX_PATH];
      DragQueryFileW(drop, i, name, MAX_PATH);
      // Single-byte names in the system code page.
      EXPECT_EQ(std::wstring(name), ThroughAnsi(names[i])) << c.label << " " << i;
    }
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT)) << c.label;
  }
}

// ---- Nothing written ---------------------------------------------------------------------

TEST_F(PasteClipboardWriterTest, EmptyFileListsAndUnknownTypesWriteNothing) {
  struct Case {
    const char* label;
    std::string type;
    Bytes payload;
  };
  const Bytes text = StoredTextPayload("C:\\a.txt");
  // Types are matched exactly: a blank at the end or a small first letter makes a type unknown,
  // even when the payload is good text. An empty list and a document without text count alike as
  // no files.
  const std::vector<Case> cases = {
      {"empty file list", "Drop Files", {}},
      {"file list of an empty document", "Drop Files", StoredTextPayload("")},
      {"unknown type", "HTML", text},
      {"type with a blank left on", "Text ", text},
      {"type in other case", "text", text},
      {"empty type", "", text},
  };
  for (const Case& c : cases) {
    // Nothing to write is an ordinary result, reported by false and not by an exception.
    EXPECT_FALSE(WriteClipToClipboard(Owner(), EditCache(), c.type, c.payload)) << c.label;
    ExpectEarlierTextStays(c.label);
    EXPECT_TRUE(EditCacheIsPlain()) << c.label;
  }
}

TEST_F(PasteClipboardWriterTest, ClipboardThatCannotBeOpenedThrows) {
  // Held to the end of the test body and released before TearDown, which has to open the clipboard
  // itself.
  const ClipboardHolder holder;
  try {
    WriteClipToClipboard(Owner(), EditCache(), "Text", BytesOf("text"));
    // Reached only when the write did not throw; without it the test would pass without checking
    // anything.
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot open clipboard");
  }
  // The editor's mode has to be right after an exception too, since later writes use the same
  // control.
  EXPECT_TRUE(EditCacheIsPlain());
}

}  // namespace
