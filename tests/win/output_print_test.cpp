// Printing with the real controls: the shown clip and stored clips laid out
// on pages (recorded as metafiles, read back record by record), the store
// left as it was, and the preview window's navigation and zoom. Pages are
// laid out for the default printer when there is one, else for a Letter
// page on the screen.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_win_fixtures.h"
#include "browse/clip_list.h"
#include "browse/win/clip_list_view.h"
#include "browse/win/clip_viewer.h"
#include "capture/clip_storage.h"
#include "output/print_layout.h"
#include "output/win/output_commands.h"
#include "output/win/print_commands.h"
#include "output/win/print_preview.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store/settings.h"
#include "text/rtf.h"
#include "text/win/wide.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/rich_edit.h"

namespace {

using output::PageMetrics;
using output::win::PrintCommands;
using output::win::PrintDocument;
using Bytes = std::vector<std::uint8_t>;

// Drains the queue and returns as soon as it is empty; it does not wait for messages still to
// come. The fixture also lends it to the print code as ProcessMessages.
void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// What a recorded page holds: its texts, in the order drawn, and the
// pictures' target rectangles.
struct PageContent {
  std::vector<std::string> texts;
  // Filled in step with texts, so origins[i] belongs to texts[i]; the margin test finds a text and
  // takes its origin by the same index.
  std::vector<POINT> origins;  // where each text was drawn
  std::vector<RECT> pictures;
};

// Called by EnumEnhMetaFile for each record of one page, with the page's PageContent as param.
// Text and picture records are kept in drawing order and other record types pass by.
int CALLBACK CollectRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM param) {
  auto* page = reinterpret_cast<PageContent*>(param);
  if (record->iType == EMR_EXTTEXTOUTW) {
    const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
    // offString counts bytes from the start of the record, hence the step through a BYTE pointer.
    // The length comes from nChars, because the characters in a record need not end in a null.
    const auto* chars = reinterpret_cast<const wchar_t*>(
        reinterpret_cast<const BYTE*>(record) + text->emrtext.offString);
    page->texts.push_back(Narrow(std::wstring_view(chars, text->emrtext.nChars)));
    page->origins.push_back({text->emrtext.ptlReference.x, text->emrtext.ptlReference.y});
  } else if (record->iType == EMR_STRETCHDIBITS) {
    const auto* dib = reinterpret_cast<const EMRSTRETCHDIBITS*>(record);
    // The record holds position and size while a RECT wants corners: a picture at x 100 that is 96
    // wide gets the right edge 196.
    page->pictures.push_back(
        {dib->xDest, dib->yDest, dib->xDest + dib->cxDest, dib->yDest + dib->cyDest});
  }
  // Zero would end the enumeration at this record.
  return 1;
}

// Reads the laid-out pages back, one PageContent per page at the same index. The vector gets its
// full size first, so the element address handed to the callback stays valid. No device context is
// needed because the records are read and not played.
std::vector<PageContent> Contents(PrintDocument& doc) {
  std::vector<PageContent> pages(static_cast<std::size_t>(doc.PageCount()));
  for (int i = 0; i < doc.PageCount(); ++i)
    EnumEnhMetaFile(nullptr, doc.Page(i), &CollectRecord, &pages[static_cast<std::size_t>(i)],
                    nullptr);
  return pages;
}

// The lines "<prefix> 001" … in the pages' texts, as (page, line number),
// in the order they were drawn. Blanks around a drawn run are ignored.
std::vector<std::pair<int, int>> NumberedLines(const std::vector<PageContent>& pages,
                                               const std::string& prefix) {
  std::vector<std::pair<int, int>> found;
  for (std::size_t p = 0; p < pages.size(); ++p)
    for (const std::string& text : pages[p].texts) {
      std::size_t at = 0;
      while ((at = text.find(prefix + " ", at)) != std::string::npos) {
        at += prefix.size() + 1;
        found.emplace_back(static_cast<int>(p), std::atoi(text.c_str() + at));
      }
    }
  return found;
}

// Numbers run from 1 and are padded to three digits, so up to 999 the lines of one prefix have
// equal length. The long-text test relies on that when it works out the row count from the text
// size.
std::string NumberedText(const std::string& prefix, int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%s %03d\r\n", prefix.c_str(), i);
    text += line;
  }
  return text;
}

