// What capture makes of the real clipboard: the kind, name and payload of
// the clip, for plain text, rich text that the control may or may not take,
// blank text and dropped-file lists.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app_win_fixtures.h"
#include "capture/win/capture.h"
#include "capture/win/screen_capture.h"
#include "message_loop.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "text/win/wide.h"
#include "ui/rich_edit.h"
#include "ui/window.h"

namespace {

using win_test::PumpUntil;

// A hidden main window (copies count as made in another program) with a
// store, noting every clip filed.
class CaptureMain : public ui::Window, public capture::win::CaptureHost {
 public:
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
  std::int64_t DefaultCategoryId() const override { return 2; }
  void StopTimer() override {}
  void StartTimer() override {}
  void ClipStored(std::int64_t clipId, const store::NewClip& clip, bool) override {
    stored.push_back({clipId, clip});
  }
  void ClipsWaiting(std::size_t waiting, const std::string&) override {
    if (waiting > 0) ADD_FAILURE() << "clips wait for the store";
  }
  void CopyRefused(const std::string& why) override { reported.push_back(why); }
  void ReportError(std::exception_ptr error) override {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reported.push_back(e.what());
    }
  }
  bool RulesEnabled() const override { return rulesOn; }
  void PromptForComments(std::int64_t clipId) override { prompted.push_back(clipId); }
  void PasteIntoWindow(const std::string& title) override { pastedInto.push_back(title); }
  store::Database& Db() { return db_; }

  std::vector<std::pair<std::int64_t, store::NewClip>> stored;
  std::vector<std::string> reported;
  bool rulesOn = true;
  std::vector<std::int64_t> prompted;
  std::vector<std::string> pastedInto;

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    result = 0;
    return capture_.ClipboardHook(msg, wParam, lParam);
  }

 private:
  store::Database db_;
  store::Settings settings_;
  bool skipNextCapture_ = false;
  capture::win::Capture capture_{*this, skipNextCapture_};
};

using Formats = std::vector<std::pair<UINT, std::string>>;

std::string Utf16Bytes(const std::string& utf8) {
  const std::wstring wide = Widen(utf8);
  return std::string(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * sizeof(wchar_t));
}

UINT RtfFormat() { return RegisterClipboardFormatW(L"Rich Text Format"); }

// Puts the formats on the clipboard at once, as another program does.
void Copy(const Formats& formats) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  for (const auto& [format, bytes] : formats) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    std::memcpy(GlobalLock(memory), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(format, memory);
  }
  CloseClipboard();
}

