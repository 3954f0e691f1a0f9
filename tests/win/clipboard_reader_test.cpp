// The clipboard readers against the real clipboard: each format is put there
// with the plain Win32 calls another program would use, then read back.
#include <windows.h>
#include <richedit.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_core.h"
#include "capture/clip_storage.h"
#include "capture/win/clipboard_reader.h"
#include "text/win/wide.h"
#include "ui/rich_edit.h"
#include "ui/window.h"

namespace {

using capture::win::Bytes;
using capture::win::ClipboardOpener;

// Copies the characters without a terminating NUL, in both overloads. Callers add one through
// WithNul where a clipboard format calls for it.
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes BytesOf(const std::wstring& s) {
  // The size is in bytes, two for each UTF-16 unit on Windows: L"text" gives 8 bytes.
  Bytes b(s.size() * sizeof(wchar_t));
  std::memcpy(b.data(), s.data(), b.size());
  return b;
}
// nulBytes counts bytes, not characters. Wide text needs 2 for its terminator, 8-bit text needs 1,
// and larger counts imitate memory that is longer than its content.
Bytes WithNul(Bytes b, std::size_t nulBytes = 1) {
  b.insert(b.end(), nulBytes, 0);
  return b;
}

// One memory format for Put, which copies the bytes into a global block. Formats whose clipboard
// data is a GDI handle go through Put's second parameter instead.
struct Entry {
  UINT format;
  Bytes data;
};

// Fixture that owns a hidden window to act as clipboard owner. The clipboard is emptied in
// TearDown while that window still exists, because owner_ is destroyed later, with the fixture
// itself.
class CaptureClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A message-only window is enough here. Some real window is needed, though: after
    // OpenClipboard with a null window, EmptyClipboard leaves no owner and SetClipboardData fails.
    owner_ = ui::UniqueWindow(CreateWindowExW(0, L"STATIC", L"clipboard test", 0, 0, 0, 0, 0,
                                              HWND_MESSAGE, nullptr, nullptr, nullptr));
    ASSERT_TRUE(owner_);
  }
  void TearDown() override {
    if (OpenClipboard(Owner())) {
      EmptyClipboard();
      CloseClipboard();
    }
  }

  HWND Owner() const { return owner_.Get(); }

  // One clipboard change with the given memory formats and handles, made as
  // another program makes it: open, empty, set each, close.
  void Put(const std::vector<Entry>& entries, const std::vector<std::pair<UINT, HANDLE>>& handles = {}) {
    ASSERT_TRUE(OpenRetrying());
    // Frees what was there before and makes Owner() the clipboard owner, so it has to come before
    // the first SetClipboardData.
    EmptyClipboard();
    for (const Entry& e : entries) {
      // Clipboard memory must be allocated as moveable. A moveable block of size 0 has no memory
      // to lock, which is why the copy below is skipped for empty data.
      HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, e.data.size());
      ASSERT_TRUE(memory);
      if (!e.data.empty()) {
        void* target = GlobalLock(memory);
        std::memcpy(target, e.data.data(), e.data.size());
        GlobalUnlock(memory);
      }
      // On success the system owns the block, so it is not freed here. EXPECT rather than ASSERT
      // lets the loop go on, so that CloseClipboard is still reached.
      EXPECT_TRUE(SetClipboardData(e.format, memory)) << "format " << e.format;
    }
    // Ownership of these handles passes to the system as well; the caller must not delete the
    // object after a successful Put.
    for (const auto& [format, handle] : handles) {
      EXPECT_TRUE(SetClipboardData(format, handle)) << "format " << format;
    }
    CloseClipboard();
  }

  // Other programs may hold the clipboard for a moment after a change, so one failed try means
  // little. 50 tries with 10 ms between them wait about half a second before giving up. This is a
  // plain loop, independent of the ClipboardOpener under test.
  bool OpenRetrying() {
    for (int i = 0; i < 50; ++i) {
      if (OpenClipboard(Owner())) return true;
      Sleep(10);
    }
    return false;
  }

  ui::UniqueWindow owner_;
};

// Registering the same name again returns the same number, so the tests and the readers agree on a
// format without sharing a constant.
UINT Registered(const wchar_t* name) { return RegisterClipboardFormatW(name); }

// ---- Opening --------------------------------------------------------------------