// Builds a picture payload of one uniform byte value. At 32 bits a pixel the rows need no padding
// and there is no colour table, so 96 by 48 takes 96 * 48 * 4 = 18432 bytes behind the header.
Bytes BmpFile(int width, int height) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  Bytes dib(sizeof header + static_cast<std::size_t>(width) * height * 4, 0x40);
  std::memcpy(dib.data(), &header, sizeof header);
  return capture::BmpFileFromDib(dib);
}

// Host for the viewer that answers with the row a test has set and notes which clips were written
// back. The remaining callbacks do nothing, and commands count as disabled.
class NullViewerHost : public browse::win::ClipViewerHost {
 public:
  std::optional<browse::win::ViewerRow> SelectedRow() override { return row; }
  void ClipWrittenBack(std::int64_t id) override { writtenBack.push_back(id); }
  void ShowViewerMenu(POINT) override {}
  void LaunchURL(const std::string&) override {}
  void RunCommand(int) override {}
  bool CommandEnabled(int) const override { return false; }
  void CommandStatesChanged() override {}
  void FullPaneChanged() override {}
  const std::string& DataFolder() const override { return folder; }

  std::optional<browse::win::ViewerRow> row;
  // Must stay empty while pages are laid out; an id in here means the viewer saved a clip.
  std::vector<std::int64_t> writtenBack;
  std::string folder;  // no dictionary there
};

// The fixture is itself the host that PrintCommands asks for window, store, settings and
// selection, so a test steers the commands by changing the members below.
class PrintTest : public ::testing::Test, public output::win::PrintHost {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::LoadRichEditLibrary());
    // The window class belongs to the process and outlives a single test. Registering the same
    // name again would fail, so the static keeps the result of the first attempt for the later
    // tests.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"PrintTestFrame";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    frame_.Reset(CreateWindowExW(0, L"PrintTestFrame", L"print test", WS_OVERLAPPEDWINDOW, 0, 0,
                                 800, 600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    list_ = CreateWindowExW(0, WC_LISTVIEWW, L"",
                            WS_CHILD | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0, 400,
                            100, frame_.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    db_.Open(temp_.Sub("stashling.db3"));
    store::CreateTables(db_);
    // Set before the viewer is built and its settings applied. The page counts expected below
    // assume lines of this size.
    settings_.commentFont = "Arial";
    settings_.commentSize = 10;
    viewer_ = std::make_unique<browse::win::ClipViewer>(db_, settings_, viewerHost_,
                                                         frame_.Get(), false);
    ui::MoveTo(viewer_->Handle(), 0, 100, 800, 450);
    viewer_->ApplySettings();
    listView_ = std::make_unique<browse::ClipListView>(list_);
    print_ = std::make_unique<PrintCommands>(*this, commands_, *viewer_, *listView_);
    // Answers dialogs with Cancel, so that no modal window can hold up the run. A test that needs
    // another answer installs its own responder.
    ui::SetDialogResponder([](const ui::DialogRequest&) { return std::optional<int>(IDCANCEL); });
  }

  void TearDown() override {
    ui::SetDialogResponder(nullptr);
    // Released in reverse order of creation, since the print commands were built on the viewer.
    // The responder is cleared first because it is not part of the fixture and would otherwise
    // carry over to later tests.
    print_.reset();
    viewer_.reset();
  }

  // PrintHost.
  HWND MainWindow() const override { return frame_.Get(); }
  store::Database& Store() override { return db_; }
  const store::Settings& Settings() const override { return settings_; }
  std::optional<std::int64_t> SelectedClipId() const override { return selected_; }
  void ProcessMessages() override { PumpMessages(); }

  // Stores a clip in two steps, the row and then its payload under the row's id, and returns that
  // id. The size column is taken from the payload, so the two agree.
  std::int64_t AddClip(const std::string& type, const Bytes& payload, const std::string& notes) {
    store::Statement insert = db_.Prepare(
        "INSERT INTO CLIPDATA (CatID,Name,Size,Type,Notes) VALUES (1,'clip',?,?,?)");
    insert.BindInt64(1, static_cast<std::int64_t>(payload.size()));
    insert.BindText(2, type);
    insert.BindText(3, notes);
    insert.Step();
    // Read directly after the insert, before another statement can change the last row id.
    const std::int64_t id = db_.LastInsertRowId();
    store::InsertPayload(db_, payload, id);
    return id;
  }

  // The selection is kept in two places: print commands ask the fixture for selected_, the viewer
  // asks its host for row. Both must name the same clip, or the commands and the viewer would work
  // on different ones.
  void Show(std::int64_t id, const std::string& type) {
    selected_ = id;
    viewerHost_.row = browse::win::ViewerRow{id, type, ""};
    viewer_->ShowSelectedClip(false);
    PumpMessages();
  }

  // Every stored column of every clip and payload, as one text.
  std::string StoreSnapshot() {
    // The bars keep neighbouring values apart, so "ab" and "c" do not read the same as "a" and
    // "bc". Sorting by rowid makes two snapshots of an unchanged store equal.
    std::string all;
    store::Statement clips = db_.Prepare("SELECT * FROM CLIPDATA ORDER BY rowid");
    while (clips.Step())
      for (int c = 0; c < clips.ColumnCount(); ++c) all += clips.ColumnText(c) + "|";
    store::Statement blobs = db_.Prepare("SELECT rowid FROM CLIPDATA ORDER BY rowid");
    while (blobs.Step()) {
      const Bytes payload = store::ReadPayload(db_, blobs.ColumnInt64(0));
      all += std::string(payload.begin(), payload.end()) + "|";
    }
    return all;
  }

  // The tests keep the returned target in a local variable for as long as they use its Dc() and
  // Page().
  std::unique_ptr<output::win::LayoutTarget> Target() {
    return std::make_unique<output::win::LayoutTarget>(print_->Printer());
  }

  // Declared first and so destroyed last: the folder has to outlast the database whose file lies
  // in it.
  win_test::TempFolder temp_;
  ui::UniqueWindow frame_;
  HWND list_ = nullptr;
  store::Database db_;
  store::Settings settings_;
  ui::CommandTable commands_;
  NullViewerHost viewerHost_;
  std::unique_ptr<browse::win::ClipViewer> viewer_;
  std::unique_ptr<browse::ClipListView> listView_;
  std::unique_ptr<PrintCommands> print_;
  // Empty until a test selects a clip, which is the state the command test starts from.
  std::optional<std::int64_t> selected_;
};

