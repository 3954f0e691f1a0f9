// The clip viewer panel with its real controls in a test window, over a
// temporary clip store: showing text and pictures, the write-back of the
// editor and the comments, the tabs, the picture modes, word wrap, the edit
// toolbar, the web address under the pointer, undo, and the drop target.
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>
#include <ole2.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_win_fixtures.h"
#include "browse/viewer.h"
#include "browse/win/clip_list_commands.h"
#include "browse/win/clip_viewer.h"
#include "browse/win/clip_viewer_commands.h"
#include "browse/win/frm_spell_check.h"
#include "browse/win/hunspell_speller.h"
#include "browse/win/spell_check.h"
#include "browse/win/text_tools.h"
#include "capture/clip_storage.h"
#include "dialog_steps.h"
#include "platform/win/file_system.h"
#include "platform/win/folders.h"
#include "paste/win/paste_commands.h"
#include "store/database.h"
#include "store/settings.h"
#include "text/editor_text.h"
#include "text/lines.h"
#include "text/utf.h"
#include "text/win/wide.h"
#include "pixels.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/gdi.h"
#include "ui/rich_edit.h"

namespace {

using browse::win::ClipViewer;
using browse::win::ViewerRow;
using browse::win::cmdClipFont;
using browse::win::cmdFullPaneView;
using browse::win::cmdItemProperties;
using browse::win::cmdPaste;
using browse::win::cmdReformatClip;
using browse::win::cmdSpellCheck;
using browse::win::cmdToggleCase;
using browse::win::cmdUpperCase;
using browse::win::cmdViewAsHTML;
using browse::win::cmdViewerUndo;
using browse::win::cmdWordWrap;
using paste::win::cmdCopy;
using paste::win::cmdCut;
using Bytes = std::vector<std::uint8_t>;

// One byte per character and no terminator, so a payload made here is exactly as long as the text,
// and the stored Size can be compared with it.
Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// What the main window holds for the viewer: the store, the settings and the
// command table, which carries the viewer's own commands and those of other
// parts whose states follow the viewer.
struct FakeMain {
  // Both questions go to the table as it stands at the time of the call. RegisterCommands replaces
  // the whole table for each new viewer, so a copy of it or a reference into it must not be kept.
  bool Enabled(int id) const { return commands.Enabled(id); }
  bool CommandChecked(int id) const { return commands.Checked(id); }

  // Borrowed from the fixture's frame_, which owns the window and destroys it. Null until SetUp
  // has created the frame.
  HWND window = nullptr;
  store::Database db;
  store::Settings settings;
  std::string folder;
  ui::CommandTable commands;
  // Filled by two routes: FakeHost::RunCommand, when the viewer asks its host to run a command,
  // and the recording handlers that RegisterCommands adds for commands of other parts. The ids
  // stand in the order they ran.
  std::vector<int> ran;  // the commands the viewer ran
};

// The main window as the viewer sees it: commands are recorded, and state
// changes reach the viewer's bar as the real main window forwards them.
class FakeHost : public browse::win::ClipViewerHost {
 public:
  // The host exists before the viewer, because the viewer's constructor takes it. The viewer
  // pointer is therefore set afterwards, by MakeViewer.
  explicit FakeHost(FakeMain& main) : main_(main) {}
  // Gives out a copy of what the test last put into row. A test sets row first and then calls the
  // viewer, and an empty optional stands for a list with nothing selected.
  std::optional<ViewerRow> SelectedRow() override { return row; }
  // As the main window does: the row shows the stored clip again.
  void ClipWrittenBack(std::int64_t id) override {
    // Each call is noted, also when the type stayed the same, so a test can tell "written back"
    // from "written back with a new type".
    writtenBack.push_back(id);
    const std::optional<std::string> type = store::ReadClipType(main_.db, id);
    // A type change counts only while the selected row is still the clip written back; once the
    // selection has moved on, the row belongs to another clip and stays as it is. Storing the new
    // type in the row keeps the next write-back from noting the same change again: "Drop Files"
    // turned into "Text" gives one entry, not one for each later save.
    if (row && row->id == id && type && *type != row->type) {
      typeChanges.emplace_back(id, *type);
      row->type = *type;
    }
  }
  // Only the point is kept and no menu opens. A real pop-up menu runs its own message loop and
  // would hold the test until somebody closed it.
  void ShowViewerMenu(POINT screen) override { menus.push_back(screen); }
  void LaunchURL(const std::string& url) override { launched.push_back(url); }
  void ShowWebBrowser(bool visible) override { browserShown = visible; }
  void RunCommand(int id) override { main_.ran.push_back(id); }
  bool CommandEnabled(int id) const override { return main_.commands.Enabled(id); }
  void CommandStatesChanged() override {
    // The pointer is null while MakeViewer or TearDown destroys a viewer and while the next one is
    // being built. A state change reported at such a moment must not reach a half-built or
    // half-destroyed object.
    if (viewer) viewer->ShowBarStates();
  }
  void FullPaneChanged() override { ++fullPaneChanges; }
  const std::string& DataFolder() const override { return main_.folder; }

  FakeMain& main_;
  // Not owned; the fixture's viewer_ owns the object. It must be cleared before that object is
  // destroyed.
  ClipViewer* viewer = nullptr;
  int fullPaneChanges = 0;
  std::optional<ViewerRow> row;
  // Three states: empty means the viewer has not said anything about the browser yet, while false
  // means it asked for the browser to be hidden. The browser tab test relies on telling these
  // apart.
  std::optional<bool> browserShown;
  std::vector<std::int64_t> writtenBack;
  std::vector<std::pair<std::int64_t, std::string>> typeChanges;
  std::vector<POINT> menus;
  std::vector<std::string> launched;
};

// A BMP file of one colour; 32 bits per pixel, so rows need no padding.
Bytes BmpFile(int width, int height, COLORREF colour) {
  // The positive height makes this a bottom-up bitmap. With a single colour the order of the rows
  // cannot be seen, so the fill below needs no row arithmetic.
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  // Header and pixels in one block: 120 x 80 pixels need 120 * 80 * 4 = 38400 bytes after the
  // header. The cast comes before the first multiplication, so the whole product is computed as
  // size_t and not as int.
  Bytes dib(sizeof header + static_cast<std::size_t>(width) * height * 4);
  std::memcpy(dib.data(), &header, sizeof header);
  // A 32-bit pixel is stored as blue, green, red and an unused byte, the reverse of the order in
  // which RGB() takes its arguments. The fourth byte keeps the zero that the vector started with.
  for (std::size_t i = sizeof header; i < dib.size(); i += 4) {
    dib[i] = GetBValue(colour);
    dib[i + 1] = GetGValue(colour);
    dib[i + 2] = GetRValue(colour);
  }
  return capture::BmpFileFromDib(dib);
}

// An enhanced metafile of one filled rectangle, made for the screen.
Bytes EmfFile(int width, int height, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  // The frame of a metafile is given in hundredths of a millimetre, while HORZSIZE and VERTSIZE
  // are whole millimetres; hence the factor 100. On a screen 508 mm and 1920 pixels wide, 60
  // pixels become 60 * 50800 / 1920 = 1587.5, which MulDiv rounds to 1588. This rounding is why a
  // test on the picture's size has to allow a pixel either way.
  const int mmX = GetDeviceCaps(screen, HORZSIZE) * 100, pxX = GetDeviceCaps(screen, HORZRES);
  const int mmY = GetDeviceCaps(screen, VERTSIZE) * 100, pxY = GetDeviceCaps(screen, VERTRES);
  const RECT frame{0, 0, MulDiv(width, mmX, pxX), MulDiv(height, mmY, pxY)};
  HDC dc = CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
  ReleaseDC(nullptr, screen);
  const RECT all{0, 0, width, height};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // Closing ends the recording, frees the recording device context and gives the metafile handle.
  // The bytes can only be read from that handle, so this has to come after the drawing.
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  // The first call has no buffer and returns the size needed; the second one fills the buffer. The
  // handle is still ours afterwards and is deleted separately.
  Bytes bytes(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(emf);
  return bytes;
}

// The structure starts zeroed, so a handle that GetObjectW cannot read gives a size of 0 x 0
// instead of leftover values.
SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

// Reads the pixel at half the width and half the height, (60, 40) for a 120 x 80 bitmap. That is
// far from the edges, so a metafile whose size was rounded by a pixel still shows its fill colour
// there.
COLORREF CentrePixel(HBITMAP bitmap) {
  const SIZE size = BitmapSize(bitmap);
  HDC dc = CreateCompatibleDC(nullptr);
  // A bitmap can be selected into one device context at a time, so the caller must not have it
  // selected elsewhere. The earlier bitmap is selected back before the context is deleted, which
  // leaves the caller's bitmap free for use again.
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF pixel = GetPixel(dc, size.cx / 2, size.cy / 2);
  SelectObject(dc, old);
  DeleteDC(dc);
  return pixel;
}

// Where a child lies in its parent's client area.
RECT RectInParent(HWND child) {
  // GetWindowRect answers in screen coordinates. Mapping from the null window to the parent treats
  // the RECT as two points and moves both corners. A child scrolled out at the top gets a negative
  // top, which the scroll mode test looks for.
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Handles what is waiting and returns as soon as the queue is empty; it does not wait for anything
// to arrive. Needed wherever an effect comes through a posted message and not through a direct
// call.
void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// With this set (milliseconds), the test window shows and stays on screen
// that long at the pauses, so that a screenshot can be taken from outside.
constexpr char kScreenshotPause[] = "VIEWER_SCREENSHOT_PAUSE_MS";

// Does nothing unless the variable is set, so ordinary runs lose no time. A value that is not a
// number reads as 0 and gives no wait either.
void PauseForScreenshot() {
  const char* pause = std::getenv(kScreenshotPause);
  if (!pause) return;
  // The end is compared through a signed difference, which still works when the tick count wraps
  // round: with an end of 0x10 and a present count of 0xFFFFFFF0 the difference is 32, so the wait
  // goes on. Comparing the two counts directly would end it at once.
  const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(pause));
  while (static_cast<int>(until - GetTickCount()) > 0) {
    // The window paints and answers only while its messages are handled, so the wait alternates
    // between the queue and a short sleep.
    PumpMessages();
    Sleep(20);
  }
}

// True only when each bit asked for is set: WS_HSCROLL | WS_VSCROLL needs both bars. For
// WS_VISIBLE it reads the window's own bit, unlike IsWindowVisible, which also asks the parents.
// The frame is normally hidden, so IsWindowVisible would say false for every control in it.
bool HasStyle(HWND hwnd, LONG_PTR style) {
  return (GetWindowLongPtrW(hwnd, GWL_STYLE) & style) == style;
}

// Gives each test a fresh folder, store, frame window and viewer. A test adds clips to the store,
// sets the host's row and calls the viewer; it then reads the controls, the store and what the
// host and the dialog responder have noted. Dialogs are answered by code, so none waits for a
// user.
class ClipViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rich edit window class exists only once its library is loaded, so this must come before
    // the viewer creates its controls.
    ASSERT_TRUE(ui::LoadRichEditLibrary());
    // A window class name can be registered once in a process, and SetUp runs for every test. The
    // static runs the registration the first time and keeps its result, so each later test checks
    // the same answer instead of registering again and failing.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"ClipViewerTestFrame";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    frame_.Reset(CreateWindowExW(0, L"ClipViewerTestFrame", L"Stashling viewer test",
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, 820, 600, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(frame_);
    main_.window = frame_.Get();
    main_.folder = temp_.Path();
    // The store is opened and its tables are created before the viewer is made, because the viewer
    // gets a reference to this database and works on it from then on.
    main_.db.Open(temp_.Sub("stashling.db3"));
    store::CreateTables(main_.db);
    MakeViewer();
    // Hiding a shown window waits two seconds for a window manager that
    // is not there; the controls work the same in a hidden one.
    if (std::getenv(kScreenshotPause)) ShowWindow(frame_.Get(), SW_SHOW);
    PumpMessages();
    // The responder reads respond_ at each request, so a test may set or change its answers after
    // SetUp. The kind is noted before the answer is chosen, so requests_ also holds dialogs that
    // were cancelled. Without a respond_, each dialog is answered with Cancel.
    ui::SetDialogResponder([this](const ui::DialogRequest& request) -> std::optional<int> {
      requests_.push_back(request.kind);
      return respond_ ? respond_(request) : std::optional<int>(IDCANCEL);
    });
  }

  void TearDown() override {
    // The responder holds a pointer to this fixture and is installed globally, so it has to go
    // before the fixture does.
    ui::SetDialogResponder(nullptr);
    host_.viewer = nullptr;
    // Destroyed here and not with the other members, while the frame window, the store and the
    // host it refers to all still exist.
    viewer_.reset();
  }