// Holds the clipboard open on a thread of its own until told to let go.
class ClipboardHolder {
 public:
  ClipboardHolder() {
    // Both events are manual-reset and start unsignalled, so once set they stay set and a wait
    // that starts late still passes.
    held_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Opening and closing happen on this one thread, because the clipboard must be closed by the
    // thread that opened it. held_ is signalled whether or not the open succeeded, so the
    // constructor cannot hang on a failure.
    thread_ = std::thread([this] {
      const bool opened = OpenClipboard(nullptr);
      SetEvent(held_);
      WaitForSingleObject(release_, INFINITE);
      if (opened) CloseClipboard();
      released_ = true;
    });
    WaitForSingleObject(held_, INFINITE);
  }
  // Release joins the thread before the events are closed; otherwise the thread could still be
  // waiting on a closed handle.
  ~ClipboardHolder() { Release(); CloseHandle(held_); CloseHandle(release_); }
  // Returns only after the thread has ended, so the clipboard is already closed by then. Calling
  // it again does no harm: the event is already set and the thread is no longer joinable.
  void Release() {
    SetEvent(release_);
    if (thread_.joinable()) thread_.join();
  }

 private:
  HANDLE held_, release_;
  std::thread thread_;
  bool released_ = false;
};

TEST(ClipboardOpenerPauses, QuickAtFirstAndHalfASecondInAll) {
  // A listener's moment is met by the first pauses; an owner slow to render
  // still gets half a second over all tries.
  DWORD total = 0, firstPauses = 0;
  // Stops one short of kAttempts because no pause follows the last failed try: n tries have n - 1
  // pauses between them.
  for (int failed = 1; failed < ClipboardOpener::kAttempts; ++failed) {
    total += ClipboardOpener::PauseMilliseconds(failed);
    if (failed <= 5) firstPauses += ClipboardOpener::PauseMilliseconds(failed);
  }
  EXPECT_GE(total, 500u);
  EXPECT_LT(total, 600u);
  EXPECT_LE(firstPauses, 5u);
}