TEST_F(PrintTest, CommandsFollowTheSelection) {
  using namespace output::win;
  EXPECT_TRUE(commands_.Enabled(cmdPageSetup));
  for (int id : {cmdPrintPreview, cmdPrint, cmdPrintSelected}) EXPECT_FALSE(commands_.Enabled(id));
  // Nothing is told of this change. The commands must therefore ask the host for the selection
  // when their state is queried.
  selected_ = 1;
  for (int id : {cmdPageSetup, cmdPrintPreview, cmdPrint, cmdPrintSelected})
    EXPECT_TRUE(commands_.Enabled(id));
}

TEST_F(PrintTest, ALongTextFillsAsManyPagesAsItNeedsEachNumbered) {
  const int kLines = 150;
  const std::string text = NumberedText("Line", kLines);
  Show(AddClip("Text", Bytes(text.begin(), text.end()), ""), "Text");
  auto target = Target();
  std::unique_ptr<PrintDocument> doc = print_->LayOutShownClip(target->Dc(), target->Page());
  const std::vector<PageContent> pages = Contents(*doc);

  // Arial 10 pt lines in 9 inches of height: about 55 a page.
  ASSERT_GE(doc->PageCount(), 2);
  // At about 55 lines a page, 150 lines need three pages. The bounds are wider because the default
  // printer decides the real page size.
  EXPECT_LE(doc->PageCount(), 5);
  // Every line once, in order, and no page breaks back.
  const std::vector<std::pair<int, int>> lines = NumberedLines(pages, "Line");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) {
    EXPECT_EQ(lines[i].second, i + 1);
    if (i > 0) {
      EXPECT_GE(lines[i].first, lines[i - 1].first);
    }
  }
  // The last line stands on the last page, so no empty page follows the text.
  EXPECT_EQ(lines.back().first, doc->PageCount() - 1);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::vector<std::string>& texts = pages[p].texts;
    // Pages are indexed from 0 but labelled from 1.
    EXPECT_NE(std::find(texts.begin(), texts.end(), output::PageNumberText(int(p) + 1)),
              texts.end())
        << "page " << p + 1;
  }
}