  // Also called in the middle of a test, either to add the browser tab or to act as a new start of
  // the program with the settings as they are then. The store and the frame stay, but what the old
  // viewer held only in its controls is gone.
  void MakeViewer(bool browserTab = false) {
    host_.viewer = nullptr;
    // The old viewer is destroyed before the new one is built. Assigning the new one directly
    // would build it first, and for a moment two viewers would live in the same frame.
    viewer_.reset();
    viewer_ = std::make_unique<ClipViewer>(main_.db, main_.settings, host_, frame_.Get(),
                                           browserTab);
    host_.viewer = viewer_.get();
    // Comes before the settings and the bar states, because the host answers questions about a
    // command from the table. Until this line the table still holds conditions that refer to the
    // destroyed viewer.
    RegisterCommands(*viewer_);
    const RECT client = ui::ClientRect(frame_.Get());
    // The viewer fills the client area, so the layout that the tests measure follows from the size
    // given to the frame in SetUp.
    ui::MoveTo(viewer_->Handle(), 0, 0, client.right, client.bottom);
    viewer_->ApplySettings();
    viewer_->ShowBarStates();
  }

  // The viewer's commands, and the commands of other parts whose states
  // follow what the viewer shows, as those parts register them.
  void RegisterCommands(ClipViewer& viewer) {
    // Starting from an empty table drops the handlers and conditions bound to an earlier viewer,
    // and no id is registered twice.
    main_.commands = ui::CommandTable();
    browse::win::RegisterViewerCommands(main_.commands, viewer);
    auto add = [this](int id, std::function<bool()> enabled) {
      // These commands belong to other parts of the program, so running one only notes its id.
      // What matters here is its condition, which really asks the viewer.
      main_.commands.Add({id, [this, id] { main_.ran.push_back(id); }, std::move(enabled)});
    };
    // Capturing the reference parameter refers to the viewer object itself and not to the
    // parameter, so the condition stays valid after this function returns, for as long as the
    // viewer lives.
    add(cmdItemProperties, [&viewer] { return viewer.ClipShown(); });
    add(cmdViewAsHTML, [&viewer] { return viewer.HtmlViewApplies(); });
    for (int id : {cmdCopy, cmdCut}) add(id, [&viewer] { return viewer.CopyCutApply(); });
  }

  // Writes a clip straight into the store without telling the viewer, and returns its row id. The
  // type is taken as given and not checked against the payload, which lets a test store a "Bitmap"
  // that is no picture.
  std::int64_t AddClip(const std::string& type, const Bytes& payload,
                       const std::string& notes = "") {
    store::Statement insert = main_.db.Prepare(
        "INSERT INTO CLIPDATA (CatID,Name,Size,Type,Notes) VALUES (1,'clip',?,?,?)");
    insert.BindInt64(1, static_cast<std::int64_t>(payload.size()));
    insert.BindText(2, type);
    insert.BindText(3, notes);
    insert.Step();
    // Read before the payload is stored, since that adds a row of its own and would change the
    // last insert id.
    const std::int64_t id = main_.db.LastInsertRowId();
    store::InsertPayload(main_.db, payload, id);
    return id;
  }

  // Selects the clip in the "list" and shows it, as a click on its row does.
  void Show(std::int64_t id, const std::string& type) {
    // The row must be set first: the call below passes no clip, so the viewer has to ask the host
    // which one is selected. The type given here should be the one the clip was stored with.
    host_.row = ViewerRow{id, type, ""};
    viewer_->ShowSelectedClip(false);
  }

  std::string StoredText(const std::string& sql) {
    store::Statement query = main_.db.Prepare(sql);
    return query.Step() ? query.ColumnText(0) : "<none>";
  }

  // A paragraph break reads as CR LF here, but counts as one character in the positions of
  // EM_SETSEL and EM_EXGETSEL. An offset found in this text is therefore one too high for each
  // break before it.
  std::string EditorText() const { return ui::GetPlainText(viewer_->EditView()); }

  // The font faces of the bar's list, which holds the screen's fonts.
  std::vector<std::string> ListedFaces() const {
    std::vector<std::string> faces;
    const int count = static_cast<int>(SendMessageW(viewer_->FontName(), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // CB_GETLBTEXT copies the whole entry without being told the size of the buffer, so the
      // buffer has to hold the longest possible face name with its terminator.
      wchar_t face[LF_FACESIZE + 1] = L"";
      SendMessageW(viewer_->FontName(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(face));
      faces.push_back(Narrow(face));
    }
    return faces;
  }

  // Selects the range in order to ask about it and leaves it selected, although the method is
  // const. A test that goes on working with its own selection has to set it again. For a mixed
  // range, dwMask lacks the bits of the attributes that differ, so a look at dwEffects alone can
  // mislead.
  CHARFORMAT2W FormatOf(int from, int to) const {
    SendMessageW(viewer_->EditView(), EM_SETSEL, from, to);
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(viewer_->EditView(), EM_GETCHARFORMAT, SCF_SELECTION,
                 reinterpret_cast<LPARAM>(&format));
    return format;
  }

  // Asks the toolbar itself and not the command table, so a test notices when a state changed but
  // did not reach the bar.
  bool BarButtonChecked(int id) const {
    return SendMessageW(viewer_->EditBar(), TB_ISBUTTONCHECKED, id, 0) != 0;
  }
  bool BarButtonEnabled(int id) const {
    return SendMessageW(viewer_->EditBar(), TB_ISBUTTONENABLED, id, 0) != 0;
  }
  // A click on a bar button, as the user makes it.
  void ClickBarButton(int id) {
    RECT button{};
    // TB_GETRECT takes the command id, not the position in the bar. The click goes to the middle
    // of that rectangle, and the toolbar sends its command when the button is released inside it.
    SendMessageW(viewer_->EditBar(), TB_GETRECT, id, reinterpret_cast<LPARAM>(&button));
    const LPARAM at =
        MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    SendMessageW(viewer_->EditBar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(viewer_->EditBar(), WM_LBUTTONUP, 0, at);
    PumpMessages();
  }

  // A click on a tab of tc1, as the user makes it.
  void ClickTab(int index) {
    RECT tab{};
    // The index counts from 0: the clip, the comments and, when it was asked for, the web browser.
    // Real mouse messages are used because the tab control reports a change made by the user,
    // whereas TCM_SETCURSEL changes the tab without a notification.
    SendMessageW(viewer_->tc1(), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&tab));
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    SendMessageW(viewer_->tc1(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(viewer_->tc1(), WM_LBUTTONUP, 0, at);
    PumpMessages();
  }

  // The order of these members matters, since they are destroyed from the last to the first. The
  // store inside main_ closes its file before temp_ deletes the folder; an open database file
  // could not be deleted.
  win_test::TempFolder temp_;
  ui::UniqueWindow frame_;
  FakeMain main_;
  // Built with a reference to main_, which is therefore declared before it.
  FakeHost host_{main_};
  std::unique_ptr<ClipViewer> viewer_;
  // The kind of each dialog or message asked for, in order. An empty list proves that something
  // went by silently.
  std::vector<std::string> requests_;
  // The answer to each dialog. It may also change the data in the request, as the font test does.
  // While it is empty, each dialog is cancelled.
  std::function<std::optional<int>(const ui::DialogRequest&)> respond_;
};

// ---- Showing clips -------------------------------------------------------------------------

TEST_F(ClipViewerTest, TextClipsShowInTheEditorPlainOrFormatted) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 plain \\b bold\\b0  end\\par}";
  const std::int64_t plain = AddClip("Text", AsBytes("first line\r\nsecond {\\b line}"), "a note");
  const std::int64_t rich = AddClip("RTF", AsBytes(rtf));

  Show(plain, "Text");
  // The braces and the backslash appear as typed: a text clip that merely contains something like
  // rich text is not interpreted.
  EXPECT_EQ(EditorText(), "first line\r\nsecond {\\b line}");
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), "a note");
  EXPECT_TRUE(viewer_->EditorVisible());
  EXPECT_FALSE(viewer_->ImageVisible());
  // The memo already holds the note although its tab is not open; showing a clip fills both pages
  // at once.
  EXPECT_FALSE(viewer_->CommentsVisible());
  EXPECT_TRUE(HasStyle(viewer_->EditBar(), WS_VISIBLE));
  EXPECT_EQ(SendMessageW(viewer_->tc1(), TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(main_.Enabled(cmdItemProperties));
  EXPECT_TRUE(main_.Enabled(cmdReformatClip));
  EXPECT_TRUE(main_.Enabled(cmdPaste));
  EXPECT_TRUE(main_.Enabled(cmdClipFont));
  EXPECT_FALSE(main_.Enabled(cmdViewAsHTML)) << "no web browser";
  EXPECT_TRUE(BarButtonEnabled(cmdReformatClip));
  EXPECT_TRUE(BarButtonEnabled(cmdSpellCheck));

  Show(rich, "RTF");
  EXPECT_EQ(EditorText(), "plain bold end");
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), "") << "the earlier clip's notes are gone";
  // In "plain bold end" the word "bold" covers positions 6 to 10, the end not included. The mask
  // is checked together with the effect, so a range that is only partly bold would not pass.
  const CHARFORMAT2W boldPart = FormatOf(6, 10);
  EXPECT_TRUE((boldPart.dwMask & CFM_BOLD) && (boldPart.dwEffects & CFE_BOLD));
  const CHARFORMAT2W plainPart = FormatOf(0, 5);
  EXPECT_TRUE((plainPart.dwMask & CFM_BOLD) && !(plainPart.dwEffects & CFE_BOLD));
  // Undo cannot bring back the first clip's text.
  SendMessageW(viewer_->EditView(), EM_UNDO, 0, 0);
  EXPECT_EQ(EditorText(), "plain bold end");
  PauseForScreenshot();
}

TEST_F(ClipViewerTest, PicturesShowInTheImageViewInsteadOfTheEditor) {
  const std::int64_t text = AddClip("Text", AsBytes("words"));
  const std::int64_t bitmap = AddClip("Bitmap", BmpFile(120, 80, RGB(200, 30, 30)), "bmp note");
  const std::int64_t metafile = AddClip("Metafile", EmfFile(60, 40, RGB(20, 160, 40)));
  const std::int64_t broken = AddClip("Bitmap", AsBytes("not a picture"));

  // Before any picture has been shown the result is an empty handle, so callers have to test it.
  EXPECT_FALSE(viewer_->PictureAsBitmap()) << "nothing shown yet";
  Show(text, "Text");
  Show(bitmap, "Bitmap");
  EXPECT_TRUE(viewer_->ImageVisible());
  EXPECT_FALSE(viewer_->EditorVisible());
  EXPECT_FALSE(HasStyle(viewer_->EditBar(), WS_VISIBLE));
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), "bmp note");
  for (int id : {cmdReformatClip, cmdUpperCase, cmdToggleCase, cmdPaste,
                 cmdViewerUndo, cmdClipFont})
    EXPECT_FALSE(main_.Enabled(id)) << id;
  // The command table and the bar are checked separately, since the bar only changes when it is
  // told to show the states again.
  EXPECT_FALSE(BarButtonEnabled(cmdReformatClip));
  EXPECT_TRUE(main_.Enabled(cmdItemProperties));
  ui::UniqueBitmap shown = viewer_->PictureAsBitmap();
  ASSERT_TRUE(shown);
  EXPECT_EQ(BitmapSize(shown.Get()).cx, 120);
  EXPECT_EQ(BitmapSize(shown.Get()).cy, 80);
  EXPECT_EQ(CentrePixel(shown.Get()), RGB(200, 30, 30));
  PauseForScreenshot();

  Show(metafile, "Metafile");
  shown = viewer_->PictureAsBitmap();
  ASSERT_TRUE(shown);
  // One pixel of tolerance, because the metafile's frame passed through hundredths of a millimetre
  // and was rounded on the way.
  EXPECT_NEAR(BitmapSize(shown.Get()).cx, 60, 1);
  EXPECT_NEAR(BitmapSize(shown.Get()).cy, 40, 1);
  EXPECT_EQ(CentrePixel(shown.Get()), RGB(20, 160, 40));

  // A payload that is no picture leaves the picture as it was, silently.
  Show(broken, "Bitmap");
  shown = viewer_->PictureAsBitmap();
  ASSERT_TRUE(shown);
  // Still the green of the metafile shown before. Loading a broken picture must neither clear the
  // view nor bring up a message.
  EXPECT_EQ(CentrePixel(shown.Get()), RGB(20, 160, 40));
  EXPECT_TRUE(viewer_->ImageVisible());
  EXPECT_TRUE(requests_.empty());

  // Back to text: the editor and its bar return.
  Show(text, "Text");
  EXPECT_TRUE(viewer_->EditorVisible());
  EXPECT_FALSE(viewer_->ImageVisible());
  EXPECT_TRUE(HasStyle(viewer_->EditBar(), WS_VISIBLE));
  EXPECT_TRUE(main_.Enabled(cmdReformatClip));
}

