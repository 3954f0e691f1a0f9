// What capture makes of the real clipboard: the kind, name and payload of
// the clip, for plain text, rich text that the control may or may not take,
// blank text and dropped-file lists.
#include <windows.h>
#include <richedit.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_win_fixtures.h"
#include "capture/clip_storage.h"
#include "capture/win/capture.h"
#include "capture/win/screen_capture.h"
#include "message_loop.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "text/win/wide.h"
#include "ui/com.h"
#include "ui/rich_edit.h"
#include "ui/window.h"

namespace {

using win_test::PumpUntil;

// A hidden main window (copies count as made in another program) with a
// store, noting every clip filed.
class CaptureMain : public ui::Window, public capture::win::CaptureHost {
 public:
  // Creating the window and opening the store come before StartWatching, because the capture
  // reaches both through MainWindow and Store as soon as a clipboard message arrives.
  explicit CaptureMain(const std::string& storePath) {
    Create(L"CaptureContentTestMain", 0, WS_OVERLAPPED, L"main", 0, 0, 200, 100, nullptr, nullptr);
    db_.Open(storePath);
    store::CreateTables(db_);
    capture_.StartWatching(/*preferChain=*/false);
  }

  HWND MainWindow() const override { return Handle(); }
  store::Database& Store() override { return db_; }
  const store::Settings& Settings() const override { return settings_; }
  bool BrowserShowing() const override { return false; }
  // Clips that no rule files end up here, so the tests compare categoryId with 2.
  std::int64_t DefaultCategoryId() const override { return 2; }
  void StopTimer() override {}
  void StartTimer() override {}
  // Keeps a copy of the clip beside its row id. The tests wait for this vector to grow, then use
  // the id to read the payload back.
  void ClipStored(std::int64_t clipId, const store::NewClip& clip, bool) override {
    stored.push_back({clipId, clip});
  }
  // In most tests the store is free, so a clip left waiting is a failure. LockedStoreMain
  // overrides this to record the count instead.
  void ClipsWaiting(std::size_t waiting, const std::string&) override {
    if (waiting > 0) ADD_FAILURE() << "clips wait for the store";
  }
  void CopyRefused(const std::string& why) override { reported.push_back(why); }
  // An exception_ptr can be looked into only by throwing it again, so this rethrows to get at the
  // message. Refused copies land in the same list, and one check that it is empty covers both.
  void ReportError(std::exception_ptr error) override {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reported.push_back(e.what());
    }
  }
  // Asked through the host rather than fixed at construction, so a test can switch the rules off
  // between two copies.
  bool RulesEnabled() const override { return rulesOn; }
  void PromptForComments(std::int64_t clipId) override { prompted.push_back(clipId); }
  void PasteIntoWindow(const std::string& title) override { pastedInto.push_back(title); }
  store::Database& Db() { return db_; }
  store::Settings& MutableSettings() { return settings_; }

  std::vector<std::pair<std::int64_t, store::NewClip>> stored;
  std::vector<std::string> reported;
  bool rulesOn = true;
  std::vector<std::int64_t> prompted;
  std::vector<std::string> pastedInto;

 protected:
  // Each window message is offered to the capture first. The result is zeroed beforehand, so a
  // message the hook claims answers 0.
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    result = 0;
    return capture_.ClipboardHook(msg, wParam, lParam);
  }

 private:
  store::Database db_;
  store::Settings settings_;
  bool skipNextCapture_ = false;
  // Declared last so that it is built after the store, settings and flag and destroyed before
  // them.
  capture::win::Capture capture_{*this, skipNextCapture_};
};

using Formats = std::vector<std::pair<UINT, std::string>>;

// The terminating null is part of the bytes: "ab" gives 6 bytes, not 4. CF_UNICODETEXT needs it to
// mark the end of the text, and the dropped-file list needs it between paths.
std::string Utf16Bytes(const std::string& utf8) {
  const std::wstring wide = Widen(utf8);
  return std::string(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * sizeof(wchar_t));
}

UINT RtfFormat() { return RegisterClipboardFormatW(L"Rich Text Format"); }

// Puts the formats on the clipboard at once, as another program does.
void Copy(const Formats& formats) {
  // A failed assertion leaves this helper, not the calling test, which then fails on its own wait.
  // Opening with no window keeps the test's main window from becoming the clipboard owner, as the
  // owner would tell the capture the copy came from itself.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  for (const auto& [format, bytes] : formats) {
    // The block is one byte longer than the data, and c_str() supplies a closing null for it, so
    // RTF given as a plain string arrives terminated.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    std::memcpy(GlobalLock(memory), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(memory);
    // Once this succeeds the system owns the memory, which is why nothing here frees it.
    SetClipboardData(format, memory);
  }
  CloseClipboard();
}