TEST_F(CaptureClipboardTest, OpenerTriesAgainWhileAnotherHolderHasTheClipboard) {
  struct Case {
    const char* label;
    int attempts;
    int releaseAfterFailedTry;  // 0: never released
    bool opens;
    int pauses;
  };
  const std::vector<Case> cases = {
      {"free at once", 3, -1, true, 0},
      {"let go after the first failed try", 3, 1, true, 1},
      {"let go after the second failed try", 3, 2, true, 2},
      {"held through every try", 3, 0, false, 2},
      {"a single try", 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ClipboardHolder> holder;
    // With -1 no holder is made and the clipboard is free. With 0 there is a holder, but failed
    // tries are counted from 1, so the callback does not match and the clipboard stays held.
    if (c.releaseAfterFailedTry >= 0) holder = std::make_unique<ClipboardHolder>();
    int pauses = 0;
    {
      // The callback runs between tries. Since Release returns only once the clipboard is closed,
      // the next try finds it free: with 2, tries one and two fail, the third opens, and pauses
      // ends at 2. Held throughout, three tries give two callbacks.
      ClipboardOpener clipboard(Owner(), c.attempts, [&](int failedAttempt) {
        ++pauses;
        EXPECT_EQ(failedAttempt, pauses) << c.label;
        if (failedAttempt == c.releaseAfterFailedTry) holder->Release();
      });
      EXPECT_EQ(clipboard.IsOpen(), c.opens) << c.label;
      EXPECT_EQ(pauses, c.pauses) << c.label;
      if (c.opens) {
        // Windows reports the window passed to OpenClipboard, which shows that the opener used the
        // given owner and that the clipboard is really open.
        EXPECT_EQ(GetOpenClipboardWindow(), Owner()) << c.label;
      }
    }
    // Needed where the holder kept the clipboard through every try, or the check below would fail.
    // In the other cases it is a harmless second call.
    if (holder) holder->Release();
    // Closed by the destructor: anyone can open it now.
    EXPECT_TRUE(OpenClipboard(nullptr)) << c.label;
    CloseClipboard();
  }
}

TEST_F(CaptureClipboardTest, ReadersGiveNothingWithoutAnOpenClipboard) {
  Put({{CF_UNICODETEXT, WithNul(BytesOf(std::wstring(L"text")), 2)}});
  ClipboardOpener clipboard(Owner());
  ASSERT_TRUE(clipboard.IsOpen());
  clipboard.Close();
  EXPECT_FALSE(clipboard.IsOpen());
  EXPECT_EQ(capture::win::ReadUnicodeText(clipboard), std::nullopt);
  EXPECT_TRUE(capture::win::AvailableFormats(clipboard).empty());
  // Reading works again after reopening, so the empty results above came from the closed clipboard
  // and not from missing data.
  EXPECT_TRUE(clipboard.Open());
  EXPECT_EQ(capture::win::ReadUnicodeText(clipboard), "text");
}

// ---- Text formats -----------------------------------------------------------------

TEST_F(CaptureClipboardTest, UnicodeTextFromEitherTextFormat) {
  struct Case {
    const char* label;
    Entry entry;
    std::string text;
  };
  // The last character before the line break lies outside the 16-bit range and takes two UTF-16
  // units, so converting unit by unit would not give the expected text.
  const std::wstring unicode = L"Gr\u00FC\u00DFe \u20AC \U0001F600\r\nline two";
  // When only CF_TEXT is set, Windows offers CF_UNICODETEXT converted from it; plain ASCII keeps
  // that result independent of the code page. In the padding case 6 bytes of text are followed by
  // 8 zero bytes, and the text must end at the first NUL, not at the end of the block.
  const std::vector<Case> cases = {
      {"Unicode text", {CF_UNICODETEXT, WithNul(BytesOf(unicode), 2)}, Narrow(unicode)},
      {"8-bit text only", {CF_TEXT, WithNul(BytesOf(std::string("plain ascii\r\ntext")))},
       "plain ascii\r\ntext"},
      {"padding after the NUL", {CF_UNICODETEXT, WithNul(BytesOf(std::wstring(L"abc")), 8)}, "abc"},
  };
  for (const Case& c : cases) {
    Put({c.entry});
    // Asked before the opener exists: the Has functions must answer without an open clipboard.
    EXPECT_TRUE(capture::win::HasText()) << c.label;
    EXPECT_FALSE(capture::win::HasRichText()) << c.label;
    ClipboardOpener clipboard(Owner());
    ASSERT_TRUE(clipboard.IsOpen()) << c.label;
    EXPECT_EQ(capture::win::ReadUnicodeText(clipboard), c.text) << c.label;
  }
}

TEST_F(CaptureClipboardTest, HtmlFormatBytesCarryFragmentAndSourceUrl) {
  const std::string fragment = "<html><body><!--StartFragment--><i>caf\xC3\xA9</i><!--EndFragment--></body></html>";
  const std::string header =
      "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000190\r\n"
      "SourceURL:https://example.org/page?q=1\r\n";
  // The header is 95 bytes long, so 10 blanks put the HTML exactly at the 105 named by StartHTML.
  // A header longer than 105 bytes would make this unsigned difference wrap around and the string
  // constructor throw.
  const std::string padding(105 - header.size(), ' ');
  const std::string data = header + padding + fragment;
  Put({{Registered(L"HTML Format"), WithNul(BytesOf(data), 3)},
       {CF_UNICODETEXT, WithNul(BytesOf(std::wstring(L"caf\u00E9")), 2)}});

  ClipboardOpener clipboard(Owner());
  ASSERT_TRUE(clipboard.IsOpen());
  const std::optional<Bytes> html = capture::win::ReadHtmlFormat(clipboard);
  ASSERT_TRUE(html);
  const capture::HtmlFormatParts parts =
      capture::ParseHtmlFormat(std::string(html->begin(), html->end()));
  EXPECT_EQ(parts.fragment, fragment);
  EXPECT_EQ(parts.url, "https://example.org/page?q=1");

  // Only membership is checked, not the exact list, because Windows also lists formats it can
  // convert to, such as CF_TEXT beside CF_UNICODETEXT.
  const std::vector<UINT> formats = capture::win::AvailableFormats(clipboard);
  EXPECT_NE(std::find(formats.begin(), formats.end(), Registered(L"HTML Format")), formats.end());
  EXPECT_NE(std::find(formats.begin(), formats.end(), static_cast<UINT>(CF_UNICODETEXT)),
            formats.end());
  EXPECT_EQ(capture::win::RegisteredFormat(L"HTML Format"), Registered(L"HTML Format"));
}

TEST_F(CaptureClipboardTest, RichTextBytesUpToTheirNul) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello {\\b bold} world\\par "
      "second line}";
  Put({{Registered(L"Rich Text Format"), WithNul(BytesOf(rtf), 4)},
       {CF_UNICODETEXT, WithNul(BytesOf(std::wstring(L"Hello bold world")), 2)}});
  EXPECT_TRUE(capture::win::HasRichText());
  // Rich text and plain text are both on offer here, as programs usually put them; the choice must
  // fall on the rich text.
  const capture::ClipboardContent content = capture::win::AvailableContent();
  EXPECT_EQ(capture::ChooseContentKind(content, false), capture::ClipKind::Rtf);

  ClipboardOpener clipboard(Owner());
  ASSERT_TRUE(clipboard.IsOpen());
  EXPECT_EQ(capture::win::ReadRichText(clipboard), BytesOf(rtf));
  EXPECT_EQ(capture::win::ReadUnicodeText(clipboard), "Hello bold world");
}