TEST_F(ClipViewerTest, NoSelectionOrADragShowsNothing) {
  const std::int64_t id = AddClip("Text", AsBytes("kept"));
  Show(id, "Text");
  ASSERT_TRUE(main_.Enabled(cmdItemProperties));
  // During a drag the clip stops counting as shown, so its commands are disabled, but the text
  // stays in the editor. Without a selection, further below, the editor is emptied as well.
  viewer_->ShowSelectedClip(/*dragInProgress=*/true);
  EXPECT_FALSE(main_.Enabled(cmdItemProperties));
  EXPECT_EQ(EditorText(), "kept");
  Show(id, "Text");
  ASSERT_TRUE(main_.Enabled(cmdItemProperties));
  host_.row.reset();
  viewer_->ShowSelectedClip(false);
  EXPECT_FALSE(main_.Enabled(cmdItemProperties));
  // Nothing selected: nothing shown, and no command on the clip applies.
  EXPECT_EQ(EditorText(), "");
  EXPECT_FALSE(main_.Enabled(cmdReformatClip));
  EXPECT_FALSE(main_.Enabled(cmdSpellCheck));
}

// The viewer follows the list's selection after any change of it: each step
// sets the row the list has selected (none, a picture, a text) and asks the
// viewer to follow, as the main window does after every change of the list.
TEST_F(ClipViewerTest, ShowSelectionFollowsTheSelectedRowOrShowsNothing) {
  const std::int64_t picture = AddClip("Bitmap", BmpFile(40, 30, RGB(1, 2, 3)), "picture note");
  const std::int64_t text = AddClip("Text", AsBytes("some text"), "text note");
  const std::int64_t other = AddClip("Text", AsBytes("other text"));
  // One change of the selection and what the viewer must show after it. The order of the steps
  // counts, since each starts from what the last one left: a picture to nothing, nothing to a
  // text, a text to a picture.
  struct Step {
    std::optional<std::int64_t> selected;
    const char* type;
    bool image;
    const char* editor;  // the editor's text when it shows
    const char* notes;
  };
  const Step steps[] = {
      {picture, "Bitmap", true, "", "picture note"},
      {std::nullopt, "", false, "", ""},  // the list was refilled: nothing selected
      {text, "Text", false, "some text", "text note"},
      {picture, "Bitmap", true, "", "picture note"},
      {other, "Text", false, "other text", ""},
      {std::nullopt, "", false, "", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.selected ? *step.selected : 0);
    host_.row = step.selected ? std::optional<ViewerRow>(ViewerRow{*step.selected, step.type, ""})
                              : std::nullopt;
    viewer_->ShowSelection(false);
    EXPECT_EQ(viewer_->ImageVisible(), step.image);
    EXPECT_EQ(viewer_->EditorVisible(), !step.image);
    // While a picture shows, the editor is hidden and its content is not promised, so it is
    // compared only for the other steps.
    if (!step.image) EXPECT_EQ(EditorText(), step.editor);
    EXPECT_EQ(ui::WindowText(viewer_->memoComments()), step.notes);
    EXPECT_EQ(main_.Enabled(cmdItemProperties), step.selected.has_value());
    EXPECT_EQ(main_.Enabled(cmdReformatClip), step.selected && !step.image);
  }

  // The clip shown already is not loaded again: an edit in the editor stays.
  host_.row = ViewerRow{text, "Text", ""};
  // The last step of the table selected nothing, so this call really loads the clip. The second
  // call finds the same clip already shown and must leave the editor alone, or it would throw away
  // what the user is typing.
  viewer_->ShowSelection(false);
  SetWindowTextW(viewer_->EditView(), L"being edited");
  viewer_->ShowSelection(false);
  EXPECT_EQ(EditorText(), "being edited");
}

// ---- Write-back ------------------------------------------------------------------------------

TEST_F(ClipViewerTest, LeavingTheEditorRewritesThePayloadAsRichText) {
  const std::int64_t id = AddClip("Text", AsBytes("unchanged text"));
  const std::int64_t other = AddClip("Text", AsBytes("other"));
  Show(id, "Text");
  // A real focus change, as the user makes it.
  SetFocus(viewer_->EditView());
  EXPECT_TRUE(viewer_->EditorFocused());
  SetFocus(frame_.Get());
  EXPECT_FALSE(viewer_->EditorFocused());

  const Bytes payload = store::ReadPayload(main_.db, id);
  // An assertion and not an expectation, because the next line reads five bytes from the start and
  // would run past the end of a shorter payload.
  ASSERT_GT(payload.size(), 5u);
  EXPECT_EQ(std::string(payload.begin(), payload.begin() + 5), "{\\rtf");
  EXPECT_EQ(StoredText("SELECT Size FROM CLIPDATA WHERE ROWID=" + std::to_string(id)),
            std::to_string(payload.size()));
  // The type stays "Text" although the payload is rich text now. Whoever reads a text clip
  // therefore has to look at the payload to know its form.
  EXPECT_EQ(StoredText("SELECT Type FROM CLIPDATA WHERE ROWID=" + std::to_string(id)), "Text");
  // The payload was replaced in its row and not added as a second one.
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM BLOBS WHERE CLIPID=" + std::to_string(id)), "1");
  EXPECT_EQ(store::ReadPayload(main_.db, other), AsBytes("other"));
  EXPECT_TRUE(host_.typeChanges.empty());
  // The list is told even though the type stayed: the size changed.
  EXPECT_EQ(host_.writtenBack, std::vector<std::int64_t>{id});

  // The rich text reads back as the same text.
  Show(other, "Text");
  Show(id, "Text");
  EXPECT_EQ(EditorText(), "unchanged text");
}

TEST_F(ClipViewerTest, DropFilesStayFilesUntilALineNamesNoFile) {
  const std::string first = temp_.Sub("first file.txt");
  const std::string second = temp_.Sub("second.txt");
  win_test::WriteFileText(first, "1");
  win_test::WriteFileText(second, "2");
  const std::int64_t id = AddClip("Drop Files", AsBytes(first + "\r\n" + second + "\r\n"));
  Show(id, "Drop Files");

  // A save runs the same check of the lines as leaving the editor does. Both paths name files that
  // exist, so the type stays.
  viewer_->tbEVSaveClick();
  EXPECT_EQ(StoredText("SELECT Type FROM CLIPDATA WHERE ROWID=" + std::to_string(id)),
            "Drop Files");
  EXPECT_TRUE(host_.typeChanges.empty());

  // The second line now names no file.
  HWND edit = viewer_->EditView();
  const LRESULT secondLine = SendMessageW(edit, EM_LINEINDEX, 1, 0);
  SendMessageW(edit, EM_SETSEL, secondLine, secondLine);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"X"));
  viewer_->EditViewExit();
  EXPECT_EQ(StoredText("SELECT Type FROM CLIPDATA WHERE ROWID=" + std::to_string(id)), "Text");
  ASSERT_EQ(host_.typeChanges.size(), 1u);
  EXPECT_EQ(host_.typeChanges[0], std::make_pair(id, std::string("Text")));
  EXPECT_EQ(text::TextLines(EditorText()), (std::vector<std::string>{first, "X" + second}));
}

TEST_F(ClipViewerTest, WriteBackGoesOnlyToTheClipTheEditorHolds) {
  const std::int64_t shown = AddClip("Text", AsBytes("shown"));
  const std::int64_t picture = AddClip("Bitmap", BmpFile(10, 10, RGB(0, 0, 255)));
  const std::int64_t notShown = AddClip("Text", AsBytes("never shown"));
  Show(shown, "Text");
  // The list's selection has moved on (a click in the list takes the focus
  // after selecting): the edit and the comments still go to the clip shown.
  host_.row = ViewerRow{notShown, "Text", ""};
  // The memo still belongs to the clip last shown, though the row already names another one. A
  // write-back that asked the host for the selected row would put this note on the wrong clip.
  SetWindowTextW(viewer_->memoComments(), L"shown note");
  viewer_->EditViewExit();
  viewer_->memoCommentsExit();
  EXPECT_EQ(store::ReadPayload(main_.db, notShown), AsBytes("never shown"));
  EXPECT_EQ(StoredText("SELECT Notes FROM CLIPDATA WHERE ROWID=" + std::to_string(notShown)), "");
  EXPECT_EQ(StoredText("SELECT Notes FROM CLIPDATA WHERE ROWID=" + std::to_string(shown)),
            "shown note");
  const Bytes written = store::ReadPayload(main_.db, shown);
  EXPECT_EQ(std::string(written.begin(), written.begin() + 5), "{\\rtf");
  // After a category change the editor holds no clip at all.
  host_.row = ViewerRow{shown, "Text", ""};
  // The row is still selected, but the viewer holds no clip any more. Without that distinction the
  // empty editor would be written over the payload at the next exit.
  viewer_->ClearForCategoryChange();
  EXPECT_EQ(EditorText(), "");
  viewer_->EditViewExit();
  EXPECT_EQ(store::ReadPayload(main_.db, shown), written);
  // A picture is never written back.
  const Bytes bmp = store::ReadPayload(main_.db, picture);
  Show(picture, "Bitmap");
  viewer_->EditViewExit();
  EXPECT_EQ(store::ReadPayload(main_.db, picture), bmp);
  // A closing window has closed the store: no write-back, nothing reported.
  Show(shown, "Text");
  // Both exit methods have to notice the closed store themselves, because windows still lose the
  // focus while the program is shutting down.
  main_.db.Close();
  viewer_->EditViewExit();
  viewer_->memoCommentsExit();
  EXPECT_TRUE(requests_.empty());
}

TEST_F(ClipViewerTest, CommentsAreWrittenBackWhenTheMemoLosesTheFocus) {
  const std::int64_t id = AddClip("Text", AsBytes("text"), "old note");
  const std::int64_t other = AddClip("Text", AsBytes("other"), "other note");
  Show(id, "Text");
  viewer_->ToggleClipComments1Click();
  ASSERT_TRUE(viewer_->CommentsVisible());
  SetFocus(viewer_->memoComments());
  // The apostrophe is there on purpose: it would end the string early if the notes were joined
  // into the SQL text instead of being bound as a value.
  SetWindowTextW(viewer_->memoComments(), L"new note\r\nit's second line");
  SetFocus(frame_.Get());
  EXPECT_EQ(StoredText("SELECT Notes FROM CLIPDATA WHERE ROWID=" + std::to_string(id)),
            "new note\r\nit's second line");
  EXPECT_EQ(StoredText("SELECT Notes FROM CLIPDATA WHERE ROWID=" + std::to_string(other)),
            "other note");
  EXPECT_EQ(store::ReadPayload(main_.db, id), AsBytes("text")) << "only the notes change";
}

TEST_F(ClipViewerTest, NotesChangedElsewhereAreShownAndNotWrittenOver) {
  const std::int64_t id = AddClip("Text", AsBytes("text"), "old note");
  const std::int64_t other = AddClip("Text", AsBytes("other"), "other note");
  Show(id, "Text");
  viewer_->ToggleClipComments1Click();
  SetFocus(viewer_->memoComments());
  // The properties dialog stores new notes, for the shown clip and another.
  store::SetClipNotes(main_.db, id, "from properties");
  store::SetClipNotes(main_.db, other, "not shown");
  // A notice about a clip that is not shown leaves the memo alone. Only the second notice, for the
  // clip shown, loads the notes again.
  viewer_->NotesChanged(other);
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), "old note");
  viewer_->NotesChanged(id);
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), "from properties");
  // Leaving the memo writes back whatever it shows. Had it still shown "old note", this change of
  // focus would have undone the change made elsewhere.
  SetFocus(frame_.Get());
  EXPECT_EQ(StoredText("SELECT Notes FROM CLIPDATA WHERE ROWID=" + std::to_string(id)),
            "from properties");
}