// The text a rich edit control shows for the payload.
std::string ShownText(const store::Bytes& payload) {
  // Needs ui::LoadRichEditLibrary to have run, or the window class does not exist; the tests that
  // call this do so first. The payload is loaded as RTF for "Text" and "Drop Files" clips too, not
  // just for "RTF" ones.
  ui::UniqueWindow edit(CreateWindowExW(0, MSFTEDIT_CLASS, L"", ES_MULTILINE, 0, 0, 300, 200,
                                        nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(ui::LoadRtf(edit.Get(), payload));
  return ui::GetPlainText(edit.Get());
}

// The outer group counts towards the depth: Nested(3) has two inner braces around the word, three
// levels in all. The depth must be at least 1, since a negative count would turn into a huge
// string length.
std::string Nested(int depth) {
  return "{\\rtf1 " + std::string(depth - 1, '{') + "deep" + std::string(depth - 1, '}') + "}";
}

// The cases share one store and run in order, which matters: the second is refused because it
// repeats the first, even though its line break is written as CR LF instead of LF.
TEST(CaptureContent, KindNameAndPayloadOfEachCopy) {
  ASSERT_TRUE(ui::LoadRichEditLibrary());
  win_test::TempFolder folder;
  CaptureMain main(folder.Sub("clips.db3"));
  const std::string rich = "{\\rtf1\\ansi rich {\\b bold}}";
  // A DROPFILES header is 20 bytes long: the offset of the paths at byte 0, and the flag for wide
  // characters at byte 16.
  std::string drop(20, '\0');
  drop[0] = 20;   // the paths follow the header
  drop[16] = 1;   // wide
  // Each path brings its own null from Utf16Bytes. The two bytes added at the end are one more
  // wide null, the empty path that closes the list.
  drop += Utf16Bytes("C:\\a.txt") + Utf16Bytes("C:\\caf\xC3\xA9.doc") + std::string(2, '\0');

  struct Case {
    const char* label;
    Formats formats;
    bool stored;
    // The fields from here on have defaults so that cases expecting no clip can stop after
    // `stored`.
    const char* type = "";
    std::string name = "";
    std::string shown = "";  // the text the viewer shows of the payload
  };
  // Names are one line: a line break shows as two spaces and a tab as one, so "one", LF, "two",
  // tab becomes "one  two ". The nesting bound lies between 32 and 33 levels. At 32 the control
  // shows "deep" while the name is "just deep enough", which proves that the name comes from the
  // text beside the RTF.
  const std::vector<Case> cases = {
      {"plain text", {{CF_UNICODETEXT, Utf16Bytes("one\ntwo\tcaf\xC3\xA9 \xF0\x9F\x98\x80 {x}")}},
       true, "Text", "one  two caf\xC3\xA9 \xF0\x9F\x98\x80 {x}",
       "one\r\ntwo\tcaf\xC3\xA9 \xF0\x9F\x98\x80 {x}"},
      {"the same text again is a repeat",
       {{CF_UNICODETEXT, Utf16Bytes("one\r\ntwo\tcaf\xC3\xA9 \xF0\x9F\x98\x80 {x}")}}, false},
      {"rich text is kept as offered, named by the text beside it",
       {{CF_UNICODETEXT, Utf16Bytes("rich bold")}, {RtfFormat(), rich}}, true, "RTF", "rich bold",
       "rich bold"},
      {"rich text nested beyond the bound gives way to the text beside it",
       {{CF_UNICODETEXT, Utf16Bytes("the text beside")}, {RtfFormat(), Nested(33)}}, true, "Text",
       "the text beside", "the text beside"},
      {"rich text nested to the bound is kept",
       {{CF_UNICODETEXT, Utf16Bytes("just deep enough")}, {RtfFormat(), Nested(32)}}, true, "RTF",
       "just deep enough", "deep"},
      {"random bytes as rich text, nothing beside", {{RtfFormat(), "\x13\xF7{\\rt\x01garbage"}}, false},
      {"blank text", {{CF_UNICODETEXT, Utf16Bytes(" \r\n\t ")}}, false},
      {"blank text beside rich text, no picture", {{CF_UNICODETEXT, Utf16Bytes("  ")}, {RtfFormat(), rich}},
       false},
      {"dropped files", {{CF_HDROP, drop}}, true, "Drop Files", "C:\\a.txt  C:\\caf .doc  ",
       "C:\\a.txt\r\nC:\\caf\xC3\xA9.doc\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t before = main.stored.size();
    Copy(c.formats);
    // The result is ignored on purpose. A case that expects no clip waits until PumpUntil gives
    // up, and the count is checked afterwards.
    PumpUntil([&] { return main.stored.size() > before; });
    if (!c.stored) {
      EXPECT_EQ(main.stored.size(), before);
      continue;
    }
    ASSERT_EQ(main.stored.size(), before + 1);
    const store::NewClip& clip = main.stored.back().second;
    EXPECT_EQ(clip.type, c.type);
    EXPECT_EQ(clip.name, c.name);
    const store::Bytes payload = store::ReadPayload(main.Store(), main.stored.back().first);
    EXPECT_EQ(clip.size, static_cast<std::int64_t>(payload.size()));
    // Rich text must be stored byte for byte. The comparison takes the last format of the case, so
    // the RTF has to be listed last in any case that expects an "RTF" clip.
    if (clip.type == "RTF") {
      EXPECT_EQ(std::string(payload.begin(), payload.end()), c.formats.back().second);
    }
    EXPECT_EQ(ShownText(payload), c.shown);
  }
  EXPECT_TRUE(main.reported.empty());
}

// Follows three outcomes in one store: a match that is not filed but still triggers its paste
// action, a match that is rewritten, filed and asked about, and a copy made with the rules off.
TEST(CaptureContent, RulesDropFileAndRewriteCopiesAndAskForTheirActions) {
  ASSERT_TRUE(ui::LoadRichEditLibrary());
  win_test::TempFolder folder;
  CaptureMain main(folder.Sub("clips.db3"));
  store::Database& db = main.Db();
  db.ExecSQL("INSERT INTO CATEGORIES VALUES (0, 'Calls', 'N00000')");
  // Read straight after the category is inserted, because the next INSERT would change the last
  // row id.
  const std::int64_t calls = db.LastInsertRowId();
  // The values are matched to columns by position, so a change to the table's column order breaks
  // these rows. Here the fourth is the text to look for, the ninth the category (empty in this
  // rule) and the eleventh the title handed to PasteIntoWindow.
  db.ExecSQL("INSERT INTO RULES VALUES ('Drop', '0', '0', 'secret', '-', '-', '', '0', '', '0',"
             " 'Notes - Editor', '', '')");
  // The tenth value, '1', is what makes the host get PromptForComments. The last two are a pattern
  // and its replacement, each ended by a carriage return: "555.1234" matches as three digits, a
  // dot and four digits, and becomes "555-1234".
  db.ExecSQL("INSERT INTO RULES VALUES ('Calls', '0', '0', 'call', '-', '-', '', '0', '" +
             std::to_string(calls) + "', '1', '', '(\\d{3})\\.(\\d{4})' || char(13),"
             " '$1-$2' || char(13))");
  // The order of the rules is kept as a setting, one rule name to a line, apart from the rows
  // themselves.
  store::WriteSetting(db, "RuleSeq", "Drop\r\nCalls\r\n");

  // Tells whether the copy was stored. The count is taken before copying, so clips from earlier
  // steps cannot satisfy the wait.
  auto copy = [&main](const Formats& formats) {
    const std::size_t before = main.stored.size();
    Copy(formats);
    PumpUntil([&] { return main.stored.size() > before; });
    return main.stored.size() > before;
  };

  // The copy is not stored, yet the rule's paste action still runs.
  EXPECT_FALSE(copy({{CF_UNICODETEXT, Utf16Bytes("my secret")}}));
  EXPECT_EQ(main.pastedInto, std::vector<std::string>{"Notes - Editor"});

  // The Greek letters after the number lie outside the match, so they show that the rewrite leaves
  // other text whole, in the name as well as the payload.
  ASSERT_TRUE(copy({{CF_UNICODETEXT, Utf16Bytes("call 555.1234 \xCE\x95\xCE\xBB")}}));
  // These names refer into the vector. They must not be used after the next copy, whose push_back
  // may move the elements.
  const auto& [textId, text] = main.stored.back();
  EXPECT_EQ(text.categoryId, calls);
  EXPECT_EQ(text.name, "call 555-1234 \xCE\x95\xCE\xBB");
  EXPECT_EQ(ShownText(store::ReadPayload(db, textId)), "call 555-1234 \xCE\x95\xCE\xBB");
  EXPECT_EQ(main.prompted, std::vector<std::int64_t>{textId});

  // Rewritten rich text stays rich text.
  ASSERT_TRUE(copy({{CF_UNICODETEXT, Utf16Bytes("call 555.0000")},
                    {RtfFormat(), "{\\rtf1\\ansi call {\\b 555.0000}}"}}));
  // The number sits inside a bold group here. The clip must still be "RTF" after the rewrite, with
  // the replacement made in the text the control shows.
  EXPECT_EQ(main.stored.back().second.type, "RTF");
  EXPECT_EQ(ShownText(store::ReadPayload(db, main.stored.back().first)), "call 555-0000");

  // Rules off: the default category, the text as copied, no actions.
  main.rulesOn = false;
  ASSERT_TRUE(copy({{CF_UNICODETEXT, Utf16Bytes("call 555.9999")}}));
  EXPECT_EQ(main.stored.back().second.categoryId, 2);
  EXPECT_EQ(main.stored.back().second.name, "call 555.9999");
  // Both counts are left over from the steps above: two prompts from the two "call" copies and one
  // paste from the "secret" copy. This last copy adds to neither.
  EXPECT_EQ(main.prompted.size(), 2u);
  EXPECT_EQ(main.pastedInto.size(), 1u);
  EXPECT_TRUE(main.reported.empty());
}

// A store another program locks now and then: copies wait for it.
class LockedStoreMain : public CaptureMain {
 public:
  using CaptureMain::CaptureMain;
  // Waiting is expected here, so the latest count is kept for the test to inspect instead of
  // failing it.
  void ClipsWaiting(std::size_t count, const std::string&) override { waiting = count; }
  std::size_t waiting = 0;
};

// A second connection to the same file plays the other program. "call two" is copied under a lock
// and still gets its category from rules read earlier; "call three" is copied under a lock after a
// write by the window and falls back to category 2.
TEST(CaptureContent, WhileTheStoreIsLockedTheRulesOfAnEarlierCopyDecideUnlessTheWindowWroteSince) {
  win_test::TempFolder folder;
  LockedStoreMain main(folder.Sub("clips.db3"));
  store::Database& db = main.Db();
  db.ExecSQL("INSERT INTO CATEGORIES VALUES (0, 'Calls', 'N00000')");
  const std::int64_t calls = db.LastInsertRowId();
  db.ExecSQL("INSERT INTO RULES VALUES ('Calls', '0', '0', 'call', '-', '-', '', '0', '" +
             std::to_string(calls) + "', '0', '', '', '')");
  store::WriteSetting(db, "RuleSeq", "Calls\r\n");
  store::Database other;
  other.Open(folder.Sub("clips.db3"));

  // `stored` is the total number of clips to wait for, not an increase. The wait also ends when a
  // clip is reported as waiting, which is how a copy under the lock returns true without being
  // stored.
  auto copy = [&main](const std::string& text, std::size_t stored) {
    Copy({{CF_UNICODETEXT, Utf16Bytes(text)}});
    return PumpUntil([&] { return main.stored.size() >= stored || main.waiting > 0; });
  };
  // Looks a clip up by name, so the texts copied in this test must differ. -1 means that no clip
  // of that name was stored.
  auto categoryOf = [&main](const std::string& name) -> std::int64_t {
    for (const auto& [id, clip] : main.stored)
      if (clip.name == name) return clip.categoryId;
    return -1;
  };
  // Under a lock the copy is read, its rules decided, and it waits; the next
  // copy after the lock stores both.
  auto copyWhileLocked = [&](const std::string& text) {
    // The exclusive transaction keeps the main window's connection from writing until the
    // rollback, which ends the lock without changing any data.
    other.ExecSQL("BEGIN EXCLUSIVE");
    const std::size_t before = main.stored.size();
    EXPECT_TRUE(copy(text, before + 1));
    EXPECT_EQ(main.waiting, 1u);
    other.ExecSQL("ROLLBACK");
    // Reset by hand, otherwise the old count would end the next wait at once, before anything is
    // stored.
    main.waiting = 0;
    // Waits for two more clips than before the lock: the one held back and this one. The first
    // call starts with one clip, so it copies "later 1" and waits for three.
    ASSERT_TRUE(copy("later " + std::to_string(before), before + 2));
  };

  ASSERT_TRUE(copy("call one", 1));  // the rules are read, and kept
  EXPECT_EQ(categoryOf("call one"), calls);
  copyWhileLocked("call two");
  EXPECT_EQ(categoryOf("call two"), calls);
  EXPECT_EQ(categoryOf("later 1"), 2);

  // The window wrote to the store: what it kept may be out of date, so a
  // locked store leaves the copy without its rules, as a store that cannot
  // be read does.
  store::WriteSetting(db, "CaptureOff", "0");
  // Starts with three clips stored, so the copy that follows the lock is "later 3" and the wait is
  // for five.
  copyWhileLocked("call three");
  EXPECT_EQ(categoryOf("call three"), 2);
  EXPECT_TRUE(main.reported.empty());
}

// A picture file of BGRA pixels (top row first) written by the imaging
// component, as another program would offer it.
std::string EncodePicture(const GUID& container, int width, int height,
                          const std::vector<std::uint32_t>& bgra) {
  // The caller passes width * height pixels, and COM must be initialised on this thread, or the
  // first call below fails and the helper reports it.
  ui::ComPtr<IWICImagingFactory> factory;
  ui::ComPtr<IWICBitmap> bitmap;
  ui::ComPtr<IStream> stream;
  ui::ComPtr<IWICBitmapEncoder> encoder;
  ui::ComPtr<IWICBitmapFrameEncode> frame;
  ui::ComPtr<IWICBitmapSource> source;
  // JPEG and GIF take no alpha: the same pixels in a form they write.
  WICPixelFormatGUID format = container == GUID_ContainerFormatPng
                                  ? GUID_WICPixelFormat32bppBGRA
                                  : container == GUID_ContainerFormatJpeg
                                        ? GUID_WICPixelFormat24bppBGR
                                        : GUID_WICPixelFormat8bppIndexed;
  // The steps build on one another, and && stops at the first that fails, so no later call uses a
  // pointer that was not filled. The pixels are 4 bytes each: a 4 x 3 picture has rows of 16 bytes
  // and 48 bytes in all.
  const bool made =
      SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Put()))) &&
      SUCCEEDED(factory->CreateBitmapFromMemory(
          width, height, GUID_WICPixelFormat32bppBGRA, width * 4, width * height * 4,
          reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(bgra.data())), bitmap.Put())) &&
      SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) &&
      SUCCEEDED(factory->CreateEncoder(container, nullptr, encoder.Put())) &&
      SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(frame.Put(), nullptr)) &&
      SUCCEEDED(frame->Initialize(nullptr)) && SUCCEEDED(frame->SetSize(width, height)) &&
      SUCCEEDED(frame->SetPixelFormat(&format));
  // ASSERT macros work only in functions returning void, so failures are added by hand and an
  // empty string is returned.
  if (!made) {
    ADD_FAILURE() << "the imaging component wrote no picture";
    return {};
  }
  // SetPixelFormat may have replaced `format` with the nearest one the encoder supports.
  // Converting to the value it left there, not to the one asked for, gives WriteSource pixels in
  // the frame's format.
  if (FAILED(WICConvertBitmapSource(format, bitmap.Get(), source.Put()))) {
    ADD_FAILURE() << "no conversion for the encoder";
    return {};
  }
  // The frame is committed before the encoder, whose own commit finishes the file in the stream.
  if (FAILED(frame->WriteSource(source.Get(), nullptr)) || FAILED(frame->Commit()) ||
      FAILED(encoder->Commit())) {
    ADD_FAILURE() << "the picture was not written";
    return {};
  }
  // The stream was created to free its memory on release, so this handle is borrowed: it is not
  // freed here, and the bytes are copied out while the stream still lives.
  HGLOBAL memory = nullptr;
  GetHGlobalFromStream(stream.Get(), &memory);
  // The memory block can be larger than what was written to it, so the length is taken from the
  // stream and not from the block.
  STATSTG facts{};
  stream->Stat(&facts, STATFLAG_NONAME);
  const auto* bytes = static_cast<const char*>(GlobalLock(memory));
  std::string file(bytes, static_cast<std::size_t>(facts.cbSize.QuadPart));
  GlobalUnlock(memory);
  return file;
}