// The text a rich edit control shows for the payload.
std::string ShownText(const store::Bytes& payload) {
  ui::UniqueWindow edit(CreateWindowExW(0, MSFTEDIT_CLASS, L"", ES_MULTILINE, 0, 0, 300, 200,
                                        nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(ui::LoadRtf(edit.Get(), payload));
  return ui::GetPlainText(edit.Get());
}

std::string Nested(int depth) {
  return "{\\rtf1 " + std::string(depth - 1, '{') + "deep" + std::string(depth - 1, '}') + "}";
}

TEST(CaptureContent, KindNameAndPayloadOfEachCopy) {
  ASSERT_TRUE(ui::LoadRichEditLibrary());
  win_test::TempFolder folder;
  CaptureMain main(folder.Sub("clips.db3"));
  const std::string rich = "{\\rtf1\\ansi rich {\\b bold}}";
  std::string drop(20, '\0');
  drop[0] = 20;   // the paths follow the header
  drop[16] = 1;   // wide
  drop += Utf16Bytes("C:\\a.txt") + Utf16Bytes("C:\\caf\xC3\xA9.doc") + std::string(2, '\0');

  struct Case {
    const char* label;
    Formats formats;
    bool stored;
    const char* type = "";
    std::string name = "";
    std::string shown = "";  // the text the viewer shows of the payload
  };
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
    if (clip.type == "RTF") {
      EXPECT_EQ(std::string(payload.begin(), payload.end()), c.formats.back().second);
    }
    EXPECT_EQ(ShownText(payload), c.shown);
  }
  EXPECT_TRUE(main.reported.empty());
}

TEST(CaptureContent, RulesDropFileAndRewriteCopiesAndAskForTheirActions) {
  ASSERT_TRUE(ui::LoadRichEditLibrary());
  win_test::TempFolder folder;
  CaptureMain main(folder.Sub("clips.db3"));
  store::Database& db = main.Db();
  db.ExecSQL("INSERT INTO CATEGORIES VALUES (0, 'Calls', 'N00000')");
  const std::int64_t calls = db.LastInsertRowId();
  db.ExecSQL("INSERT INTO RULES VALUES ('Drop', '0', '0', 'secret', '-', '-', '', '0', '', '0',"
             " 'Notes - Editor', '', '')");
  db.ExecSQL("INSERT INTO RULES VALUES ('Calls', '0', '0', 'call', '-', '-', '', '0', '" +
             std::to_string(calls) + "', '1', '', '(\\d{3})\\.(\\d{4})' || char(13),"
             " '$1-$2' || char(13))");
  store::WriteSetting(db, "RuleSeq", "Drop\r\nCalls\r\n");

  auto copy = [&main](const Formats& formats) {
    const std::size_t before = main.stored.size();
    Copy(formats);
    PumpUntil([&] { return main.stored.size() > before; });
    return main.stored.size() > before;
  };

  EXPECT_FALSE(copy({{CF_UNICODETEXT, Utf16Bytes("my secret")}}));
  EXPECT_EQ(main.pastedInto, std::vector<std::string>{"Notes - Editor"});

  ASSERT_TRUE(copy({{CF_UNICODETEXT, Utf16Bytes("call 555.1234 \xCE\x95\xCE\xBB")}}));
  const auto& [textId, text] = main.stored.back();
  EXPECT_EQ(text.categoryId, calls);
  EXPECT_EQ(text.name, "call 555-1234 \xCE\x95\xCE\xBB");
  EXPECT_EQ(ShownText(store::ReadPayload(db, textId)), "call 555-1234 \xCE\x95\xCE\xBB");
  EXPECT_EQ(main.prompted, std::vector<std::int64_t>{textId});

  // Rewritten rich text stays rich text.
  ASSERT_TRUE(copy({{CF_UNICODETEXT, Utf16Bytes("call 555.0000")},
                    {RtfFormat(), "{\\rtf1\\ansi call {\\b 555.0000}}"}}));
  EXPECT_EQ(main.stored.back().second.type, "RTF");
  EXPECT_EQ(ShownText(store::ReadPayload(db, main.stored.back().first)), "call 555-0000");

  // Rules off: the default category, the text as copied, no actions.
  main.rulesOn = false;
  ASSERT_TRUE(copy({{CF_UNICODETEXT, Utf16Bytes("call 555.9999")}}));
  EXPECT_EQ(main.stored.back().second.categoryId, 2);
  EXPECT_EQ(main.stored.back().second.name, "call 555.9999");
  EXPECT_EQ(main.prompted.size(), 2u);
  EXPECT_EQ(main.pastedInto.size(), 1u);
  EXPECT_TRUE(main.reported.empty());
}

// Another program's window offering text it renders only when asked, as
// Wine's bridge to the X clipboard does; it fails the requests before
// `renderOn` (0: every one), as a program too slow to answer does.
class DelayedTextOwner : public ui::Window {
 public:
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
    if (msg != WM_RENDERFORMAT || wParam != CF_UNICODETEXT) return false;
    result = 0;
    if (++requests != renderOn_) return true;
    const std::string bytes = Utf16Bytes(text_);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    return true;
  }

 private:
  std::string text_;
  int renderOn_;
};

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
    EXPECT_EQ(main.stored.size(), 1u);
  }
  EXPECT_TRUE(main.reported.empty());
}

TEST(CaptureContent, ScreenPictureIsNotStoredAsAClipButTheSamePictureFromAnotherProgramIs) {
  win_test::TempFolder folder;
  CaptureMain main(folder.Sub("clips.db3"));
  capture::win::ScreenCapture screen(main.Handle(), nullptr, /*delayMs=*/50);
  screen.CaptureScreen1Click();
  ASSERT_TRUE(PumpUntil([&] { return !screen.Busy(); }));
  EXPECT_FALSE(PumpUntil([&] { return !main.stored.empty(); }));
  ASSERT_TRUE(OpenClipboard(nullptr));
  ui::UniqueBitmap picture(static_cast<HBITMAP>(
      CopyImage(GetClipboardData(CF_BITMAP), IMAGE_BITMAP, 0, 0, 0)));
  CloseClipboard();
  ASSERT_TRUE(picture);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, picture.Release());
  CloseClipboard();
  ASSERT_TRUE(PumpUntil([&] { return !main.stored.empty(); }));
  EXPECT_EQ(main.stored.back().second.type, "Bitmap");
  EXPECT_TRUE(main.reported.empty());
}

}  // namespace