TEST_F(PrintTest, PageSetupMarginsPlaceTheTextAndThePageNumber) {
  // For a page setup request, detail points to the PageSetup being edited. The values are changed
  // in place and IDOK accepts them, as if typed into the dialog. The bottom margin is left as it
  // was.
  ui::SetDialogResponder([](const ui::DialogRequest& request) -> std::optional<int> {
    if (request.kind != "pagesetup") return IDCANCEL;
    auto* setup = static_cast<output::PageSetup*>(request.detail);
    setup->left = 2;
    setup->top = 1.5;
    setup->right = 0.5;
    return IDOK;
  });
  // Must run before the layout, which takes its margins from the accepted setup.
  commands_.Run(output::win::cmdPageSetup);
  const std::string text = "first words\r\nsecond line";
  Show(AddClip("Text", Bytes(text.begin(), text.end()), ""), "Text");
  auto target = Target();
  std::unique_ptr<PrintDocument> doc = print_->LayOutShownClip(target->Dc(), target->Page());
  const std::vector<PageContent> pages = Contents(*doc);
  ASSERT_EQ(pages.size(), 1u);
  const PageMetrics& m = doc->Metrics();
  // Returns the origin of the first run containing the words. If there is none it records a
  // failure and returns 0,0, so the checks below still run.
  const auto at = [&](const std::string& what) {
    for (std::size_t i = 0; i < pages[0].texts.size(); ++i)
      if (pages[0].texts[i].find(what) != std::string::npos) return pages[0].origins[i];
    ADD_FAILURE() << what << " not drawn";
    return POINT{};
  };
  // Margins are in inches and origins in dots: at 600 dpi a left margin of 2 inches is 1200 dots,
  // and the top margin of 1.5 inches is 900 with 60 allowed either way.
  EXPECT_NEAR(at("first").x, 2 * m.dpiX, 2);
  EXPECT_NEAR(at("first").y, m.dpiY * 3 / 2, m.dpiY / 10);  // the line's top, or near it
  // The origin of right-aligned text is its right end, so x is compared with the page width less
  // the half-inch margin and not with where the first letter starts.
  EXPECT_NEAR(at("Page 1").x, m.width - m.dpiX / 2, 2);      // right-aligned at the margin
  EXPECT_NEAR(at("Page 1").y, m.height - m.dpiY * 3 / 4, 2);  // its baseline
}

TEST_F(PrintTest, CommentsLongerThanAPageContinueOnFurtherPages) {
  const int kLines = 120;
  // The clip's own text is a single letter, so numbered lines on the pages can only come from the
  // comments.
  const std::int64_t id = AddClip("Text", Bytes{'x'}, NumberedText("Note", kLines));
  Show(id, "Text");
  // What LayOutShownClip prints depends on the open tab, so the comments tab has to be in front
  // before the layout.
  viewer_->SelectCommentsTab();
  PumpMessages();
  auto target = Target();
  std::unique_ptr<PrintDocument> doc = print_->LayOutShownClip(target->Dc(), target->Page());
  const std::vector<std::pair<int, int>> lines = NumberedLines(Contents(*doc), "Note");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  EXPECT_GE(doc->PageCount(), 2);
  EXPECT_EQ(lines.back().first, doc->PageCount() - 1);
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(lines[i].second, i + 1);
}

TEST_F(PrintTest, AStoredTextClipIsFollowedByItsCommentsOnlyWhenWanted) {
  const std::int64_t id = AddClip("Text", Bytes{'b', 'o', 'd', 'y'}, "first note\r\nsecond note");
  auto target = Target();
  for (bool withComments : {true, false}) {
    std::unique_ptr<PrintDocument> doc = print_->LayOutStoredClip(target->Dc(), id, withComments);
    ASSERT_TRUE(doc);
    std::string all;
    for (const PageContent& page : Contents(*doc))
      for (const std::string& text : page.texts) all += text + "\n";
    EXPECT_NE(all.find("body"), std::string::npos);
    EXPECT_EQ(all.find("Comments:") != std::string::npos, withComments) << all;
    EXPECT_EQ(all.find("second note") != std::string::npos, withComments) << all;
    // Holds without comments too: find then returns npos, the largest size value, and the position
    // of "body" is below it.
    EXPECT_LT(all.find("body"), all.find("Comments:"));
  }
}