// ---- Pictures --------------------------------------------------------------------

// A 3 x 2 picture, 24 bits, bottom-up; each pixel a different colour.
Bytes SmallDib() {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 3;
  // A positive height means the rows are stored bottom-up.
  header.biHeight = 2;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Each row has 3 pixels of 3 bytes, 9 in all, padded to 12 because DIB rows end on a 4-byte
  // boundary. With the 40-byte header the block is 64 bytes.
  Bytes dib(sizeof header + 12 * 2);
  std::memcpy(dib.data(), &header, sizeof header);
  // Values run from 0 to 202 (row 1, x 2, c 2: 40 * 5 + 2), so they fit a byte. The padding bytes
  // stay zero.
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) dib[sizeof header + row * 12 + x * 3 + c] = static_cast<std::uint8_t>(40 * (row * 3 + x) + c);
  return dib;
}

TEST_F(CaptureClipboardTest, DibFromTheClipboardWithItsSize) {
  const Bytes dib = SmallDib();
  // Clipboard memory is often larger than the picture.
  Put({{CF_DIB, WithNul(dib, 16)}});
  EXPECT_TRUE(capture::win::HasBitmap());
  EXPECT_FALSE(capture::win::HasText());
  EXPECT_EQ(capture::ChooseContentKind(capture::win::AvailableContent(), false),
            capture::ClipKind::Bitmap);

  ClipboardOpener clipboard(Owner());
  ASSERT_TRUE(clipboard.IsOpen());
  const auto picture = capture::win::ReadDib(clipboard);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 3);
  EXPECT_EQ(picture->height, 2);
  // The 16 extra bytes must be gone, so the length has to come from the header and not from the
  // size of the memory block.
  EXPECT_EQ(picture->dib, dib);
  // A BMP file is the DIB behind a 14-byte file header: 14 + 64 = 78 bytes here.
  EXPECT_EQ(capture::BmpFileFromDib(picture->dib).size(), 14 + dib.size());
}