TEST_F(ClipViewerTest, NotesWithALongLineAreShownWholeInAMemoThatDoesNotWrap) {
  // The HTML of a copied page, on one line: a wrapping memo would take
  // minutes over it.
  std::string page = "<div>";
  while (page.size() < 600 * 1024) page += "<p class=\"x\">word &amp; <a href=\"/\">more</a></p>";
  const std::int64_t id = AddClip("Text", AsBytes("text"), "short note");
  const std::int64_t other = AddClip("Text", AsBytes("other"), "other note");
  // A multi-line edit control wraps when it lacks ES_AUTOHSCROLL. The viewer keeps two memos and
  // changes between them, so memoComments() can return another window after each change of the
  // notes. It has to be asked again each time, as this lambda does.
  const auto wraps = [this] { return !HasStyle(viewer_->memoComments(), ES_AUTOHSCROLL); };
  Show(id, "Text");
  viewer_->ToggleClipComments1Click();
  ASSERT_TRUE(viewer_->CommentsVisible());
  EXPECT_TRUE(wraps());
  SetFocus(viewer_->memoComments());

  // The notes change while the memo has the focus: the unwrapped memo takes
  // its place, shown and focused, with all of the notes.
  store::SetClipNotes(main_.db, id, page);
  viewer_->NotesChanged(id);
  EXPECT_FALSE(wraps());
  EXPECT_TRUE(viewer_->CommentsVisible());
  // The focus moves along with the exchange of the memos, yet the exchange must not count as
  // leaving the memo, which would write the old notes over the new ones.
  EXPECT_EQ(GetFocus(), viewer_->memoComments());
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), page);
  // Leaving it writes back what it shows: the whole page.
  SetFocus(frame_.Get());
  const std::string notesOf = "SELECT Notes FROM CLIPDATA WHERE ROWID=";
  EXPECT_EQ(StoredText(notesOf + std::to_string(id)), page);

  // Short notes go back to the wrapping memo; typing there and leaving it
  // writes to the clip shown, and never the page to another clip.
  Show(other, "Text");
  // Showing a clip this way went back to the clip tab, so the toggle opens the comments again
  // instead of closing them.
  viewer_->ToggleClipComments1Click();
  EXPECT_TRUE(wraps());
  EXPECT_TRUE(viewer_->CommentsVisible());
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), "other note");
  SetFocus(viewer_->memoComments());
  SetWindowTextW(viewer_->memoComments(), L"typed note");
  SetFocus(frame_.Get());
  EXPECT_EQ(StoredText(notesOf + std::to_string(other)), "typed note");
  EXPECT_EQ(StoredText(notesOf + std::to_string(id)), page);
  // Only one memo shows at a time.
  int shownEdits = 0;
  // Walks over the tab control's siblings, starting from the first of them. The class name has to
  // be exactly "Edit", so the rich edit control is not counted.
  for (HWND child = GetWindow(viewer_->tc1(), GW_HWNDFIRST); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (_wcsicmp(cls, L"Edit") == 0 && HasStyle(child, WS_VISIBLE)) ++shownEdits;
  }
  EXPECT_EQ(shownEdits, 1);
}

// ---- Tabs ---------------------------------------------------------------------------------------