TEST_F(PrintTest, AStoredTextTooLongForTheControlStillPrintsWhole) {
  // Beyond what the rich edit control takes in reasonable time.
  std::string text = NumberedText("Row", 999);
  while (text.size() <= text::kControlDocumentLimit) text += text;
  // The payload is RTF although the clip's type is "Text". The text was doubled from a block of
  // 999 rows until it passed the limit, so it consists of whole copies of that block.
  const std::string rtf = text::RtfFromPlainText(text, "Arial", 10);
  const std::int64_t id = AddClip("Text", Bytes(rtf.begin(), rtf.end()), "the end");
  auto target = Target();
  std::unique_ptr<PrintDocument> doc = print_->LayOutStoredClip(target->Dc(), id, true);
  ASSERT_TRUE(doc);
  const std::vector<PageContent> pages = Contents(*doc);
  const std::vector<std::pair<int, int>> rows = NumberedLines(pages, "Row");
  ASSERT_EQ(rows.size(), text.size() / 9);  // "Row 001\r\n": every row of every copy
  // Numbers start again with each copy: index 998 is row 999 and index 999 is row 1. ASSERT stops
  // at the first mismatch, which spares thousands of failures after one lost row.
  for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].second, int(i % 999) + 1) << i;
  // Drawing order counts here: the comment must be the last text recorded on the last page, behind
  // the rows and anything else drawn there.
  EXPECT_EQ(pages.back().texts.back(), "the end");
  EXPECT_GT(doc->PageCount(), 100);
}

TEST_F(PrintTest, AStoredPictureIsOneInchInAndItsCommentsBelowIt) {
  const std::int64_t id = AddClip("Bitmap", BmpFile(96, 48), "under the picture");
  auto target = Target();
  std::unique_ptr<PrintDocument> doc = print_->LayOutStoredClip(target->Dc(), id, true);
  ASSERT_TRUE(doc);
  const std::vector<PageContent> pages = Contents(*doc);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].pictures.size(), 1u);
  const PageMetrics& m = doc->Metrics();
  // The screen's resolution gives the picture its physical size. On a 96 dpi screen 96 pixels are
  // one inch, which is 600 dots on a 600 dpi printer.
  HDC screen = GetDC(nullptr);
  const int screenDpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  const output::DotSize size = output::ScaleToPrinter({96, 48}, screenDpi, m.dpiX, m.dpiY);
  // One inch in from the left and top edges, whatever the page setup says, because dpiX and dpiY
  // are the dots of one inch.
  const RECT expected{m.dpiX, m.dpiY, m.dpiX + size.width, m.dpiY + size.height};
  EXPECT_TRUE(EqualRect(&pages[0].pictures[0], &expected))
      << pages[0].pictures[0].left << "," << pages[0].pictures[0].top << " "
      << pages[0].pictures[0].right << "," << pages[0].pictures[0].bottom;
  // Compares the whole list, so a picture page carries neither a "Comments:" heading nor a page
  // number.
  EXPECT_EQ(pages[0].texts, std::vector<std::string>{"under the picture"});
  // A picture clip whose payload is no picture prints nothing.
  const std::int64_t broken = AddClip("Bitmap", Bytes{'n', 'o'}, "");
  // The result is a null document, so callers have to check it before use.
  EXPECT_FALSE(print_->LayOutStoredClip(target->Dc(), broken, true));
}