UINT Registered(const wchar_t* name) { return RegisterClipboardFormatW(name); }

// "HTML Format" around the fragment, with a source address.
std::string HtmlFormat(const std::string& fragment, const std::string& url) {
  const std::string before = "<html><head><title>T</title></head><body><!--StartFragment-->";
  const std::string after = "<!--EndFragment--></body></html>";
  const char* layout =
      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\n"
      "EndFragment:%010zu\r\nSourceURL:%s\r\n";
  // The offsets count from the start of the header, so its length must be known before it is
  // printed. Ten-digit numbers make that possible: the lines before the address always take 105
  // bytes. With a 21-character address the header is 105 + 12 + 21 = 138 bytes, and the fragment
  // starts at 138 + 61 = 199.
  const std::size_t header = 105 + std::strlen("SourceURL:\r\n") + url.size();
  char numbers[512];
  std::snprintf(numbers, sizeof numbers, layout, header,
                header + before.size() + fragment.size() + after.size(), header + before.size(),
                header + before.size() + fragment.size(), url.c_str());
  // Catches a layout edited without its 105, and also an address so long that snprintf had to cut
  // the header to fit the buffer.
  EXPECT_EQ(std::strlen(numbers), header);
  return numbers + before + fragment + after;
}

// The pixel at (x, y), counted from the top, of a stored 24-bit bitmap, as
// 0xRRGGBB.
std::uint32_t PixelOf(const store::Bytes& bmp, int x, int y) {
  const capture::Bytes dib = capture::DibFromBmpFile(bmp);
  const std::optional<capture::DibLayout> layout = capture::InspectDib(dib);
  // Byte 14 of the header holds the bit count, read only once InspectDib has accepted the data.
  // The value returned on failure is not near any colour the cases expect, so it fails the
  // comparison.
  if (!layout || dib[14] != 24) return 0xDEAD;
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16, while 4
  // pixels take exactly 12.
  const std::size_t stride = (static_cast<std::size_t>(layout->width) * 3 + 3) / 4 * 4;
  // Rows are stored from the bottom up, so in a picture 3 high the top row, y = 0, is the third in
  // memory. Each pixel is blue, green, red, which the return line turns round.
  const std::uint8_t* p =
      dib.data() + layout->bitsOffset + stride * (layout->height - 1 - y) + 3 * x;
  return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

// Each channel within 8: JPEG and a GIF's palette move colours a little.
bool NearColour(std::uint32_t a, std::uint32_t b) {
  // Goes through blue, green and red and ignores the top byte. The casts to int matter, as an
  // unsigned difference would wrap round when the second channel is larger.
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
  }
  return true;
}

