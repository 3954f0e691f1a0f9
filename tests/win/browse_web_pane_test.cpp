// The Web Browser page with the real viewer and controls, where the
// browser cannot be made (this Wine has no HTML engine): the viewer keeps
// or falls back to two tabs, View as HTML stays disabled, every address
// goes to the shell (recorded through the page's shell seam), and the
// address box applies its "www." rule.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_win_fixtures.h"
#include "browse/win/clip_viewer.h"
#include "browse/win/clip_viewer_commands.h"
#include "browse/win/web_browser_control.h"
#include "browse/win/web_pane.h"
#include "store/database.h"
#include "store/settings.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace {

using browse::win::ClipViewer;
using browse::win::ViewerRow;
using browse::win::WebPane;
using browse::win::cmdViewAsHTML;

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The main window as the viewer and the page see it.
struct FakeMain : browse::win::ClipViewerHost, browse::win::WebPaneHost {
  HWND window = nullptr;
  WebPane* pane = nullptr;
  std::optional<ViewerRow> row;
  int unavailable = 0;
  std::string folder;  // the viewer's data folder: no dictionary there

  // ClipViewerHost
  const std::string& DataFolder() const override { return folder; }
  std::optional<ViewerRow> SelectedRow() override { return row; }
  void ClipWrittenBack(std::int64_t) override {}
  void ShowViewerMenu(POINT) override {}
  void LaunchURL(const std::string& url) override { pane->LaunchURL(url); }
  void ShowWebBrowser(bool visible) override {
    if (pane) pane->Show(visible);
  }
  void PlaceWebBrowser(const RECT& page) override {
    if (pane) pane->Place(page);
  }
  void RunCommand(int) override {}
  bool CommandEnabled(int) const override { return true; }
  void CommandStatesChanged() override {}
  void FullPaneChanged() override {}

  // WebPaneHost
  HWND MainWindow() const override { return window; }
  void ProcessMessages() override { PumpMessages(); }
  std::string SelectedClipUrl() override { return row ? row->url : std::string(); }
  void WebBrowserUnavailable() override { ++unavailable; }
};

class WebPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"WebPaneTestFrame";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    frame_.Reset(CreateWindowExW(0, L"WebPaneTestFrame", L"Stashling web test",
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, 700, 500, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(frame_);
    main_.window = frame_.Get();
    db_.Open(temp_.Sub("stashling.db3"));
    store::CreateTables(db_);
    ui::SetDialogResponder([this](const ui::DialogRequest& request) -> std::optional<int> {
      messages_.push_back(request.text);
      return IDOK;
    });
  }

  void TearDown() override {
    ui::SetDialogResponder(nullptr);
    main_.pane = nullptr;
    pane_.reset();
    viewer_.reset();
  }

  // The viewer with the third tab when the engine counts as installed, the
  // page over it, and a text clip selected, as the main window wires them.
  void Make(bool installed) {
    viewer_ = std::make_unique<ClipViewer>(db_, settings_, main_, frame_.Get(), installed);
    browse::win::RegisterViewerCommands(commands_, *viewer_);
    pane_ = std::make_unique<WebPane>(main_, commands_, *viewer_, settings_);
    pane_->shellOpen = [this](HWND owner, const std::string& url) {
      EXPECT_EQ(owner, frame_.Get());
      shell_.push_back(url);
    };
    pane_->Start(temp_.Path(), installed);
    main_.pane = pane_.get();
    const RECT client = ui::ClientRect(frame_.Get());
    ui::MoveTo(viewer_->Handle(), 0, 0, client.right, client.bottom);
    main_.row = ViewerRow{0, "Text", "http://example.com/page"};
    viewer_->ShowSelectedClip(false);
  }

  int TabCount() const {
    return static_cast<int>(SendMessageW(viewer_->tc1(), TCM_GETITEMCOUNT, 0, 0));
  }

  void ClickTab(int index) {
    RECT tab{};
    SendMessageW(viewer_->tc1(), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&tab));
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    SendMessageW(viewer_->tc1(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(viewer_->tc1(), WM_LBUTTONUP, 0, at);
    PumpMessages();
  }

  // Every way an address is opened, with "URLLaunch" "1".
  void LaunchEveryWay() {
    settings_.urlLaunch = 1;
    pane_->LaunchURL("http://example.com/a");
    pane_->LaunchURLOnSelect("https://example.com/b");
    main_.LaunchURL("mailto:someone@example.com");  // a link in the editor
  }

  HWND AddressBox() const { return FindWindowExW(pane_->Handle(), nullptr, WC_COMBOBOXW, nullptr); }

  win_test::TempFolder temp_;
  ui::UniqueWindow frame_;
  store::Database db_;
  store::Settings settings_;
  ui::CommandTable commands_;
  FakeMain main_;
  std::unique_ptr<ClipViewer> viewer_;
  std::unique_ptr<WebPane> pane_;
  std::vector<std::string> shell_;
  std::vector<std::string> messages_;
};

const std::vector<std::string> kLaunched{"http://example.com/a", "https://example.com/b",
                                         "mailto:someone@example.com"};

TEST_F(WebPaneTest, WithoutTheEngineTwoTabsAndEveryAddressGoesToTheShell) {
  // The test prefix switches the HTML engine off, as this Wine has none.
  EXPECT_FALSE(browse::win::WebBrowserInstalled());
  Make(/*installed=*/false);
  EXPECT_EQ(TabCount(), 2);
  EXPECT_FALSE(commands_.Enabled(cmdViewAsHTML));
  EXPECT_FALSE(commands_.Run(cmdViewAsHTML));
  LaunchEveryWay();
  EXPECT_EQ(shell_, kLaunched);
  EXPECT_EQ(TabCount(), 2);
  EXPECT_FALSE(pane_->Showing());
  EXPECT_FALSE(pane_->Busy());
  // Nothing but web and mail addresses reaches the shell.
  pane_->LaunchURL("file:///C:/windows/system32/cmd.exe");
  EXPECT_EQ(shell_.size(), kLaunched.size());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("file:///C:/windows/system32/cmd.exe"), std::string::npos);
}