TEST_F(ClipViewerTest, TheTabControlReloadsTheClipButToggleDoesNot) {
  const std::int64_t id = AddClip("Text", AsBytes("as first shown"));
  Show(id, "Text");
  // The store changes behind the viewer's back.
  store::ReplacePayload(main_.db, id, AsBytes("changed in the store"));

  // The toggle only changes which page is visible. The text in the editor survives a look at the
  // comments, even though the store holds something newer.
  viewer_->ToggleClipComments1Click();
  EXPECT_EQ(SendMessageW(viewer_->tc1(), TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(viewer_->CommentsVisible());
  EXPECT_FALSE(viewer_->EditorVisible());
  EXPECT_FALSE(HasStyle(viewer_->EditBar(), WS_VISIBLE));
  EXPECT_FALSE(main_.Enabled(cmdClipFont));
  viewer_->ToggleClipComments1Click();
  EXPECT_EQ(SendMessageW(viewer_->tc1(), TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(viewer_->EditorVisible());
  EXPECT_FALSE(viewer_->CommentsVisible());
  EXPECT_EQ(EditorText(), "as first shown");

  // Choosing a tab by hand does load the clip again, so coming back to the first tab shows the
  // payload from the store.
  ClickTab(1);
  EXPECT_TRUE(viewer_->CommentsVisible());
  ClickTab(0);
  EXPECT_TRUE(viewer_->EditorVisible());
  EXPECT_EQ(EditorText(), "changed in the store");
}

TEST_F(ClipViewerTest, ANewSelectionKeepsTheCommentsTabOpen) {
  const std::int64_t first = AddClip("Text", AsBytes("first"), "first note");
  const std::int64_t second = AddClip("Text", AsBytes("second"), "second note");
  Show(first, "Text");
  viewer_->ToggleClipComments1Click();

  host_.row = ViewerRow{second, "Text", ""};
  // Unlike ShowSelectedClip, which opens the clip tab, this keeps the tab the user has open. The
  // notes are loaded although the editor stays hidden.
  viewer_->ShowSelectedClipKeepingTab(false);
  EXPECT_EQ(SendMessageW(viewer_->tc1(), TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(viewer_->CommentsVisible());
  EXPECT_FALSE(viewer_->EditorVisible());
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), "second note");

  // From the Clip tab the next selection shows in the editor.
  viewer_->ToggleClipComments1Click();
  host_.row = ViewerRow{first, "Text", ""};
  viewer_->ShowSelectedClipKeepingTab(false);
  EXPECT_EQ(SendMessageW(viewer_->tc1(), TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(viewer_->EditorVisible());
  EXPECT_EQ(EditorText(), "first");
}

TEST_F(ClipViewerTest, TheWebBrowserTabHidesTheClipPages) {
  MakeViewer(/*browserTab=*/true);
  ASSERT_EQ(SendMessageW(viewer_->tc1(), TCM_GETITEMCOUNT, 0, 0), 3);
  const std::int64_t id = AddClip("Text", AsBytes("text"));
  Show(id, "Text");
  EXPECT_TRUE(main_.Enabled(cmdViewAsHTML)) << "the browser is there";
  // Showing a clip tells the host to hide the browser, so the value is a definite false and not
  // empty.
  EXPECT_EQ(host_.browserShown, std::optional<bool>(false));

  ClickTab(2);
  EXPECT_EQ(host_.browserShown, std::optional<bool>(true));
  EXPECT_FALSE(viewer_->EditorVisible());
  EXPECT_FALSE(viewer_->CommentsVisible());
  EXPECT_FALSE(viewer_->ImageVisible());
  EXPECT_FALSE(HasStyle(viewer_->EditBar(), WS_VISIBLE));
  EXPECT_FALSE(BarButtonEnabled(cmdReformatClip));
  // From the browser tab the toggle leads to the clip and not to the comments; only from the clip
  // tab does it open the comments.
  viewer_->ToggleClipComments1Click();
  EXPECT_EQ(SendMessageW(viewer_->tc1(), TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(host_.browserShown, std::optional<bool>(false));
  EXPECT_TRUE(viewer_->EditorVisible());
  EXPECT_TRUE(BarButtonEnabled(cmdReformatClip));
}

// ---- Picture modes ----------------------------------------------------------------------------

TEST_F(ClipViewerTest, PictureModesPlaceTheViewer) {
  const std::int64_t small = AddClip("Bitmap", BmpFile(40, 30, RGB(1, 2, 3)));
  const std::int64_t big = AddClip("Bitmap", BmpFile(1600, 1200, RGB(1, 2, 3)));
  HWND box = viewer_->ImageViewWindow();
  HWND picture = viewer_->ImageViewerWindow();
  RECT outer{};

  main_.settings.imageScale = "1";  // Scale
  viewer_->ApplySettings();
  Show(small, "Bitmap");
  GetWindowRect(box, &outer);
  const int boxW = outer.right - outer.left, boxH = outer.bottom - outer.top;
  ASSERT_GT(boxW, 100);
  ASSERT_GT(boxH, 100);
  RECT at = RectInParent(picture);
  EXPECT_EQ(at.right - at.left, 40) << "a small picture keeps its own size";
  EXPECT_EQ(at.bottom - at.top, 30);
  // Centred, but for 5 pixels taken off first: in a box 800 wide, a picture of 40 starts at (800 -
  // 40 - 5) / 2 = 377.
  EXPECT_EQ(at.left, (boxW - 40 - 5) / 2);
  EXPECT_EQ(at.top, (boxH - 30 - 5) / 2);

  Show(big, "Bitmap");
  at = RectInParent(picture);
  const int w = at.right - at.left, h = at.bottom - at.top;
  EXPECT_LE(w, boxW - 10);
  EXPECT_LE(h, boxH - 10);
  // A whole percentage of the picture, and the largest one that fits.
  int percent = 100;
  while (percent > 1 && (1600 * percent / 100 != w || 1200 * percent / 100 != h)) --percent;
  // The loop above walks down from 100 and stops at the percentage that gives both the width and
  // the height. If none does, it ends at 1 and these two checks fail.
  EXPECT_EQ(1600 * percent / 100, w);
  EXPECT_EQ(1200 * percent / 100, h);
  // One percent more would no longer fit. With 500 x 400 to fill, 31 % gives 496 x 372, while 32 %
  // gives a width of 512 and is too wide, so 31 is the answer.
  EXPECT_TRUE(1600 * (percent + 1) / 100 > boxW - 10 || 1200 * (percent + 1) / 100 > boxH - 10);
  EXPECT_EQ(at.left, (boxW - w - 5) / 2);
  EXPECT_EQ(at.top, (boxH - h - 5) / 2);

  main_.settings.imageScale = "2";  // Stretch
  viewer_->ApplySettings();
  const RECT client = ui::ClientRect(box);
  at = RectInParent(picture);
  EXPECT_EQ(at.left, 0);
  EXPECT_EQ(at.top, 0);
  EXPECT_EQ(at.right, client.right);
  EXPECT_EQ(at.bottom, client.bottom);

  main_.settings.imageScale = "0";  // Scroll: own size from the top left, scroll bars
  viewer_->ApplySettings();
  at = RectInParent(picture);
  EXPECT_EQ(at.left, 0);
  EXPECT_EQ(at.top, 0);
  EXPECT_EQ(at.right - at.left, 1600);
  EXPECT_EQ(at.bottom - at.top, 1200);
  EXPECT_TRUE(HasStyle(box, WS_HSCROLL | WS_VSCROLL));
  // In this mode scrolling moves the picture's window itself inside the box, so its top becomes
  // negative after one page.
  SendMessageW(box, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_LT(RectInParent(picture).top, 0) << "scrolling moves the picture up";
}

// A scaled or stretched picture is drawn again whole after every change of
// mode or size; what was drawn at the old size must not stay on screen.
TEST_F(ClipViewerTest, APictureIsDrawnAgainAfterEachScaleChangeAndResize) {
  const std::int64_t big = AddClip("Bitmap", BmpFile(1600, 1200, RGB(1, 2, 3)));
  HWND box = viewer_->ImageViewWindow();
  HWND picture = viewer_->ImageViewerWindow();
  // Only a window on screen has anything to draw again.
  ShowWindow(frame_.Get(), SW_SHOWNOACTIVATE);
  Show(big, "Bitmap");
  // Compares the area waiting to be painted with the whole client area. GetUpdateRect returns zero
  // when nothing waits, so an unchanged picture and one that is redrawn only in part both give
  // false. FALSE keeps the question from erasing the background.
  auto drawnAgainWhole = [picture] {
    RECT update{};
    const RECT client = ui::ClientRect(picture);
    return GetUpdateRect(picture, &update, FALSE) && EqualRect(&update, &client);
  };
  // Read once, before the first step. Each later size is computed from it, so the steps cannot
  // drift with what the viewer does to the box.
  const RECT outer = RectInParent(box);
  // Each step either chooses a mode or takes pixels off the box.
  const struct {
    const char* scale;
    int shrink;
  } steps[] = {{"1", 0}, {nullptr, 60}, {"2", 0}, {nullptr, 40}, {"1", 0}, {nullptr, 30}};
  // The shrinking adds up: the box is smaller by 60, then by 100, then by 130 pixels than at the
  // start. Each size step therefore really changes the size.
  int lost = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.scale ? std::string("mode ") + step.scale
                            : "smaller by " + std::to_string(step.shrink));
    // Painting now empties the update area, and the assertion confirms it. What waits after the
    // step can then only come from the step.
    UpdateWindow(picture);  // what is on screen is drawn
    ASSERT_FALSE(drawnAgainWhole());
    if (step.scale) {
      main_.settings.imageScale = step.scale;
      viewer_->ApplySettings();
    } else {
      lost += step.shrink;
      MoveWindow(box, outer.left, outer.top, outer.right - outer.left - lost,
                 outer.bottom - outer.top - lost, TRUE);
    }
    EXPECT_TRUE(drawnAgainWhole());
  }
}

// ---- Editor settings and toolbar ----------------------------------------------------------------

TEST_F(ClipViewerTest, WordWrapOffShowsBothScrollBars) {
  std::string text;
  // Text that is both too wide and too high for the editor: one very long line and then many short
  // ones. With wrapping off it needs both scroll bars, with wrapping on only the vertical one.
  for (int i = 0; i < 80; ++i)
    text += "a rather long line of words that goes on and on " + std::to_string(i) + " ";
  for (int i = 0; i < 80; ++i) text += "\r\nline";
  const std::int64_t id = AddClip("Text", AsBytes(text));
  Show(id, "Text");
  HWND edit = viewer_->EditView();
  EXPECT_TRUE(main_.CommandChecked(cmdWordWrap)) << "wrapping is on at first";
  EXPECT_FALSE(HasStyle(edit, WS_HSCROLL));

  viewer_->mnuWordWrapClick();
  // The click changes the control and the stored setting together, so the choice survives a closed
  // program.
  EXPECT_EQ(store::ReadSetting(main_.db, "WordWrap"), "0");
  EXPECT_FALSE(main_.CommandChecked(cmdWordWrap));
  EXPECT_TRUE(HasStyle(edit, WS_HSCROLL | WS_VSCROLL));

  viewer_->mnuWordWrapClick();
  EXPECT_EQ(store::ReadSetting(main_.db, "WordWrap"), "1");
  EXPECT_TRUE(main_.CommandChecked(cmdWordWrap));
  EXPECT_FALSE(HasStyle(edit, WS_HSCROLL));
  EXPECT_TRUE(HasStyle(edit, WS_VSCROLL));

  // The stored value applies at the next start.
  main_.settings.wordWrap = false;
  MakeViewer();
  EXPECT_FALSE(main_.CommandChecked(cmdWordWrap));
  EXPECT_TRUE(HasStyle(viewer_->EditView(), WS_HSCROLL | WS_VSCROLL));
}

// The window as drawn on screen, frame and scroll bars included.
std::vector<std::uint32_t> DrawnPixels(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  win_test::Canvas copy(rect.right - rect.left, rect.bottom - rect.top);
  ui::BitmapDc memory(copy.Bitmap());
  // GetWindowDC covers the whole window, so (0, 0) is the corner of the frame; GetDC would leave
  // out the scroll bar that this comparison is about. The window must be on screen, or there is
  // nothing to copy.
  HDC window = GetWindowDC(hwnd);
  BitBlt(memory.Get(), 0, 0, rect.right - rect.left, rect.bottom - rect.top, window, 0, 0, SRCCOPY);
  ReleaseDC(hwnd, window);
  return copy.Pixels();
}

TEST_F(ClipViewerTest, VerticalScrollBarFollowsEachClipShown) {
  ShowWindow(frame_.Get(), SW_SHOWNOACTIVATE);
  auto lines = [this](int count) {
    // The first line has no break before it and the last has none after it, so lines(60) is a clip
    // of exactly 60 lines. A break at the end would add an empty line and spoil the measured
    // height.
    std::string text = "line 1";
    for (int i = 2; i <= count; ++i) text += "\r\nline " + std::to_string(i);
    return AddClip("Text", AsBytes(text));
  };
  const std::int64_t oneLine = lines(1), many = lines(200), fewer = lines(60);
  HWND edit = viewer_->EditView();
  auto barUsable = [edit] {
    // The style alone is not enough, because a bar can be there and still be greyed out.
    // rgstate[0] describes the bar as a whole, the other entries its parts.
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    return HasStyle(edit, WS_VSCROLL) && GetScrollBarInfo(edit, OBJID_VSCROLL, &bar) &&
           !(bar.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE));
  };
  // Takes a copy of the editor as it looks once the pending messages are handled, then forces a
  // complete redraw and compares. A difference means that something of the earlier clip was still
  // on screen.
  auto show = [&](std::int64_t id, const char* step) {
    Show(id, "Text");
    PumpMessages();
    // What is on screen is what the control's state draws now.
    const std::vector<std::uint32_t> drawn = DrawnPixels(edit);
    RedrawWindow(edit, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    EXPECT_TRUE(drawn == DrawnPixels(edit)) << step << ": the editor was not drawn again";
  };
  // Shown with the thumb at the top and a range as tall as the text.
  auto expectBarForWholeText = [&](const char* step) {
    EXPECT_TRUE(barUsable()) << step;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &info)) << step;
    EXPECT_EQ(info.nPos, 0) << step;
    auto top = [edit](LRESULT line) {
      POINTL at{};
      // The rich edit form of this message takes the address of a POINTL and the character's
      // position. The point is relative to the client area, so it changes with scrolling; only
      // differences between lines are used below.
      SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at),
                   SendMessageW(edit, EM_LINEINDEX, line, 0));
      return static_cast<int>(at.y);
    };
    const int lineHeight = top(1) - top(0);
    // From the top of the first line to the bottom of the last. With 200 lines of 16 pixels the
    // last one starts at 3184, and 3184 + 16 - 0 = 3200. The range of the bar may differ from this
    // by up to one line.
    const int textHeight = top(SendMessageW(edit, EM_GETLINECOUNT, 0, 0) - 1) + lineHeight - top(0);
    EXPECT_NEAR(info.nMax - info.nMin + 1, textHeight, lineHeight) << step;
    EXPECT_LT(static_cast<int>(info.nPage), textHeight) << step;
  };

  show(oneLine, "one line");
  EXPECT_FALSE(barUsable()) << "one line";
  show(many, "many lines after one");
  expectBarForWholeText("many lines after one");
  // Leaves the thumb well below the top. The next clip is shorter and must start at position 0,
  // not at the place where the earlier one was left.
  for (int i = 0; i < 3; ++i) SendMessageW(edit, WM_VSCROLL, SB_PAGEDOWN, 0);
  show(fewer, "fewer lines after many scrolled down");
  expectBarForWholeText("fewer lines after many scrolled down");
  PauseForScreenshot();
  show(oneLine, "one line after more");
  EXPECT_FALSE(barUsable()) << "one line after more";
}

TEST_F(ClipViewerTest, FullPaneViewIsASwitchTheWindowLaysOutFor) {
  EXPECT_FALSE(main_.CommandChecked(cmdFullPaneView));
  // The same command run twice: the first run switches the view on, the second switches it off
  // again, and the host hears of both.
  for (bool on : {true, false}) {
    ASSERT_TRUE(main_.commands.Run(cmdFullPaneView));
    EXPECT_EQ(main_.CommandChecked(cmdFullPaneView), on);
  }
  EXPECT_EQ(host_.fullPaneChanges, 2) << "the window lays itself out at each switch";
}

TEST_F(ClipViewerTest, TheToolbarFollowsTheSelection) {
  const std::vector<std::string> faces = ListedFaces();
  // The cases need two different faces to tell the formatted word from the rest, hence at least
  // two in the list.
  ASSERT_GE(faces.size(), 2u);
  const std::string first = faces.front(), last = faces.back();
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 " + first + ";}{\\f1 " + last +
                          ";}}\\f0\\fs20 plain {\\f1\\fs28\\b bold}\\par\\qc centred\\par}";
  const std::int64_t id = AddClip("RTF", AsBytes(rtf));
  SetFocus(frame_.Get());
  Show(id, "RTF");
  EXPECT_EQ(GetFocus(), frame_.Get()) << "setting the bar from the selection takes no focus";
  HWND edit = viewer_->EditView();
  SetFocus(edit);
  // The text is held as "plain bold", one break and "centred": "bold" lies at 6 to 10 and
  // "centred" starts at 11. \fs counts half points, so \fs28 shows as 14 and \fs20 as 10. A caret
  // such as 2 to 2 has formatting but nothing to copy, and a mixed range shows an empty size and
  // face.
  const struct {
    int from, to;
    bool bold;
    const char* size;
    std::string face;
    int alignButton;
    bool copyEnabled;
  } cases[] = {
      {6, 10, true, "14", last, browse::win::LeftAlign, true},
      {0, 5, false, "10", first, browse::win::LeftAlign, true},
      {2, 2, false, "10", first, browse::win::LeftAlign, false},
      {0, 10, false, "", "", browse::win::LeftAlign, true},  // mixed: nothing shown
      {12, 14, false, "10", first, browse::win::CentreAlign, true},
  };
  for (const auto& c : cases) {
    SendMessageW(edit, EM_SETSEL, c.from, c.to);
    EXPECT_EQ(BarButtonChecked(browse::win::BoldButton), c.bold) << c.from;
    EXPECT_EQ(ui::WindowText(viewer_->FontSize()), c.size) << c.from;
    EXPECT_EQ(ui::WindowText(viewer_->FontName()), c.face) << c.from;
    for (int align : {browse::win::LeftAlign, browse::win::CentreAlign, browse::win::RightAlign})
      EXPECT_EQ(BarButtonChecked(align), align == c.alignButton) << c.from;
    EXPECT_EQ(BarButtonEnabled(browse::win::CopyButton), c.copyEnabled) << c.from;
    EXPECT_EQ(BarButtonEnabled(browse::win::CutButton), c.copyEnabled) << c.from;
    // While the editor has the focus, Edit Copy and Cut follow the button.
    EXPECT_EQ(main_.Enabled(cmdCopy), c.copyEnabled) << c.from;
    EXPECT_EQ(main_.Enabled(cmdCut), c.copyEnabled) << c.from;
  }
  // Leaving the editor gives Copy and Cut back to the list's selection.
  SendMessageW(edit, EM_SETSEL, 2, 2);
  // The editor's selection is still empty, yet the commands are enabled: once the focus has gone,
  // that selection no longer decides.
  SetFocus(frame_.Get());
  EXPECT_TRUE(main_.Enabled(cmdCopy));
  EXPECT_TRUE(main_.Enabled(cmdCut));
}

TEST_F(ClipViewerTest, ToolbarButtonsFormatTheSelection) {
  const std::int64_t id = AddClip("Text", AsBytes("one two three\r\nnext"));
  Show(id, "Text");
  HWND edit = viewer_->EditView();
  SendMessageW(edit, EM_SETSEL, 4, 7);
  for (const auto& [button, effect] : {std::pair{browse::win::BoldButton, CFE_BOLD},
                                       std::pair{browse::win::ItalicButton, CFE_ITALIC},
                                       std::pair{browse::win::UnderlineButton, CFE_UNDERLINE}}) {
    ClickBarButton(button);
    EXPECT_TRUE(FormatOf(4, 7).dwEffects & effect) << button;
    EXPECT_FALSE(FormatOf(0, 3).dwEffects & effect) << button;
    // FormatOf(0, 3) has just moved the selection, so the word has to be selected again, or the
    // second click would act on "one" instead of "two".
    SendMessageW(edit, EM_SETSEL, 4, 7);
    ClickBarButton(button);
    EXPECT_FALSE(FormatOf(4, 7).dwEffects & effect) << button;
    SendMessageW(edit, EM_SETSEL, 4, 7);
  }
  PARAFORMAT2 paragraph{};
  paragraph.cbSize = sizeof paragraph;
  // Alignment and bullets belong to the paragraph, so they need no particular selection inside it
  // and both can be read back in one question.
  ClickBarButton(browse::win::RightAlign);
  ClickBarButton(browse::win::BulletsButton);
  SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
  EXPECT_EQ(paragraph.wAlignment, PFA_RIGHT);
  EXPECT_EQ(paragraph.wNumbering, PFN_BULLET);
  EXPECT_TRUE(BarButtonChecked(browse::win::RightAlign));
  EXPECT_FALSE(BarButtonChecked(browse::win::LeftAlign));

  // The buttons of the main window's commands run them there.
  EXPECT_TRUE(BarButtonEnabled(cmdClipFont));
  // Clicking the button asks the host to run the command, and this host only notes it. So no view
  // changes and no dialog opens here.
  ClickBarButton(cmdFullPaneView);
  ClickBarButton(cmdClipFont);
  EXPECT_EQ(main_.ran, (std::vector<int>{cmdFullPaneView, cmdClipFont}));
}

TEST_F(ClipViewerTest, OnlyAWholeFontSizeIsApplied) {
  const std::int64_t id = AddClip("Text", AsBytes("some sized text"));
  Show(id, "Text");
  HWND edit = viewer_->EditView();
  // Sizes are stored in twips, 20 to the point: 12 becomes 240 and 20 becomes 400. The rows build
  // on each other: the refused inputs keep the 240 of the first row, and blanks around a number do
  // no harm.
  const struct {
    const wchar_t* typed;
    LONG twips;  // the selection's size afterwards
  } cases[] = {{L"12", 240}, {L"abc", 240}, {L"10.5", 240},
               {L"", 240},   {L"0", 240},   {L" 20 ", 400}};
  for (const auto& c : cases) {
    SendMessageW(edit, EM_SETSEL, 5, 10);
    SetWindowTextW(viewer_->FontSize(), c.typed);
    EXPECT_EQ(FormatOf(5, 10).yHeight, c.twips) << Narrow(c.typed);
  }
  EXPECT_NE(FormatOf(0, 4).yHeight, 400) << "only the selection changes";

  const std::vector<std::string> faces = ListedFaces();
  ASSERT_FALSE(faces.empty()) << "the font list holds the screen fonts";
  SendMessageW(edit, EM_SETSEL, 5, 10);
  // CB_SETCURSEL does not send the notification that a choice by the user causes, so the next line
  // sends it by hand to the viewer, with the list's handle as the sender.
  SendMessageW(viewer_->FontName(), CB_SETCURSEL, faces.size() - 1, 0);
  SendMessageW(viewer_->Handle(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(viewer_->FontName()));
  EXPECT_EQ(Narrow(FormatOf(5, 10).szFaceName), faces.back());
  EXPECT_EQ(GetFocus(), edit) << "the editor gets the focus back";
}

TEST_F(ClipViewerTest, ClipFontAppliesTheFontDialogsChoice) {
  const std::int64_t id = AddClip("Text", AsBytes("dialog text"));
  Show(id, "Text");
  SendMessageW(viewer_->EditView(), EM_SETSEL, 0, 6);
  const std::string chosenFace = ListedFaces().back();
  std::string offeredFace;
  // The dialog's data is changed in place before OK is returned, as the real dialog does it. Any
  // other kind of request is cancelled, so an unexpected message cannot pass as a choice of font.
  respond_ = [&](const ui::DialogRequest& request) -> std::optional<int> {
    if (request.kind != "font" || !request.font) return IDCANCEL;
    offeredFace = request.font->face;
    request.font->face = chosenFace;
    request.font->points = 16;
    request.font->italic = true;
    request.font->color = RGB(0, 0, 200);
    return IDOK;
  };
  viewer_->mnuFontClick();
  EXPECT_EQ(requests_, std::vector<std::string>{"font"});
  EXPECT_EQ(offeredFace, "Arial") << "the dialog starts from the selection's font";
  const CHARFORMAT2W chosen = FormatOf(0, 6);
  EXPECT_EQ(Narrow(chosen.szFaceName), chosenFace);
  // 16 points at 20 twips each.
  EXPECT_EQ(chosen.yHeight, 320);
  EXPECT_TRUE(chosen.dwEffects & CFE_ITALIC);
  EXPECT_EQ(chosen.crTextColor, RGB(0, 0, 200));
  EXPECT_EQ(Narrow(FormatOf(7, 11).szFaceName), "Arial") << "the plain text clip font";
  EXPECT_EQ(GetFocus(), viewer_->EditView());

  // Only while the editor shows.
  viewer_->ToggleClipComments1Click();
  // The comments are open now, so no second dialog may appear; requests_ keeps its single entry.
  viewer_->mnuFontClick();
  EXPECT_EQ(requests_.size(), 1u);
}

// ---- Undo ---------------------------------------------------------------------------------------

TEST_F(ClipViewerTest, ReformatKeepsFormattingAndThePopUpUndoGivesTheTextBack) {
  const std::int64_t id = AddClip("RTF", AsBytes("{\\rtf1\\ansi a   {\\b bold}  end\\par}"));
  Show(id, "RTF");
  HWND edit = viewer_->EditView();
  // Leaves its range selected, as FormatOf does. That does no harm between the undo steps, since a
  // changed selection does not clear the mark.
  auto boldAt = [this](int from, int to) {
    const CHARFORMAT2W format = FormatOf(from, to);
    return (format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD);
  };

  ASSERT_TRUE(main_.commands.Run(cmdReformatClip));
  EXPECT_EQ(EditorText(), "a bold end");
  EXPECT_TRUE(boldAt(2, 6)) << "the squeezed text keeps its formatting";
  EXPECT_FALSE(boldAt(0, 1));
  EXPECT_TRUE(viewer_->ReformatUndoMark);
  EXPECT_EQ(GetFocus(), edit);
  // With the mark set, the whole reformatting goes back in one step, the formatting included:
  // "bold" is at 4 to 8 again, after the three blanks.
  viewer_->Undo1Click();
  EXPECT_EQ(EditorText(), "a   bold  end");
  EXPECT_TRUE(boldAt(4, 8));
  EXPECT_FALSE(viewer_->ReformatUndoMark);
  viewer_->Undo1Click();  // unmarked: the editor's undo, which has nothing left
  EXPECT_EQ(EditorText(), "a   bold  end");

  // A typed character clears the mark: Undo then takes back only that.
  main_.commands.Run(cmdReformatClip);
  SendMessageW(edit, EM_SETSEL, 0, 0);
  // Sent as a character message, so that it passes the same way as a key typed by the user. That
  // is what clears the mark; the undo after it removes just the "x" and leaves the text squeezed.
  SendMessageW(edit, WM_CHAR, 'x', 0);
  EXPECT_EQ(EditorText(), "xa bold end");
  EXPECT_FALSE(viewer_->ReformatUndoMark);
  viewer_->Undo1Click();
  EXPECT_EQ(EditorText(), "a bold end");
  EXPECT_TRUE(requests_.empty());
}

// ---- Pointer and menus
// ---------------------------------------------------------------------------

TEST_F(ClipViewerTest, AClickOnAnHttpAddressLaunchesIt) {
  const std::int64_t id =
      AddClip("Text", AsBytes("see http://example.com/page here\r\nhttps://secure.example.com"));
  Show(id, "Text");
  HWND edit = viewer_->EditView();
  // In the first line the address takes positions 4 to 26 and the blank after it is 27, so 6 lies
  // inside, 1 before and 30 in "here". The break is 32, and the second address starts at 33, so 40
  // lies inside it. The launched text includes the blank that ends the address.
  const struct {
    int character;
    std::vector<std::string> launched;
  } cases[] = {
      {6, {"http://example.com/page "}},  // on the address
      {1, {}},                            // before it
      {30, {}},                           // after its blank
      {40, {}},                           // the secure scheme is not recognised
  };
  for (const auto& c : cases) {
    host_.launched.clear();
    POINTL at{};
    SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), c.character);
    // A little to the right of and below the character's top left corner, so that the point lies
    // on the character and not on the border to its neighbour.
    const LPARAM point = MAKELPARAM(at.x + 2, at.y + 4);
    SendMessageW(edit, WM_MOUSEMOVE, 0, point);
    SendMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(edit, WM_LBUTTONUP, 0, point);
    EXPECT_EQ(host_.launched, c.launched) << c.character;
  }
}

TEST_F(ClipViewerTest, RightClicksOnTheEditorAndThePictureAskForTheViewerMenu) {
  const std::int64_t text = AddClip("Text", AsBytes("text"));
  const std::int64_t bitmap = AddClip("Bitmap", BmpFile(50, 50, RGB(9, 9, 9)));
  Show(text, "Text");
  SendMessageW(viewer_->EditView(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer_->EditView()),
               MAKELPARAM(100, 120));
  Show(bitmap, "Bitmap");
  // The message carries screen coordinates, and the host must get exactly these, without another
  // conversion. The picture answers through its own window and not through the box around it.
  SendMessageW(viewer_->ImageViewerWindow(), WM_CONTEXTMENU,
               reinterpret_cast<WPARAM>(viewer_->ImageViewerWindow()), MAKELPARAM(30, 40));
  ASSERT_EQ(host_.menus.size(), 2u);
  EXPECT_EQ(host_.menus[0].x, 100);
  EXPECT_EQ(host_.menus[0].y, 120);
  EXPECT_EQ(host_.menus[1].x, 30);
  EXPECT_EQ(host_.menus[1].y, 40);
}

// ---- Clipboard commands and drops ---------------------------------------------------------------

TEST_F(ClipViewerTest, PasteGoesToTheVisibleEditorAndReadOnlyStopsIt) {
  const std::int64_t id = AddClip("Text", AsBytes("base"));
  Show(id, "Text");
  HWND edit = viewer_->EditView();
  SendMessageW(edit, EM_SETSEL, 0, 4);
  EXPECT_FALSE(viewer_->SelectionEmpty());
  // Goes over the real clipboard of the session, so whatever it held before is lost, and another
  // program writing to it at the same moment could disturb the test.
  viewer_->CopySelection();
  SendMessageW(edit, EM_SETSEL, 4, 4);
  EXPECT_TRUE(viewer_->SelectionEmpty());
  viewer_->PasteIntoVisible();
  EXPECT_EQ(EditorText(), "basebase");

  viewer_->ToggleClipComments1Click();
  viewer_->PasteIntoVisible();
  // The comments were empty, so they now hold just what was pasted. The paste follows the visible
  // page and not the control that had the selection.
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), "base");
  EXPECT_EQ(EditorText(), "basebase") << "the hidden editor gets nothing";

  // Read-only applies to the memo as well as the editor, and clearing it lets the same paste work
  // again.
  viewer_->SetReadOnly(true);
  viewer_->PasteIntoVisible();
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), "base");
  viewer_->SetReadOnly(false);
  viewer_->PasteIntoVisible();
  EXPECT_EQ(ui::WindowText(viewer_->memoComments()), "basebase");
}