TEST_F(PrintTest, LayingOutNeverChangesTheStoreOrTheViewer) {
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Rich {\\b bold} text\\par}";
  const std::int64_t text = AddClip("RTF", Bytes(rtf.begin(), rtf.end()), "kept notes");
  const std::int64_t picture = AddClip("Bitmap", BmpFile(20, 10), "picture notes");
  // Taken once both clips are stored and before the viewer shows one, so showing a clip is covered
  // as well as laying it out.
  const std::string before = StoreSnapshot();
  auto target = Target();

  Show(text, "RTF");
  const std::string editorBefore = ui::GetPlainText(viewer_->EditView());
  // The document is dropped at once; only side effects matter here. Both tabs and both ways of
  // laying out are gone through before the comparison.
  print_->LayOutShownClip(target->Dc(), target->Page());
  viewer_->SelectCommentsTab();
  print_->LayOutShownClip(target->Dc(), target->Page());
  for (std::int64_t id : {text, picture}) print_->LayOutStoredClip(target->Dc(), id, true);
  viewer_->SelectClipTab();
  // Lets work that was posted during the layouts happen first, so that a late write would still
  // show in the comparison.
  PumpMessages();

  EXPECT_EQ(StoreSnapshot(), before);
  EXPECT_EQ(ui::GetPlainText(viewer_->EditView()), editorBefore);
  EXPECT_TRUE(viewerHost_.writtenBack.empty());
}

TEST_F(PrintTest, ThePreviewStartsFittedAndPagesThroughTheDocument) {
  const std::string text = NumberedText("Line", 150);
  Show(AddClip("Text", Bytes(text.begin(), text.end()), ""), "Text");
  auto target = Target();
  std::unique_ptr<PrintDocument> doc = print_->LayOutShownClip(target->Dc(), target->Page());
  ASSERT_GE(doc->PageCount(), 2);

  // The preview is given the document by reference; doc is declared earlier and so outlives it.
  output::win::TfrmPrintPreview preview(*doc);
  preview.Open(frame_.Get());
  PumpMessages();
  HWND window = preview.Handle();
  ASSERT_TRUE(window);
  wchar_t caption[32] = L"";
  GetWindowTextW(window, caption, 32);
  EXPECT_STREQ(caption, L"Print Preview");
  // SendMessage returns after the button has handled the click, and the pump then handles what the
  // click posted, so the state can be checked straight away.
  auto click = [window](int id) {
    SendMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0);
    PumpMessages();
  };
  auto enabled = [window](int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; };

  // Fitted: the whole page inside the view.
  const int fitted = preview.Zoom();
  RECT view = ui::ClientRect(GetDlgItem(window, output::win::idPreviewView));
  HDC screen = GetDC(nullptr);
  const int screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Printer dots become screen pixels and then take the zoom in percent. A page 11 inches high has
  // 6600 dots at 600 dpi, which is 1056 pixels at 96 dpi and 528 at a zoom of 50.
  const int pageHeight =
      MulDiv(MulDiv(target->Page().height, screenDpi, target->Page().dpiY), fitted, 100);
  EXPECT_LE(pageHeight, view.bottom);
  // The lower bound rejects a zoom that fits only because the page is drawn far too small.
  EXPECT_GT(pageHeight, view.bottom / 2);

  EXPECT_EQ(preview.CurrentPage(), 0);
  // At either end of the document the button leading beyond it is disabled, so the page index
  // stays within 0 and PageCount() - 1.
  EXPECT_FALSE(enabled(output::win::idPreviewPrevious));
  click(output::win::idPreviewNext);
  EXPECT_EQ(preview.CurrentPage(), 1);
  click(output::win::idPreviewLast);
  EXPECT_EQ(preview.CurrentPage(), doc->PageCount() - 1);
  EXPECT_FALSE(enabled(output::win::idPreviewNext));
  click(output::win::idPreviewFirst);
  EXPECT_EQ(preview.CurrentPage(), 0);

  click(output::win::idPreviewZoomIn);
  EXPECT_GT(preview.Zoom(), fitted);
  click(output::win::idPreviewFit);
  // Fitting again must give the same zoom as on opening, as the window has kept its size.
  EXPECT_EQ(preview.Zoom(), fitted);

  // With the variable set, the window stays up and responsive for that many milliseconds; without
  // it the test goes straight on.
  if (const char* pause = std::getenv("PRINT_SCREENSHOT_PAUSE_MS")) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(pause));
    // The difference is taken unsigned and then read as signed, so the wait ends correctly even if
    // the tick count wraps to zero meanwhile.
    while (static_cast<int>(until - GetTickCount()) > 0) {
      PumpMessages();
      Sleep(20);
    }
  }
  // Print closes the preview and leaves the choice in PrintChosen(), which stays readable after
  // the window has closed.
  click(output::win::idPreviewPrint);
  EXPECT_TRUE(preview.Closed());
  EXPECT_TRUE(preview.PrintChosen());
}

}  // namespace