TEST_F(CaptureClipboardTest, BitmapHandleBecomesADibWithItsPixels) {
  // A device bitmap with known pixels, given to the clipboard as CF_BITMAP.
  HDC screen = GetDC(nullptr);
  // Made from the screen's context, not the memory one: a new memory context holds a monochrome
  // bitmap, and a bitmap compatible with it would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 4);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, 5, 4};
  ui::UniqueBrush blue(CreateSolidBrush(RGB(0, 0, 255)));
  FillRect(memory, &all, blue.Get());
  SetPixel(memory, 0, 0, RGB(255, 0, 0));  // top-left red
  // The bitmap must be out of the device context before its bits are read or it is given to the
  // clipboard.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  // Read straight from the handle first (the clipboard may offer a DIB of its own).
  const auto direct = capture::win::DibFromBitmap(bitmap);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->width, 5);
  EXPECT_EQ(direct->height, 4);
  const auto layout = capture::InspectDib(direct->dib);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->totalSize, direct->dib.size());
  // Bottom-up: the top-left pixel is in the last row.
  const std::size_t bytesPerPixel = direct->dib[14] / 8u;  // biBitCount
  // Rounded up to a multiple of 4: at 24 bits 15 bytes become 16, at 32 bits 20 stay 20. With 4
  // rows stored bottom-up, the top row starts 3 strides in.
  const std::size_t stride = (5 * bytesPerPixel + 3) / 4 * 4;
  const std::uint8_t* topLeft = direct->dib.data() + layout->bitsOffset + 3 * stride;
  // Colour bytes are stored blue, green, red, so red reads as 0, 0, 255 and the blue neighbour as
  // 255, 0, 0.
  EXPECT_EQ((std::vector<int>{topLeft[0], topLeft[1], topLeft[2]}), (std::vector<int>{0, 0, 255}));
  const std::uint8_t* next = topLeft + bytesPerPixel;
  EXPECT_EQ((std::vector<int>{next[0], next[1], next[2]}), (std::vector<int>{255, 0, 0}));

  Put({}, {{CF_BITMAP, bitmap}});  // the clipboard owns the bitmap now
  EXPECT_TRUE(capture::win::HasBitmap());
  ClipboardOpener clipboard(Owner());
  ASSERT_TRUE(clipboard.IsOpen());
  const auto picture = capture::win::ReadDib(clipboard);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 5);
  EXPECT_EQ(picture->height, 4);
  EXPECT_TRUE(capture::InspectDib(picture->dib));
  EXPECT_FALSE(capture::win::DibFromBitmap(nullptr));
}

// An enhanced metafile of the given pixel size, recorded for the screen.
HENHMETAFILE MakeMetafile(int width, int height) {
  HDC screen = GetDC(nullptr);
  // The frame is in hundredths of a millimetre. On a screen 1920 pixels and 480 mm wide, 320
  // pixels become 320 * 48000 / 1920 = 8000, which is 80 mm.
  RECT frame{0, 0,
             MulDiv(width, GetDeviceCaps(screen, HORZSIZE) * 100, GetDeviceCaps(screen, HORZRES)),
             MulDiv(height, GetDeviceCaps(screen, VERTSIZE) * 100, GetDeviceCaps(screen, VERTRES))};
  HDC recorder = CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
  ReleaseDC(nullptr, screen);
  // The size comes from the frame, not from the drawing. For the 1 x 1 picture this rectangle
  // reaches beyond the frame, so a size taken from the drawn bounds would be wrong.
  Rectangle(recorder, 10, 10, width / 2, height / 2);
  return CloseEnhMetaFile(recorder);
}

TEST_F(CaptureClipboardTest, EnhancedMetafileWithItsPixelSize) {
  // The sizes must survive the way from pixels to hundredths of a millimetre and back exactly,
  // with rounding in both directions.
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{320, 200}, {57, 913}, {1, 1}}) {
    Put({}, {{CF_ENHMETAFILE, MakeMetafile(width, height)}});
    EXPECT_TRUE(capture::win::HasMetafile());
    EXPECT_FALSE(capture::win::HasBitmap()) << "a metafile is not offered as a bitmap";
    EXPECT_EQ(capture::ChooseContentKind(capture::win::AvailableContent(), false),
              capture::ClipKind::Metafile);
    // Declared inside the loop so that it closes the clipboard before the next Put opens it.
    ClipboardOpener clipboard(Owner());
    ASSERT_TRUE(clipboard.IsOpen());
    const auto picture = capture::win::ReadEnhMetafile(clipboard);
    ASSERT_TRUE(picture) << width << "x" << height;
    EXPECT_EQ(picture->width, width);
    EXPECT_EQ(picture->height, height);
    // The bytes are a whole EMF that loads again.
    HENHMETAFILE again = SetEnhMetaFileBits(static_cast<UINT>(picture->emf.size()), picture->emf.data());
    EXPECT_TRUE(again);
    // This copy belongs to the test, unlike the metafile handed to the clipboard.
    if (again) DeleteEnhMetaFile(again);
  }
}