// Covers copies that carry a picture or HTML with no text or bitmap beside it, copies where
// something beside it wins, and data that must leave no clip. A last part checks the size limit
// for images.
TEST(CaptureContent, PicturesAndHtmlOfferedAloneBecomeClips) {
  ASSERT_TRUE(ui::LoadRichEditLibrary());
  win_test::TempFolder folder;
  CaptureMain main(folder.Sub("clips.db3"));
  // Opaque red, transparent, half-transparent black, opaque blue (BGRA).
  const std::vector<std::uint32_t> pixels = {0xFFFF0000, 0x00123456, 0x80000000, 0xFF0000FF,
                                             0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                             0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  const std::string png = EncodePicture(GUID_ContainerFormatPng, 4, 3, pixels);
  const std::string jpeg = EncodePicture(GUID_ContainerFormatJpeg, 16, 8,
                                         std::vector<std::uint32_t>(16 * 8, 0xFF0000FF));
  const std::string gif = EncodePicture(GUID_ContainerFormatGif, 5, 2,
                                        std::vector<std::uint32_t>(5 * 2, 0xFF00FF00));
  // Makes sure the encoders really wrote the three formats before the cases rely on them.
  ASSERT_EQ(png.substr(1, 3), "PNG");
  ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  ASSERT_EQ(gif.substr(0, 3), "GIF");
  // A PNG header that passes every check but claims a side no picture has.
  const std::string tooWide("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x01\x86\xa1"
                            "\x00\x00\x00\x01\x08\x02\x00\x00\x00\x3d\xde\xea\xbc",
                            33);
  BITMAPINFOHEADER dibHeader{};
  dibHeader.biSize = sizeof dibHeader;
  dibHeader.biWidth = dibHeader.biHeight = 2;
  dibHeader.biPlanes = 1;
  dibHeader.biBitCount = 24;
  // Two rows of 2 pixels take 6 bytes each, padded to 8, hence 16 bytes of data. All are 0x40, so
  // the picture is an even grey that no pixel of the PNG has.
  const std::string dib = std::string(reinterpret_cast<const char*>(&dibHeader), sizeof dibHeader) +
                          std::string(16, '\x40');

  struct Case {
    const char* label;
    Formats formats;
    const char* type = nullptr;  // nullptr: no clip
    std::string name = "";
    std::vector<std::pair<std::pair<int, int>, std::uint32_t>> pixels = {};
    std::string text = "";
  };
  // Half-transparent black has alpha 128, so on white 255 - 128 = 127 remains, or 0x7F in each
  // channel. The fully transparent pixel loses its own colour and becomes white. In the HTML case
  // the blank line between heading and paragraph is two line breaks, hence four spaces in the
  // name.
  const std::vector<Case> cases = {
      {"PNG alone, its transparency on white",
       {{Registered(L"PNG"), png}},
       "Bitmap",
       "Image 4 x 3",
       {{{0, 0}, 0xFF0000}, {{1, 0}, 0xFFFFFF}, {{2, 0}, 0x7F7F7F}, {{3, 0}, 0x0000FF}, {{3, 2}, 0xFF0000}}},
      {"JFIF alone", {{Registered(L"JFIF"), jpeg}}, "Bitmap", "Image 16 x 8", {{{15, 7}, 0x0000FF}}},
      {"GIF alone", {{Registered(L"GIF"), gif}}, "Bitmap", "Image 5 x 2", {{{4, 1}, 0x00FF00}}},
      {"PNG under its MIME type", {{Registered(L"image/png"), png}}, "Bitmap", "Image 4 x 3"},
      {"a DIB beside the PNG is the picture", {{CF_DIB, dib}, {Registered(L"PNG"), png}}, "Bitmap",
       "Image 2 x 2", {{{0, 0}, 0x404040}}},
      {"text beside the PNG is the clip",
       {{CF_UNICODETEXT, Utf16Bytes("the caption")}, {Registered(L"PNG"), png}}, "Text",
       "the caption"},
      {"a PNG cut after its header", {{Registered(L"PNG"), png.substr(0, 40)}}},
      {"a PNG too wide to keep", {{Registered(L"PNG"), tooWide}}},
      {"a JPEG offered as PNG", {{Registered(L"PNG"), jpeg}}},
      {"HTML alone is its text",
       {{Registered(L"HTML Format"),
         HtmlFormat("<h1>Menu</h1><p>tea &amp; <b>cake</b><br>caf&eacute;</p>", "https://example.org/m")}},
       "Text", "Menu    tea & cake  caf\xC3\xA9", {}, "Menu\r\n\r\ntea & cake\r\ncaf\xC3\xA9"},
      {"HTML of nothing but markup", {{Registered(L"HTML Format"), HtmlFormat("<img src=x>", "")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t before = main.stored.size();
    Copy(c.formats);
    PumpUntil([&] { return main.stored.size() > before; });
    if (!c.type) {
      EXPECT_EQ(main.stored.size(), before);
      continue;
    }
    ASSERT_EQ(main.stored.size(), before + 1);
    const auto& [id, clip] = main.stored.back();
    EXPECT_EQ(clip.type, c.type);
    EXPECT_EQ(clip.name, c.name);
    const store::Bytes payload = store::ReadPayload(main.Store(), id);
    EXPECT_EQ(clip.size, static_cast<std::int64_t>(payload.size()));
    if (clip.type == "Bitmap") {
      // The payload of a picture clip must be a whole bitmap file, whichever format was offered.
      EXPECT_TRUE(capture::InspectDib(capture::DibFromBmpFile(payload)));
      for (const auto& [at, colour] : c.pixels)
        EXPECT_TRUE(NearColour(PixelOf(payload, at.first, at.second), colour))
            << std::hex << PixelOf(payload, at.first, at.second) << " at " << std::dec << at.first
            << "," << at.second;
    }
    // One case alone sets `text`, the HTML one, which is why the address and the markup below can
    // be fixed values. Another case with text would need its own.
    if (!c.text.empty()) {
      EXPECT_EQ(ShownText(payload), c.text);
      // The page's address and HTML go with it, as with any copy from a page.
      EXPECT_EQ(clip.url, "https://example.org/m");
      EXPECT_NE(store::ReadClipNotes(main.Store(), id).find("<b>cake</b>"), std::string::npos);
    }
  }
  // A picture whose bitmap would pass the image limit is dropped undecoded.
  main.MutableSettings().ignoreImage = true;
  // The bitmap file would be 54 bytes of headers and 3 rows of 12 bytes, 90 in all. A limit of 89
  // refuses it and, further down, a limit of exactly 90 lets it in.
  main.MutableSettings().imageSize = 54 + 12 * 3 - 1;
  const std::size_t before = main.stored.size();
  Copy({{Registered(L"PNG"), png}});
  EXPECT_FALSE(PumpUntil([&] { return main.stored.size() > before; }));
  main.MutableSettings().imageSize = 54 + 12 * 3;
  Copy({{Registered(L"PNG"), png}});
  EXPECT_TRUE(PumpUntil([&] { return main.stored.size() > before; }));
  EXPECT_TRUE(main.reported.empty());
}

// Pictures differ from text here: text copied again is a repeat and is dropped, but a picture
// copied again is a new clip. What must not make a second clip is another notification without a
// new copy.
TEST(CaptureContent, AChangeNotifiedTwiceIsOneClipTheSamePictureCopiedAgainIsTwo) {
  win_test::TempFolder folder;
  CaptureMain main(folder.Sub("clips.db3"));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = header.biHeight = 2;
  header.biPlanes = 1;
  header.biBitCount = 24;
  const Formats picture = {
      {CF_DIB, std::string(reinterpret_cast<const char*>(&header), sizeof header) +
                   std::string(16, '\x20')}};
  Copy(picture);
  ASSERT_TRUE(PumpUntil([&] { return main.stored.size() == 1; }));
  // Wine sends a second notification for some changes of the X clipboard.
  SendMessageW(main.Handle(), WM_CLIPBOARDUPDATE, 0, 0);
  // Waits the full time, so a clip made late from the extra notification would still be seen.
  EXPECT_FALSE(PumpUntil([&] { return main.stored.size() > 1; }));
  Copy(picture);
  EXPECT_TRUE(PumpUntil([&] { return main.stored.size() == 2; }));
  EXPECT_EQ(main.stored.back().second.type, "Bitmap");
  EXPECT_TRUE(main.reported.empty());
}

// Another program's window offering text it renders only when asked, as
// Wine's bridge to the X clipboard does; it fails the requests before
// `renderOn` (0: every one), as a program too slow to answer does.
class DelayedTextOwner : public ui::Window {
 public:
  // The text is offered as soon as the object exists, so the watching window has to be there
  // first. Passing no data is a promise to render later, and it needs a real owner window, because
  // the system sends that window the request.
  DelayedTextOwner(std::string text, int renderOn) : text_(std::move(text)), renderOn_(renderOn) {
    Create(L"CaptureContentTestOwner", 0, WS_OVERLAPPED, L"owner", 0, 0, 100, 100, nullptr,
           nullptr);
    EXPECT_TRUE(OpenClipboard(Handle()));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, nullptr);
    CloseClipboard();
  }
  int requests = 0;

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) override {
    // Other messages, among them the request to render everything when the window goes away, are
    // left to the default handling.
    if (msg != WM_RENDERFORMAT || wParam != CF_UNICODETEXT) return false;
    result = 0;
    // Counts the request, then answers just the one numbered renderOn_. Returning without setting
    // data leaves the reader with nothing. No later answer is needed, as text once rendered stays
    // on the clipboard.
    if (++requests != renderOn_) return true;
    const std::string bytes = Utf16Bytes(text_);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    // Called without opening the clipboard, since the program asking for the text already holds it
    // open while this message is handled.
    SetClipboardData(CF_UNICODETEXT, memory);
    return true;
  }

 private:
  std::string text_;
  int renderOn_;
};

// The scopes destroy the first owner before the second takes the clipboard, so each `requests`
// counts the readings of its own offer.
TEST(CaptureContent, ACopyWhoseOwnerFailsToRenderIsReadAgainAFewTimes) {
  ASSERT_TRUE(ui::LoadRichEditLibrary());
  win_test::TempFolder folder;
  CaptureMain main(folder.Sub("clips.db3"));
  {
    SCOPED_TRACE("rendered when asked the second time");
    DelayedTextOwner owner("late but whole", /*renderOn=*/2);
    ASSERT_TRUE(PumpUntil([&] { return !main.stored.empty(); }));
    EXPECT_EQ(main.stored.back().second.name, "late but whole");
    EXPECT_EQ(ShownText(store::ReadPayload(main.Store(), main.stored.back().first)),
              "late but whole");
    EXPECT_EQ(owner.requests, 2);
  }
  {
    SCOPED_TRACE("never rendered: three readings, then it is let go");
    DelayedTextOwner owner("never there", /*renderOn=*/0);
    EXPECT_TRUE(PumpUntil([&] { return owner.requests >= 3; }));
    PumpUntil([] { return false; });  // time for a fourth reading, which must not come
    EXPECT_EQ(owner.requests, 3);
    // The one clip is still the one from the first owner.
    EXPECT_EQ(main.stored.size(), 1u);
  }
  EXPECT_TRUE(main.reported.empty());
}

// The same pixels are offered twice, first by the program's own screen capture and then as a plain
// copy, so the difference in outcome cannot come from the picture itself.
TEST(CaptureContent, ScreenPictureIsNotStoredAsAClipButTheSamePictureFromAnotherProgramIs) {
  win_test::TempFolder folder;
  CaptureMain main(folder.Sub("clips.db3"));
  capture::win::ScreenCapture screen(main.Handle(), nullptr, /*delayMs=*/50);
  screen.CaptureScreen1Click();
  ASSERT_TRUE(PumpUntil([&] { return !screen.Busy(); }));
  EXPECT_FALSE(PumpUntil([&] { return !main.stored.empty(); }));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle from GetClipboardData belongs to the clipboard and dies with EmptyClipboard below,
  // so a separate copy is made while the clipboard is open.
  ui::UniqueBitmap picture(static_cast<HBITMAP>(
      CopyImage(GetClipboardData(CF_BITMAP), IMAGE_BITMAP, 0, 0, 0)));
  CloseClipboard();
  ASSERT_TRUE(picture);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Release gives up ownership because the system takes the bitmap over; keeping it would delete
  // it a second time.
  SetClipboardData(CF_BITMAP, picture.Release());
  CloseClipboard();
  ASSERT_TRUE(PumpUntil([&] { return !main.stored.empty(); }));
  EXPECT_EQ(main.stored.back().second.type, "Bitmap");
  EXPECT_TRUE(main.reported.empty());
}

}  // namespace