// The clipboard's content as a data object, as a drag would offer it.
ui::ComPtr<IDataObject> OfferOnClipboard(HWND owner, UINT format, const std::string& data) {
  if (OpenClipboard(owner)) {
    EmptyClipboard();
    // The two extra zero bytes end the text, wide enough even for a two-byte character. The
    // clipboard needs movable memory, which is why the data is copied through a lock.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, data.size() + 2);
    std::memcpy(GlobalLock(memory), data.data(), data.size());
    GlobalUnlock(memory);
    // From here on the system owns the memory, so it is not freed. The clipboard has to be closed
    // before OLE can open it for the data object.
    SetClipboardData(format, memory);
    CloseClipboard();
  }
  ui::ComPtr<IDataObject> object;
  OleGetClipboard(object.Put());
  return object;
}

TEST_F(ClipViewerTest, TheEditorTakesOnlyItsOwnDragFormat) {
  ui::ComPtr<IDropTarget> target;
  *target.Put() = browse::win::NewEditorDropTarget();
  // Ordinary text and rich text are refused although the editor could show them. The effect is
  // both input and output: it goes in as what the source allows and comes back as what the target
  // accepts, so it is set again before each call.
  const struct {
    UINT format;
    DWORD effect;
  } cases[] = {
      {CF_TEXT, DROPEFFECT_NONE},
      {RegisterClipboardFormatW(L"Rich Text Format"), DROPEFFECT_NONE},
      {RegisterClipboardFormatW(L"MyDragDrop Format"), DROPEFFECT_COPY},
  };
  for (const auto& c : cases) {
    ui::ComPtr<IDataObject> data = OfferOnClipboard(frame_.Get(), c.format, "dragged words");
    ASSERT_TRUE(data);
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, POINTL{10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect) << c.format;
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, POINTL{12, 12}, &effect);
    EXPECT_EQ(effect, c.effect) << c.format;
    effect = DROPEFFECT_COPY;
    target->Drop(data.Get(), 0, POINTL{12, 12}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "a drop does nothing";
  }
  // The editor carries such a target in place of its own.
  EXPECT_EQ(RegisterDragDrop(viewer_->EditView(), target.Get()), DRAGDROP_E_ALREADYREGISTERED);
}

// ---- Text tools --------------------------------------------------------------------------------

// A viewer whose messages are answered OK and noted, showing the text clips it is given.
class AnsweringViewerTest : public ClipViewerTest {
 protected:
  void SetUp() override {
    // The base class sets up the responder, which reads respond_ when a request comes, so the
    // answer can be put in place afterwards.
    ClipViewerTest::SetUp();
    respond_ = [this](const ui::DialogRequest& request) -> std::optional<int> {
      messages_.push_back(request.text);
      return IDOK;
    };
  }

  // Stores the clip and shows it at once. The id is for tests that look at the stored payload
  // later.
  std::int64_t ShowText(const std::string& type, const std::string& payload) {
    const std::int64_t id = AddClip(type, AsBytes(payload));
    Show(id, type);
    return id;
  }

  // The text of each message shown, while requests_ in the base class keeps the kinds. Tests clear
  // it or compare the whole list, so an extra message is noticed as well.
  std::vector<std::string> messages_;
};