TEST_F(CaptureClipboardTest, OldMetafilePictureIsReadInItsEnhancedForm) {
  // A Windows metafile of 4 x 3 cm, as an old program puts it on the clipboard.
  HDC recorder = CreateMetaFileW(nullptr);
  Rectangle(recorder, 0, 0, 400, 300);
  HMETAFILE metafile = CloseMetaFile(recorder);
  ASSERT_TRUE(metafile);
  // With MM_ANISOTROPIC the extents are in hundredths of a millimetre: 4000 x 3000 is 40 x 30 mm.
  METAFILEPICT pict{MM_ANISOTROPIC, 4000, 3000, metafile};
  // The clipboard data of this format is a memory block holding the METAFILEPICT, not the metafile
  // handle itself, so it goes in as an Entry. Windows converts it when the enhanced format is
  // asked for.
  Put({{CF_METAFILEPICT, Bytes(reinterpret_cast<const std::uint8_t*>(&pict),
                               reinterpret_cast<const std::uint8_t*>(&pict) + sizeof pict)}});
  EXPECT_TRUE(capture::win::HasMetafile());
  ClipboardOpener clipboard(Owner());
  ASSERT_TRUE(clipboard.IsOpen());
  const auto picture = capture::win::ReadEnhMetafile(clipboard);
  ASSERT_TRUE(picture);
  // 40 mm and 30 mm at the screen's pixels per millimetre.
  HDC screen = GetDC(nullptr);
  const int expectedWidth = MulDiv(4000, GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, HORZSIZE) * 100);
  const int expectedHeight = MulDiv(3000, GetDeviceCaps(screen, VERTRES), GetDeviceCaps(screen, VERTSIZE) * 100);
  ReleaseDC(nullptr, screen);
  // One pixel of tolerance allows for rounding in the conversion between the two metafile forms.
  EXPECT_NEAR(picture->width, expectedWidth, 1);
  EXPECT_NEAR(picture->height, expectedHeight, 1);
}

// ---- Dropped files -----------------------------------------------------------------

// The paths, each with its NUL, then `closingNuls` more NULs.
Bytes DropBlock(const std::vector<std::wstring>& paths, DWORD listOffset = sizeof(DROPFILES),
                int closingNuls = 1) {
  DROPFILES header{};
  // Changes only what the header says. The paths still follow the header directly, so any other
  // offset describes a list that is not where it claims to be.
  header.pFiles = listOffset;
  header.fWide = TRUE;
  Bytes block(sizeof header);
  std::memcpy(block.data(), &header, sizeof header);
  for (const std::wstring& path : paths) {
    const Bytes b = BytesOf(path);
    block.insert(block.end(), b.begin(), b.end());
    // Two bytes make one wide NUL.
    block.insert(block.end(), 2, 0);
  }
  // After a path's own NUL, one more gives the double NUL that ends the list. With no paths there
  // is no earlier NUL, so closingNuls has to be 2 for a complete empty list.
  block.insert(block.end(), 2 * closingNuls, 0);
  return block;
}

TEST_F(CaptureClipboardTest, DroppedFilesAsLinesOfAtMost255Characters) {
  // 3 + 300 + 4 = 307 characters, so the expected line keeps the first 255 and loses the
  // extension.
  const std::wstring longPath = L"C:\\" + std::wstring(300, L'x') + L".txt";
  struct Case {
    const char* label;
    Bytes block;
    std::optional<std::string> list;
  };
  // An empty string means a valid list without files, while nullopt means a block that cannot be
  // read. The offset 4000 lies far outside a block of 32 bytes. Cutting 4 bytes removes both wide
  // NULs, so the last case ends right after the path.
  const std::vector<Case> cases = {
      {"two paths", DropBlock({L"C:\\docs\\a.txt", L"D:\\b c\\d.doc"}),
       "C:\\docs\\a.txt\r\nD:\\b c\\d.doc\r\n"},
      {"a path outside ASCII", DropBlock({L"C:\\caf\u00E9\\\u65E5\u672C.txt"}),
       Narrow(L"C:\\caf\u00E9\\\u65E5\u672C.txt\r\n")},
      {"a path longer than 255 characters", DropBlock({longPath, L"C:\\short"}),
       Narrow(longPath.substr(0, 255)) + "\r\nC:\\short\r\n"},
      {"no files", DropBlock({}, sizeof(DROPFILES), 2), ""},
      {"a single NUL: the system would read past it", DropBlock({}, sizeof(DROPFILES), 1),
       std::nullopt},
      {"list offset beyond the block", DropBlock({L"C:\\a"}, 4000), std::nullopt},
      {"list without its end", [] { Bytes b = DropBlock({L"C:\\a"}); b.resize(b.size() - 4); return b; }(),
       std::nullopt},
  };
  for (const Case& c : cases) {
    Put({{CF_HDROP, c.block}});
    EXPECT_TRUE(capture::win::HasDroppedFiles()) << c.label;
    ClipboardOpener clipboard(Owner());
    ASSERT_TRUE(clipboard.IsOpen()) << c.label;
    EXPECT_EQ(capture::win::ReadDroppedFiles(clipboard), c.list) << c.label;
  }
  // The name the clip gets from the first case: line breaks become blanks.
  EXPECT_EQ(capture::DroppedFilesName(*cases[0].list), "C:\\docs\\a.txt  D:\\b c\\d.doc  ");
}