TEST_F(WebPaneTest, ABrowserThatFailsOnFirstUseTakesItsTabAway) {
  Make(/*installed=*/true);
  ASSERT_EQ(TabCount(), 3);
  EXPECT_TRUE(commands_.Enabled(cmdViewAsHTML));
  EXPECT_EQ(main_.unavailable, 0) << "nothing is made before the tab is used";

  ClickTab(2);
  EXPECT_EQ(main_.unavailable, 1);
  EXPECT_EQ(TabCount(), 2);
  EXPECT_EQ(SendMessageW(viewer_->tc1(), TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(viewer_->EditorVisible());
  EXPECT_FALSE(pane_->Showing());
  EXPECT_FALSE(commands_.Enabled(cmdViewAsHTML));
  LaunchEveryWay();
  EXPECT_EQ(shell_, kLaunched);
  EXPECT_EQ(main_.unavailable, 1);
}

TEST_F(WebPaneTest, TypingWwwDotInTheAddressBoxGivesTheScheme) {
  Make(/*installed=*/false);
  HWND box = AddressBox();
  ASSERT_TRUE(box);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(box, &info));
  for (wchar_t c : std::wstring(L"www.")) SendMessageW(info.hwndItem, WM_CHAR, c, 0);
  EXPECT_EQ(ui::WindowText(box), "http://www.");
  DWORD start = 0, end = 0;
  SendMessageW(info.hwndItem, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 11u);
  EXPECT_EQ(end, 11u);
  // Anything else stays as typed, Enter included.
  for (wchar_t c : std::wstring(L"x\r")) SendMessageW(info.hwndItem, WM_CHAR, c, 0);
  EXPECT_EQ(ui::WindowText(box), "http://www.x");
  EXPECT_TRUE(shell_.empty());
}

TEST_F(WebPaneTest, DataFilesAreReadWithinTheirBound) {
  Make(/*installed=*/false);
  browse::WebViewHost& files = *pane_;
  bool more = true;
  EXPECT_EQ(files.ReadDataFile("_history", 100, more), std::nullopt);

  ASSERT_TRUE(files.AppendDataFile("_history", "http://a.example/\r\n"));
  ASSERT_TRUE(files.AppendDataFile("_history", "http://b.example/\r\n"));
  EXPECT_EQ(files.ReadDataFile("_history", browse::kMaxHistoryBytes, more),
            std::string("http://a.example/\r\nhttp://b.example/\r\n"));
  EXPECT_FALSE(more);
  EXPECT_EQ(files.ReadDataFile("_history", 0, more), std::string());  // there, and longer
  EXPECT_TRUE(more);

  // A 10 MB file: only the bound is read.
  const std::string huge(10 * 1024 * 1024, '\xff');
  ASSERT_TRUE(files.WriteDataFile("_history", huge));
  const auto read = files.ReadDataFile("_history", browse::kMaxHistoryBytes, more);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), browse::kMaxHistoryBytes);
  EXPECT_TRUE(more);

  EXPECT_EQ(files.DataFileUrl("index.html"), "file://" + temp_.Sub("index.html"));
}

}  // namespace