class TextToolsTest : public AnsweringViewerTest {
 protected:
  browse::win::TextTools& Tools() { return viewer_->Tools(); }
  // An empty selection has equal ends and gives the caret's position.
  CHARRANGE Selected() const {
    CHARRANGE range{};
    SendMessageW(viewer_->EditView(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
  }
  void SelectChars(LONG from, LONG to) { SendMessageW(viewer_->EditView(), EM_SETSEL, from, to); }
  // Both the mask and the effect must be set, so the range has to carry the effect throughout.
  // Like FormatOf it moves the selection, so Selected() must be checked before this is called.
  bool HasEffect(int from, int to, DWORD effect) const {
    const CHARFORMAT2W format = FormatOf(from, to);
    return (format.dwMask & effect) && (format.dwEffects & effect);
  }
};

// Compare inside EXPECT_TRUE. EXPECT_EQ does its comparison in gtest's own namespace, where the
// lookup for CHARRANGE searches the global namespace and does not find an operator declared in
// this unnamed one.
bool operator==(const CHARRANGE& a, const CHARRANGE& b) {
  return a.cpMin == b.cpMin && a.cpMax == b.cpMax;
}

TEST_F(TextToolsTest, CaseCommandsChangeTheSelectionOrTheWholeTextAsPlainText) {
  ShowText("RTF", "{\\rtf1\\ansi Hello {\\b World} tail\\par}");
  SelectChars(0, 5);
  ASSERT_TRUE(main_.commands.Run(browse::win::cmdToggleCase));
  EXPECT_EQ(EditorText(), "hELLO World tail");
  EXPECT_TRUE(Selected() == (CHARRANGE{0, 5})) << "the changed characters stay selected";
  EXPECT_TRUE(HasEffect(6, 11, CFE_BOLD)) << "the rest keeps its formatting";
  EXPECT_EQ(GetFocus(), viewer_->EditView());

  // With only a caret the whole text is changed. Each row works on the result of the one before,
  // so the mixed case is made from capitals and the lower case from mixed case.
  const struct {
    int command;
    std::string text;
  } cases[] = {
      {browse::win::cmdUpperCase, "HELLO WORLD TAIL"},
      {browse::win::cmdMixedCase, "Hello World Tail"},
      {browse::win::cmdLowerCase, "hello world tail"},
  };
  for (const auto& c : cases) {
    SelectChars(3, 3);
    ASSERT_TRUE(main_.commands.Run(c.command));
    EXPECT_EQ(EditorText(), c.text);
    EXPECT_FALSE(HasEffect(6, 11, CFE_BOLD)) << "the whole text became plain";
  }
}

TEST_F(TextToolsTest, FindPassesASelectedMatchAndStartsAgainAfterTheEnd) {
  ShowText("Text", "abc ABC abc");
  const text::FindOptions anyCase{}, matchCase{true, false};
  // The search goes on after a selected match: from 0 to 3 it reaches 4 to 7, then 8 to 11, then
  // the end. Reporting the end puts the caret at 0, which is why the next search finds 0 to 3
  // again. With matching case, the second step from there finds nothing more.
  const struct {
    const char* what;
    text::FindOptions options;
    std::optional<CHARRANGE> found;  // nullopt: the end was reported
  } steps[] = {
      {"abc", anyCase, CHARRANGE{0, 3}},   {"abc", anyCase, CHARRANGE{4, 7}},
      {"abc", anyCase, CHARRANGE{8, 11}},  {"abc", anyCase, std::nullopt},
      {"abc", anyCase, CHARRANGE{0, 3}},   {"ABC", matchCase, CHARRANGE{4, 7}},
      {"ABC", matchCase, std::nullopt},
  };
  for (const auto& step : steps) {
    messages_.clear();
    EXPECT_EQ(Tools().FindNext(step.what, step.options), step.found.has_value());
    if (step.found) {
      EXPECT_TRUE(Selected() == *step.found) << Selected().cpMin;
      EXPECT_TRUE(messages_.empty());
    } else {
      EXPECT_EQ(messages_, std::vector<std::string>{"End of document reached."});
      EXPECT_TRUE(Selected() == (CHARRANGE{0, 0})) << "the caret goes to the start";
    }
  }
}

TEST_F(TextToolsTest, ReplaceActsOnTheSelectionOnlyWhenItIsAMatch) {
  ShowText("Text", "one two one two");
  SelectChars(4, 7);  // "two" is no match of "one"
  Tools().Replace("one", "1", {});
  EXPECT_EQ(EditorText(), "one two one two");
  EXPECT_TRUE(Selected() == (CHARRANGE{8, 11})) << "it found the next match instead";
  // Now the selection, 8 to 11, is a match. It is replaced and the search goes on from there; no
  // "one" follows, so the end is reported.
  Tools().Replace("one", "1", {});
  EXPECT_EQ(EditorText(), "one two 1 two");
  EXPECT_EQ(messages_, std::vector<std::string>{"End of document reached."});
}

TEST_F(TextToolsTest, ReplaceAllReplacesFromTheCaretOnceAndStops) {
  ShowText("Text", "a banana");
  SelectChars(2, 2);
  // Begins at the caret, so the first "a" stays and there is no wrapping round. The inserted "aa"
  // is not searched again, or the replacement would never end: "banana" becomes "baanaanaa".
  Tools().ReplaceAll("a", "aa", {});
  EXPECT_EQ(EditorText(), "a baanaanaa");
  EXPECT_EQ(messages_, std::vector<std::string>{"End of document reached."});
  EXPECT_TRUE(Selected() == (CHARRANGE{0, 0}));
  // The text was replaced in one piece: one undo takes it all back.
  SendMessageW(viewer_->EditView(), EM_UNDO, 0, 0);
  EXPECT_EQ(EditorText(), "a banana");
}

TEST_F(TextToolsTest, ReplaceAllKeepsTheFormattingBetweenMatches) {
  ShowText("RTF", "{\\rtf1\\ansi {\\b cat} and cat and {\\i cat}\\par}");
  SelectChars(0, 0);
  Tools().ReplaceAll("cat", "lion", {});
  EXPECT_EQ(EditorText(), "lion and lion and lion");
  // In the new text the words lie at 0 to 4, 9 to 13 and 18 to 22. Each replacement takes the
  // format of the word it replaces, and "and" at 5 to 8 must not have become bold.
  EXPECT_TRUE(HasEffect(0, 4, CFE_BOLD));
  EXPECT_FALSE(HasEffect(5, 8, CFE_BOLD));
  EXPECT_TRUE(HasEffect(18, 22, CFE_ITALIC));
}

TEST_F(TextToolsTest, TheDialogsOpenBesideTheMainWindowAndDriveTheSearch) {
  ShowText("Text", "find me, find me");
  ASSERT_TRUE(main_.commands.Run(browse::win::cmdFindInClip));
  HWND dialog = Tools().Dialog();
  ASSERT_TRUE(dialog);
  RECT main{}, placed{};
  GetWindowRect(frame_.Get(), &main);
  GetWindowRect(dialog, &placed);
  EXPECT_EQ(placed.left, main.left + 15);
  EXPECT_EQ(placed.top, main.top + 90);
  EXPECT_FALSE(HasStyle(GetDlgItem(dialog, rad1), WS_VISIBLE)) << "no direction choice";
  SetDlgItemTextW(dialog, edt1, L"me");
  // The dialog's controls have the standard numbers of the common Find and Replace dialogs: edt1
  // is the text sought, edt2 its replacement, psh1 Replace and psh2 Replace All. In "find me, find
  // me" the first "me" is at 5 to 7.
  SendMessageW(dialog, WM_COMMAND, IDOK, 0);  // Find Next
  EXPECT_TRUE(Selected() == (CHARRANGE{5, 7}));
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  // The queue is emptied first, so that the closing of the dialog is complete before it is asked
  // for.
  PumpMessages();
  EXPECT_FALSE(Tools().Dialog());

  // Replace starts from the selected text.
  ASSERT_TRUE(main_.commands.Run(browse::win::cmdReplaceInClip));
  dialog = Tools().Dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(ui::WindowText(GetDlgItem(dialog, edt1)), "me");
  SetDlgItemTextW(dialog, edt2, L"you");
  SendMessageW(dialog, WM_COMMAND, psh2, 0);  // Replace All
  // The selection still covered the first "me" at 5, and the replacement starts at its beginning,
  // so both places change.
  EXPECT_EQ(EditorText(), "find you, find you");
  EXPECT_EQ(messages_, std::vector<std::string>{"End of document reached."});
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(TextToolsTest, TheDialogKeepsTheFocusAndAReplacementIsStoredAtOnce) {
  const std::int64_t id = ShowText("Text", "one two one");
  const auto stored = [&] {
    const Bytes payload = store::ReadPayload(main_.db, id);
    return std::string(payload.begin(), payload.end());
  };
  ASSERT_TRUE(main_.commands.Run(browse::win::cmdReplaceInClip));
  HWND dialog = Tools().Dialog();
  ASSERT_TRUE(dialog);
  // The dialog is driven by messages, so it has to be given the focus by hand. Only then can the
  // checks below show that the search leaves it there.
  SetFocus(GetDlgItem(dialog, edt1));
  SetDlgItemTextW(dialog, edt1, L"one");
  SetDlgItemTextW(dialog, edt2, L"1");
  const auto focusInDialog = [dialog] { return IsChild(dialog, GetFocus()) != FALSE; };

  SendMessageW(dialog, WM_COMMAND, IDOK, 0);  // Find Next: Enter in the dialog
  EXPECT_TRUE(Selected() == (CHARRANGE{0, 3}));
  EXPECT_TRUE(focusInDialog()) << "the next Enter is the dialog's again";
  EXPECT_EQ(stored(), "one two one") << "finding changes nothing";

  SendMessageW(dialog, WM_COMMAND, psh1, 0);  // Replace
  EXPECT_EQ(EditorText(), "1 two one");
  EXPECT_TRUE(focusInDialog());
  // Looked for inside the payload and not compared with it, because the stored form is rich text
  // after the first write-back. Nothing has left the editor here, so the store can only be up to
  // date if the replacement itself saved.
  EXPECT_NE(stored().find("1 two one"), std::string::npos) << stored();

  SendMessageW(dialog, WM_COMMAND, psh2, 0);  // Replace All
  EXPECT_EQ(EditorText(), "1 two 1");
  EXPECT_NE(stored().find("1 two 1"), std::string::npos) << stored();
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// A measurement, run on demand (--gtest_also_run_disabled_tests): replace-all
// on a 1 MB text with 10,000 matches (REPLACE_ALL_LINES sets the number of
// lines, one match each), as one replacement of the span, as one
// replacement per match (stopped after 60 s), and as a find-and-replace
// loop with the messages processed between steps (stopped after 30 s). The viewer shows such a big
// clip only in part, so the editor is filled here directly.
TEST_F(TextToolsTest, DISABLED_MeasureReplaceAllOnAMegabyte) {
  // A count that is not a number reads as 0 and makes an empty text, which the assertion on the
  // number of edits does not catch.
  const char* lines = std::getenv("REPLACE_ALL_LINES");
  const int count = lines ? std::atoi(lines) : 10000;
  std::string big;
  for (int i = 0; i < count; ++i)
    big += "line " + std::to_string(100000 + i) +
           " holds the needle among words that fill the line up to its end, "
           "a hundred bytes or a few more\r\n";
  ShowText("Text", "");
  HWND edit = viewer_->EditView();
  const text::EditorText content(big);
  const text::TextEdits edits = content.ReplaceAll("needle", "pin", 0, {});
  ASSERT_EQ(edits.size(), static_cast<std::size_t>(count));
  // The editor gives its text back with CR LF, so the expected text is brought to that form before
  // the two are compared.
  const std::string expected = text::WithCrLf(content.Apply(edits));
  // The unsigned subtraction stays right when the tick count wraps round between the two readings.
  auto seconds = [](DWORD from) { return (GetTickCount() - from) / 1000.0; };
  auto report = [&](const char* what, DWORD from) {
    std::printf("%s: %.1f s\n", what, seconds(from));
    std::fflush(stdout);
  };
  auto load = [&] {
    // Emptied before the clock starts, so that the time does not include removing the text of the
    // earlier run.
    SetWindowTextW(edit, L"");
    const DWORD start = GetTickCount();
    ui::SetPlainText(edit, big, main_.settings.defFont, main_.settings.defSize);
    SelectChars(0, 0);
    report(("load " + std::to_string(big.size()) + " bytes").c_str(), start);
  };

  load();
  DWORD start = GetTickCount();
  Tools().ReplaceAll("needle", "pin", {});
  report("replace-all, one replacement of the span", start);
  EXPECT_EQ(EditorText(), expected);

  load();
  start = GetTickCount();
  SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
  int done = 0;
  // From the last match to the first. Each replacement makes the text three characters shorter,
  // and going forwards would move all the later ranges; going backwards leaves the ranges still to
  // come where they were.
  for (auto it = edits.rbegin(); it != edits.rend() && seconds(start) < 60; ++it, ++done) {
    SelectChars(static_cast<LONG>(it->range.start), static_cast<LONG>(it->range.end()));
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"pin"));
  }
  SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
  std::printf("replace-all, one replacement per match from the end: %d matches in %.1f s\n",
              done, seconds(start));
  std::fflush(stdout);

  load();
  start = GetTickCount();
  done = 0;
  FINDTEXTEXW find{};
  find.lpstrText = L"needle";
  // A maximum of -1 means up to the end of the text.
  find.chrg = CHARRANGE{0, -1};
  while (seconds(start) < 30 &&
         SendMessageW(edit, EM_FINDTEXTEXW, FR_DOWN, reinterpret_cast<LPARAM>(&find)) >= 0) {
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&find.chrgText));
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"pin"));
    // Goes on behind the three letters of "pin". The range found is the one before the
    // replacement, so its start is still right, but its end is not.
    find.chrg.cpMin = find.chrgText.cpMin + 3;
    PumpMessages();
    ++done;
  }
  std::printf("find-and-replace loop: %d matches in %.1f s\n", done, seconds(start));
}

// ---- Spell checking -------------------------------------------------------------------------

TEST(Hunspell, TheDictionaryBesideTheProgramOpensFromAFolderOfAnyLetters) {
  win_test::TempFolder temp;
  // "Wörterbuch Ωμέγα": letters outside the ANSI code page.
  const std::string folder = temp.Sub("W\xC3\xB6rterbuch \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1");
  ASSERT_TRUE(CreateDirectoryW(Widen(folder).c_str(), nullptr));
  for (const char* file : {"en_US.aff", "en_US.dic"})
    ASSERT_TRUE(CopyFileW(Widen(platform::win::ExeFolder() + "\\" + file).c_str(),
                          Widen(folder + "\\" + file).c_str(), FALSE));
  for (const std::string& place : {platform::win::ExeFolder(), folder}) {
    const std::unique_ptr<text::Speller> speller = browse::win::OpenHunspell(place);
    ASSERT_TRUE(speller) << place;
    EXPECT_TRUE(speller->Check("the"));
    // The apostrophe is part of the word and must not split it or make it an error.
    EXPECT_TRUE(speller->Check("don't"));
    EXPECT_FALSE(speller->Check("teh"));
    const std::vector<std::string> suggestions = speller->Suggest("teh");
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "the"), suggestions.end());
    // The dictionary holds no word with letters beyond ASCII; "naïve" gets its spelling.
    const std::vector<std::string> naive = speller->Suggest("na\xC3\xAFve");
    EXPECT_NE(std::find(naive.begin(), naive.end(), "naive"), naive.end());
  }

  // Missing, and a file that is no dictionary.
  EXPECT_FALSE(browse::win::OpenHunspell(temp.Path()));
  win_test::WriteFileText(temp.Sub("en_US.aff"), "SET UTF-8\r\n");
  // Both files are there this time, so opening them is not enough: the word list has to be
  // recognised as none.
  win_test::WriteFileText(temp.Sub("en_US.dic"), "<html>not a word list</html>");
  EXPECT_FALSE(browse::win::OpenHunspell(temp.Path()));
}