// ---- Do-not-record marks -----------------------------------------------------------

TEST_F(CaptureClipboardTest, MarksThatAskNotToRecordTheCopy) {
  const DWORD zero = 0, one = 1;
  auto dword = [](DWORD v) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(&v), reinterpret_cast<const std::uint8_t*>(&v) + 4);
  };
  struct Case {
    const char* label;
    std::vector<Entry> marks;
    bool doNotRecord;
  };
  // The first two marks count by being present, whatever their byte holds. The history mark counts
  // by its value: 0 forbids recording, 1 does not. Two zero bytes are too short for a DWORD and
  // must not be taken for 0.
  const std::vector<Case> cases = {
      {"no mark", {}, false},
      // The system refuses memory of no size, so a mark carries one byte.
      {"exclude from monitor processing",
       {{Registered(L"ExcludeClipboardContentFromMonitorProcessing"), {0}}}, true},
      {"clipboard viewer ignore", {{Registered(L"Clipboard Viewer Ignore"), {0}}}, true},
      {"history 0", {{Registered(L"CanIncludeInClipboardHistory"), dword(zero)}}, true},
      {"history 1", {{Registered(L"CanIncludeInClipboardHistory"), dword(one)}}, false},
      {"history shorter than a DWORD", {{Registered(L"CanIncludeInClipboardHistory"), {0, 0}}}, false},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries = c.marks;
    entries.push_back({CF_UNICODETEXT, WithNul(BytesOf(std::wstring(L"secret")), 2)});
    Put(entries);
    ClipboardOpener clipboard(Owner());
    ASSERT_TRUE(clipboard.IsOpen()) << c.label;
    const capture::RecordMarks marks = capture::win::ReadRecordMarks(clipboard);
    EXPECT_EQ(capture::IsDoNotRecord(marks), c.doNotRecord) << c.label;
    // The marks do not block reading. The text is still returned, and leaving the copy unrecorded
    // is a separate decision through IsDoNotRecord.
    EXPECT_EQ(capture::win::ReadUnicodeText(clipboard), "secret") << c.label;
  }
}

// ---- Garbage ---------------------------------------------------------------------------

TEST_F(CaptureClipboardTest, GarbageDataGivesEmptyResults) {
  // The DIB claims a 40-byte header but has 7 bytes in all, the HTML offset is too large for 64
  // bits, and the rich text is just its terminator.
  Put({{CF_DIB, Bytes{40, 0, 0, 0, 1, 2, 3}},
       {Registered(L"HTML Format"), BytesOf(std::string("StartHTML:99999999999999999999"))},
       {Registered(L"Rich Text Format"), {0}}});
  ClipboardOpener clipboard(Owner());
  ASSERT_TRUE(clipboard.IsOpen());
  EXPECT_FALSE(capture::win::ReadDib(clipboard));
  const std::optional<Bytes> html = capture::win::ReadHtmlFormat(clipboard);
  // The reader may return the bytes or nothing; either way the parser must find no fragment. The
  // rich text check below is equally open.
  const std::string htmlText = html ? std::string(html->begin(), html->end()) : std::string();
  EXPECT_EQ(capture::ParseHtmlFormat(htmlText).fragment, "");
  const std::optional<Bytes> rtf = capture::win::ReadRichText(clipboard);
  EXPECT_TRUE(!rtf || rtf->empty());
  // These last three formats were not put on the clipboard, so their readers must report nothing
  // rather than an empty value.
  EXPECT_FALSE(capture::win::ReadEnhMetafile(clipboard));
  EXPECT_FALSE(capture::win::ReadDroppedFiles(clipboard));
  EXPECT_FALSE(capture::win::ReadUnicodeText(clipboard));
}

}  // namespace