class SpellCheckTest : public AnsweringViewerTest {
 protected:
  browse::win::SpellCheck& Spelling() { return viewer_->Spelling(); }
  void SetLive(bool on) {
    // A changed setting has no effect until the viewer applies its settings, for switching on and
    // for switching off.
    main_.settings.liveSpelling = on;
    viewer_->ApplySettings();
  }
  std::string StoredPayload(std::int64_t id) {
    // The raw bytes as a string, so that a test can search the rich text, control words included.
    const store::Bytes payload = store::ReadPayload(main_.db, id);
    return std::string(payload.begin(), payload.end());
  }
  std::vector<std::string> Underlined() const {
    // The underlined ranges count UTF-16 units with one character for a break, so the text is
    // brought to the same form before the words are cut out. After "An exampel of teh text" the
    // word "secnd" starts at 23; with CR LF it would be 24, and the piece cut out would be
    // shifted.
    const std::u16string all = text::Utf8ToUtf16(EditorTextAsHeld());
    std::vector<std::string> words;
    for (const text::TextRange& range : viewer_->Spelling().Underlined())
      words.push_back(text::Utf16ToUtf8(all.substr(range.start, range.length)));
    return words;
  }
  // The text with paragraph ends as one CR, as the editor counts positions.
  std::string EditorTextAsHeld() const {
    std::string plain = EditorText();
    // Drops the line feed of one pair at each turn and searches again from the start. Each turn
    // leaves one pair fewer, so the loop ends.
    for (std::size_t at; (at = plain.find("\r\n")) != std::string::npos;) plain.erase(at + 1, 1);
    return plain;
  }
  bool HasEffectAt(int from, int to, DWORD effect) const {
    const CHARFORMAT2W format = FormatOf(from, to);
    return (format.dwMask & effect) && (format.dwEffects & effect);
  }
  static void Click(HWND dialog, int id) {
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
  }
  static std::string Shown(HWND dialog, int id) { return ui::WindowText(GetDlgItem(dialog, id)); }
};

TEST_F(SpellCheckTest, TheDialogCorrectsTheEditorThroughItsButtonsAndStoresTheResult) {
  using Id = browse::win::SpellCheckIds;
  const std::int64_t id = ShowText(
      "RTF", "{\\rtf1\\ansi teh cat sta on {\\b teh} mat, qzx qzx blorf wugz teh\\par}");
  std::vector<std::string> suggested;
  using Step = std::function<void(HWND)>;
  // There is one step for each word at which the dialog should stop, and each step moves it on
  // with a click. "teh" appears three times and "qzx" twice, but each gets only one step, because
  // Change All and Ignore All also deal with the later ones.
  win_test::WithDialogSteps(
      browse::win::kSpellCheckCaption,
      std::vector<Step>{
          [&](HWND d) {
            EXPECT_EQ(Shown(d, Id::txtWord), "teh");
            const HWND list = GetDlgItem(d, Id::lstSuggestions);
            for (int i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
              wchar_t item[64] = L"";
              SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
              suggested.push_back(Narrow(item));
            }
            // The first suggestion is offered in the field, or nothing when there is none. The
            // step then types its own word, so the test does not depend on the order of the
            // suggestions.
            EXPECT_EQ(Shown(d, Id::txtChangeTo), suggested.empty() ? "" : suggested.front());
            SetDlgItemTextW(d, Id::txtChangeTo, L"the");
            Click(d, Id::btnChangeAll);
          },
          [&](HWND d) {
            EXPECT_EQ(Shown(d, Id::txtWord), "sta");
            CHARRANGE selected{};
            SendMessageW(viewer_->EditView(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selected));
            EXPECT_EQ(selected.cpMin, 8);  // the word is selected in the editor
            EXPECT_EQ(selected.cpMax, 11);
            SetDlgItemTextW(d, Id::txtChangeTo, L"sat");
            Click(d, Id::btnChange);
          },
          [&](HWND d) {
            EXPECT_EQ(Shown(d, Id::txtWord), "qzx");
            Click(d, Id::btnIgnoreAll);
          },
          [&](HWND d) {
            EXPECT_EQ(Shown(d, Id::txtWord), "blorf");
            Click(d, Id::btnAdd);
          },
          [&](HWND d) {
            EXPECT_EQ(Shown(d, Id::txtWord), "wugz");
            Click(d, Id::btnIgnore);  // the last one: the dialog closes
          },
      },
      [&] { main_.commands.Run(cmdSpellCheck); });

  EXPECT_NE(std::find(suggested.begin(), suggested.end(), "the"), suggested.end());
  EXPECT_EQ(EditorText(), "the cat sat on the mat, qzx qzx blorf wugz the");
  // The second "teh" was the bold one, and it was changed by Change All while another word was
  // selected. In the corrected text it lies at 15 to 18.
  EXPECT_TRUE(HasEffectAt(15, 18, CFE_BOLD)) << "a change keeps the word's format";
  const std::string stored = StoredPayload(id);
  EXPECT_NE(stored.find("the cat sat on"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("teh"), std::string::npos) << stored;
  EXPECT_EQ(messages_, std::vector<std::string>{browse::win::kSpellCheckComplete});
  platform::win::WinFileSystem files;
  // Only the added word is kept in the file. "qzx" was ignored for the session and is not written,
  // which shows the difference between the two buttons.
  EXPECT_EQ(files.ReadFile(temp_.Sub(browse::win::kPersonalWordsFile)), "blorf\r\n");
  // Ignore All and Add hold for the rest of the session, Ignore only this once.
  win_test::WithDialogSteps(browse::win::kSpellCheckCaption,
                            {[](HWND d) {
                              EXPECT_EQ(Shown(d, Id::txtWord), "wugz");
                              Click(d, Id::btnIgnore);
                            }},
                            [&] { main_.commands.Run(cmdSpellCheck); });
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(SpellCheckTest, CancelStopsWithoutChangesAndACleanTextNeedsNoDialog) {
  const std::int64_t id = ShowText("Text", "teh teh");
  const std::string before = StoredPayload(id);
  win_test::WithDialogSteps(browse::win::kSpellCheckCaption,
                            {[](HWND d) { Click(d, IDCANCEL); }},
                            [&] { main_.commands.Run(cmdSpellCheck); });
  EXPECT_EQ(EditorText(), "teh teh");
  // The payload is the same to the byte, so a cancelled check does not even rewrite it as rich
  // text.
  EXPECT_EQ(StoredPayload(id), before);
  EXPECT_TRUE(messages_.empty());

  ShowText("Text", "All is well.");
  main_.commands.Run(cmdSpellCheck);  // no dialog opens: the steps would be needed
  EXPECT_EQ(messages_, std::vector<std::string>{browse::win::kSpellCheckComplete});
}

TEST_F(SpellCheckTest, LiveSpellingUnderlinesWordsInViewAndMovesThemWithTyping) {
  SetLive(true);
  ShowText("Text", "An exampel of teh text\r\nsecnd line");
  // Runs the check at once, so the test does not have to wait for it.
  Spelling().CheckVisibleNow();
  EXPECT_EQ(Underlined(), (std::vector<std::string>{"exampel", "teh", "secnd"}));

  // Typing before the words moves their underlines until the next check.
  SendMessageW(viewer_->EditView(), EM_SETSEL, 0, 0);
  SendMessageW(viewer_->EditView(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"So "));
  // Three characters were put in front, so the ranges had to move by three to cut out the same
  // words again. No new check has run at this point.
  EXPECT_EQ(Underlined(), (std::vector<std::string>{"exampel", "teh", "secnd"}));
  // Typing into a word takes its underline away at once.
  SendMessageW(viewer_->EditView(), EM_SETSEL, 19, 19);
  // After the insertion "teh" lies at 17 to 20, so position 19 is before its "h" and the word
  // becomes "texh". Its underline is gone until the next check finds the new word.
  SendMessageW(viewer_->EditView(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"x"));
  EXPECT_EQ(Underlined(), (std::vector<std::string>{"exampel", "secnd"}));
  Spelling().CheckVisibleNow();
  EXPECT_EQ(Underlined(), (std::vector<std::string>{"exampel", "texh", "secnd"}));

  SetLive(false);  // "livespelling" "0"
  EXPECT_TRUE(Spelling().Underlined().empty());
  // A check asked for while the setting is off must not bring the underlines back.
  Spelling().CheckVisibleNow();
  EXPECT_TRUE(Spelling().Underlined().empty());
}

TEST_F(SpellCheckTest, TheUnderlineNeverReachesTheStoredRichText) {
  // The same edit away from the misspelt word, with and without live
  // spelling: the written-back RTF is the same to the byte.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 A {\\i careful} teh "
      "word\\par}";
  auto editAndWriteBack = [&](bool live) {
    SetLive(live);
    const std::int64_t id = ShowText("RTF", rtf);
    Spelling().CheckVisibleNow();
    EXPECT_EQ(Underlined(), live ? std::vector<std::string>{"teh"} : std::vector<std::string>{});
    // Paints the underline now, since the drawing is what could leave traces in the formatting.
    RedrawWindow(viewer_->EditView(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PauseForScreenshot();
    // Replaces the "A" at the start, so the edit itself touches neither the italic word nor the
    // misspelt one, and any difference must come from the spelling.
    SendMessageW(viewer_->EditView(), EM_SETSEL, 0, 1);
    SendMessageW(viewer_->EditView(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"One"));
    Spelling().CheckVisibleNow();
    viewer_->tbEVSaveClick();
    return StoredPayload(id);
  };
  // Each run stores a new clip from the same source, so the second does not build on the first.
  // The later search for "One" makes sure that two equal results are not simply two unedited ones.
  const std::string plain = editAndWriteBack(false);
  const std::string live = editAndWriteBack(true);
  EXPECT_EQ(live, plain);
  EXPECT_NE(live.find("One"), std::string::npos);
  EXPECT_EQ(live.find("\\ul"), std::string::npos) << live;
}

TEST_F(SpellCheckTest, AMegabyteClipIsCheckedOnlyWhereItShows) {
  SetLive(true);
  std::string big;
  while (big.size() < 1024 * 1024) big += "teh quick brown fox jumps over the lazy dgo\r\n";
  Spelling().CheckVisibleNow();  // the dictionary loads
  const DWORD start = GetTickCount();
  // The time measured also includes storing the clip, because ShowText adds it to the store before
  // showing it.
  ShowText("Text", big);
  const DWORD shown = GetTickCount();
  Spelling().CheckVisibleNow();
  std::printf("a 1 MB clip shown in %lu ms, its view checked in %lu ms\n",
              static_cast<unsigned long>(shown - start),
              static_cast<unsigned long>(GetTickCount() - shown));
  const auto& underlined = Spelling().Underlined();
  ASSERT_FALSE(underlined.empty());
  // At 45 bytes a line the text has about 23300 lines with two misspelt words each, more than
  // 46000 in all. Fewer than 200 means that about a hundred lines at most were looked at.
  EXPECT_LT(underlined.size(), 200u) << "only the lines in view";
  EXPECT_EQ(underlined.front(), (text::TextRange{0, 3}));
}

TEST_F(SpellCheckTest, AnUnreadableDictionaryIsReportedOnceAndSpellingStops) {
  // An opener that returns null stands for a dictionary that cannot be read. It has to be set
  // before live spelling is switched on, so that the first check already meets it.
  Spelling().UseDictionary([] { return std::unique_ptr<text::Speller>(); });
  SetLive(true);
  ShowText("Text", "teh one");
  Spelling().CheckVisibleNow();
  ShowText("Text", "teh two");
  Spelling().CheckVisibleNow();
  main_.commands.Run(cmdSpellCheck);
  // Two live checks and one run of the command had the chance to complain, and there is still a
  // single message. After that the command is disabled and nothing is underlined.
  EXPECT_EQ(messages_, std::vector<std::string>{browse::win::kDictionaryMissing});
  EXPECT_TRUE(Spelling().Underlined().empty());
  EXPECT_FALSE(main_.Enabled(cmdSpellCheck));
  EXPECT_EQ(EditorText(), "teh two");
}

}  // namespace
