/*
 * Runs the web browser page of the viewer: two small toolbars, an address box, a status line and
 * the browser control between them. User input goes to view_, the controller made in Start, and
 * view_ acts back on the pane through the host methods in the second half, such as CreateBrowser,
 * ShowHistory and the data file calls. Until Start has run view_ is null, and entry points such as
 * Show and OnCommand do nothing. control_ points at a browser the pane does not own and serves for
 * placing it.
 */
#include "browse/win/web_pane.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>

#include "browse/win/clip_viewer.h"
#include "browse/win/clip_viewer_commands.h"
#include "browse/win/web_browser_control.h"
#include "text/win/wide.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/dpi.h"
#include "ui/rich_edit.h"

namespace browse::win {
namespace {

enum ControlId { idWebBar = 1, idPageBar, idURL, idWebStatus };
// Buttons of both bars arrive in the same OnCommand and ButtonHint, so their ids must not repeat
// across the two tables.
enum ButtonId { LaunchLocal = 11, tbWBBack, tbWBForward, tbStop, tbWBReload, tbFS };

struct Button {
  int id;
  int set;    // 0 standard, 1 view, 2 history images
  int image;
  const char* hint;
};

const std::array<Button, 3> kWebBarButtons{{
    {LaunchLocal, 1, VIEW_PARENTFOLDER, "Launch Clip URL"},
    {tbWBBack, 2, HIST_BACK, "Previous Page"},
    {tbWBForward, 2, HIST_FORWARD, "Next Page"},
}};
const std::array<Button, 3> kPageBarButtons{{
    {tbStop, 0, STD_DELETE, "Stop Loading page"},
    {tbWBReload, 0, STD_REDOW, "Refresh page"},
    {tbFS, 1, VIEW_LARGEICONS, "Zoom to full view"},
}};

constexpr int kBarHeight = 26;
constexpr int kButtonWidth = 23;

template <std::size_t N>
HWND CreateBar(HWND parent, int id, const std::array<Button, N>& buttons) {
  HWND bar = ui::CreateChild(TOOLBARCLASSNAMEW, L"",
                             WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE |
                                 CCS_NOPARENTALIGN | CCS_NODIVIDER,
                             0, parent, id);
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  std::array<int, 3> first{};
  const std::array<UINT_PTR, 3> sets{IDB_STD_SMALL_COLOR, IDB_VIEW_SMALL_COLOR,
                                     IDB_HIST_SMALL_COLOR};
  // The order of sets fixes the meaning of Button::set. TB_ADDBITMAP returns the index of the
  // first image added: if the view set begins at 15, VIEW_PARENTFOLDER, 8 within it, becomes image
  // 23.
  for (std::size_t i = 0; i < sets.size(); ++i) {
    TBADDBITMAP images{HINST_COMMCTRL, sets[i]};
    first[i] = static_cast<int>(SendMessageW(bar, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&images)));
  }
  std::array<TBBUTTON, N> items{};
  for (std::size_t i = 0; i < N; ++i) {
    items[i].iBitmap = first[buttons[i].set] + buttons[i].image;
    items[i].idCommand = buttons[i].id;
    items[i].fsState = TBSTATE_ENABLED;
    items[i].fsStyle = BTNS_BUTTON;
  }
  SendMessageW(bar, TB_ADDBUTTONSW, N, reinterpret_cast<LPARAM>(items.data()));
  return bar;
}

std::string ButtonHint(int id) {
  for (const auto* buttons : {&kWebBarButtons, &kPageBarButtons})
    for (const Button& b : *buttons)
      if (b.id == id) return b.hint;
  return "";
}

std::wstring DataPath(const std::string& folder, const std::string& name) {
  return Widen(folder + "\\" + name);
}

}  // namespace

WebPane::WebPane(WebPaneHost& host, ui::CommandTable& commands, ClipViewer& viewer,
                 const store::Settings& settings)
    : host_(host), commands_(commands), viewer_(viewer), settings_(settings) {
  shellOpen = [](HWND owner, const std::string& url) {
    ShellExecuteW(owner, L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  };
  // Made without WS_VISIBLE and with no size; Place gives it its rectangle and Show brings it up.
  // CreateControls must follow, since the children need this window as their parent.
  Create(L"TWebPane", WS_EX_CONTROLPARENT, WS_CHILD | WS_CLIPCHILDREN, L"", 0, 0, 0, 0,
         viewer.Handle(), nullptr);
  CreateControls();
  commands_.Add({cmdViewAsHTML, [this] { mnuViewHTMLClick(); },
                 [this] {
                   return Available() && viewer_.ClipShown() && viewer_.HtmlViewApplies();
                 }});
  commands_.AddView([this] { ShowButtonStates(); });
}

WebPane::~WebPane() {
  view_.reset();  // the control goes while its window is still there
  Destroy();
}

void WebPane::Start(const std::string& dataFolder, bool available) {
  dataFolder_ = dataFolder;
  view_ = std::make_unique<WebView>(*this, available, [this] { return settings_.urlLaunch == 1; });
}

void WebPane::CreateControls() {
  HWND self = Handle();
  webbar_ = CreateBar(self, idWebBar, kWebBarButtons);
  pageBar_ = CreateBar(self, idPageBar, kPageBarButtons);
  cboURL_ = ui::CreateChild(WC_COMBOBOXW, L"",
                            WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                            0, self, idURL);
  SendMessageW(cboURL_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  // Enter is typed into the edit control inside the combo box, not into the box itself, so that
  // inner window is subclassed. It keeps a raw pointer to the pane, whose destructor destroys the
  // window.
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (GetComboBoxInfo(cboURL_, &info) && info.hwndItem)
    SetWindowSubclass(info.hwndItem, AddressEditProc, 1, reinterpret_cast<DWORD_PTR>(this));
  WebStatus_ = ui::CreateChild(STATUSCLASSNAMEW, L"", WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE,
                               0, self, idWebStatus);
}

void WebPane::Place(const RECT& page) {
  ui::MoveTo(Handle(), page.left, page.top, page.right - page.left, page.bottom - page.top);
}

// Places the bars at both ends and gives the address box what is left. Unscaled, a bar is 23 * 3 +
// 4 = 73 wide, so a width of 400 leaves a box of 254 and the right bar starts at 327; below 146
// the box width stays 0.
void WebPane::Layout() {
  const RECT client = ui::ClientRect(Handle());
  const ui::Dpi dpi = ui::Dpi::Of(Handle());
  const int bar = dpi.Scale(kBarHeight);
  const int leftWidth = dpi.Scale(kButtonWidth) * static_cast<int>(kWebBarButtons.size()) + 4;
  const int rightWidth = dpi.Scale(kButtonWidth) * static_cast<int>(kPageBarButtons.size()) + 4;
  ui::MoveTo(webbar_, 0, 0, leftWidth, bar);
  const int boxWidth = std::max(0, static_cast<int>(client.right) - leftWidth - rightWidth);
  // The box's height includes its drop-down list.
  ui::MoveTo(cboURL_, leftWidth, dpi.Scale(2), boxWidth, dpi.Scale(300));
  ui::MoveTo(pageBar_, leftWidth + boxWidth, 0, rightWidth, bar);
  const int status = dpi.Scale(20);
  ui::MoveTo(WebStatus_, 0, client.bottom - status, client.right, status);
  if (control_) control_->Place(BrowserArea());
}

RECT WebPane::BrowserArea() const {
  const RECT client = ui::ClientRect(Handle());
  const ui::Dpi dpi = ui::Dpi::Of(Handle());
  RECT area{0, dpi.Scale(kBarHeight), client.right, client.bottom - dpi.Scale(20)};
  // In a window 30 high the unscaled bottom is 10, above the top of 26; moving it to 26 gives an
  // empty area instead of a negative height.
  if (area.bottom < area.top) area.bottom = area.top;
  return area;
}

void WebPane::Show(bool visible) {
  if (!view_) return;
  ShowWindow(Handle(), visible ? SW_SHOW : SW_HIDE);
  if (visible) view_->EnsureBrowser();
}

bool WebPane::Showing() const { return IsWindowVisible(Handle()) != FALSE; }

void WebPane::LaunchURL(const std::string& url) {
  if (view_) view_->LaunchURL(url);
}

void WebPane::LaunchURLOnSelect(const std::string& url) {
  if (view_) view_->LaunchURLOnSelect(url);
}

void WebPane::ShowButtonStates() {
  const bool url = !host_.SelectedClipUrl().empty();
  SendMessageW(webbar_, TB_ENABLEBUTTON, LaunchLocal, MAKELONG(url, 0));
}

void WebPane::mnuViewHTMLClick() {
  view_->ViewAsHtml(ui::WindowText(viewer_.memoComments()), ui::GetPlainText(viewer_.EditView()));
}

// ---- Events ---------------------------------------------------------------------

bool WebPane::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_SIZE:
      Layout();
      return false;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      result = 0;
      return true;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code != TTN_GETDISPINFOW) return false;
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      // For toolbar tips idFrom is the button's command id. The text is kept in tip_ because the
      // tooltip reads it through lpszText after this handler has returned, when a local string
      // would be gone.
      tip_ = Widen(ButtonHint(static_cast<int>(header->idFrom)));
      info->lpszText = tip_.data();
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

void WebPane::OnCommand(int id, int code, HWND control) {
  if (!view_) return;
  if (control == cboURL_) {
    if (code == CBN_DROPDOWN) {
      view_->AddressDropDown();
    } else if (code == CBN_SELCHANGE) {
      // At this moment the edit part still shows the old text, so the choice is read from the
      // list. CB_GETLBTEXTLEN leaves out the closing zero, which CB_GETLBTEXT writes over the
      // string's own terminator.
      const LRESULT index = SendMessageW(cboURL_, CB_GETCURSEL, 0, 0);
      if (index < 0) return;
      std::wstring chosen(static_cast<std::size_t>(
                              SendMessageW(cboURL_, CB_GETLBTEXTLEN, index, 0)), L'\0');
      SendMessageW(cboURL_, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(chosen.data()));
      view_->AddressChange(Narrow(chosen));
    } else if (code == CBN_EDITCHANGE) {
      // AddressChange may answer with another text for what was typed, which then replaces it.
      // Equal start and end in CB_SETEDITSEL put the caret behind the last character with nothing
      // selected; the length is taken after Widen because the box counts UTF-16 units.
      if (const auto replaced = view_->AddressChange(ui::WindowText(cboURL_))) {
        SetWindowTextW(cboURL_, Widen(*replaced).c_str());
        const auto end = static_cast<LPARAM>(Widen(*replaced).size());
        SendMessageW(cboURL_, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
      }
    }
    return;
  }
  switch (id) {
    case LaunchLocal:
      if (const std::string url = host_.SelectedClipUrl(); !url.empty()) view_->Navigate(url);
      break;
    case tbWBBack: view_->Back(); break;
    case tbWBForward: view_->Forward(); break;
    case tbStop: view_->Stop(); break;
    case tbWBReload: view_->Reload(); break;
    case tbFS: commands_.Run(cmdFullPaneView); break;
    default: break;
  }
}

LRESULT CALLBACK WebPane::AddressEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR self) {
  auto* pane = reinterpret_cast<WebPane*>(self);
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, AddressEditProc, 1);
  // Enter navigates to the box's text; the key goes no further.
  if (msg == WM_CHAR && wParam == VK_RETURN) {
    // Windows calls this procedure, and a C++ exception must not pass through system code, so it
    // is reported here.
    try {
      if (pane->view_) pane->view_->AddressEnter(ui::WindowText(pane->cboURL_));
    } catch (...) {
      ui::HandleCurrentException(pane->host_.MainWindow());
    }
    return 0;
  }
  // Where the message loop handles dialog keys, Enter would otherwise go to the default button and
  // not arrive as WM_CHAR.
  if (msg == WM_GETDLGCODE && wParam == VK_RETURN) return DLGC_WANTALLKEYS;
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// ---- The controller's host ---------------------------------------------------

std::unique_ptr<WebBrowser> WebPane::CreateBrowser() {
  WebBrowserEvents events;
  events.statusTextChange = [this](const std::string& text) { view_->StatusTextChange(text); };
  events.navigateComplete = [this] { view_->NavigateComplete(); };
  events.contextMenu = [this](POINT screen) { host_.ShowViewerMenu(screen); };
  std::unique_ptr<WebBrowserControl> control =
      WebBrowserControl::Create(Handle(), BrowserArea(), std::move(events));
  // The caller becomes the owner and control_ only borrows, for Layout. When Create fails both are
  // null, and Layout skips the browser.
  control_ = control.get();
  return control;
}

void WebPane::BrowserUnavailable() {
  host_.WebBrowserUnavailable();
  viewer_.RemoveWebBrowserTab();
  commands_.Refresh();
}

void WebPane::SelectBrowserTab() { viewer_.SelectWebBrowserTab(); }

void WebPane::ShowAddress(const std::string& address) {
  SetWindowTextW(cboURL_, Widen(address).c_str());
}

// Refills the drop-down list in the given order. CB_RESETCONTENT also empties the edit part, so
// the text in it is saved first and put back at the end. Redrawing is off meanwhile to avoid
// flicker.
void WebPane::ShowHistory(const std::vector<std::string>& sorted) {
  const std::wstring text = Widen(ui::WindowText(cboURL_));
  SendMessageW(cboURL_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(cboURL_, CB_RESETCONTENT, 0, 0);
  SendMessageW(cboURL_, CB_INITSTORAGE, sorted.size(), sorted.size() * 64);
  for (const std::string& address : sorted)
    SendMessageW(cboURL_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(address).c_str()));
  SetWindowTextW(cboURL_, text.c_str());
  SendMessageW(cboURL_, WM_SETREDRAW, TRUE, 0);
}

void WebPane::ShowStatus(const std::string& text) {
  SendMessageW(WebStatus_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

void WebPane::ShellOpen(const std::string& url) { shellOpen(host_.MainWindow(), url); }

void WebPane::RefuseAddress(const std::string& url) {
  ui::ShowMessage(host_.MainWindow(), "This address cannot be opened: " + url, "Stashling",
                  MB_OK | MB_ICONWARNING);
}

// Waits up to 50 ms for input, so a caller looping on this does not spin, then lets the host run
// the messages. These may destroy the pane's window; false tells the caller that it is gone.
bool WebPane::ProcessMessages() {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  host_.ProcessMessages();
  return IsWindow(Handle()) != FALSE;
}

// Reads at most maxBytes from the start of the file. With maxBytes 100 a file of 250 bytes gives
// its first 100 and sets more to true. No value means the file could not be opened, measured or
// read; an empty file gives an empty string.
std::optional<std::string> WebPane::ReadDataFile(const std::string& name, std::size_t maxBytes,
                                                 bool& more) {
  ui::UniqueKernelHandle file(CreateFileW(DataPath(dataFolder_, name).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    file.Release();
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return std::nullopt;
  const auto total = static_cast<unsigned long long>(size.QuadPart);
  more = total > maxBytes;
  std::string bytes(static_cast<std::size_t>(more ? maxBytes : total), '\0');
  DWORD read = 0;
  if (!bytes.empty() &&
      !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
    return std::nullopt;
  bytes.resize(read);
  return bytes;
}

namespace {
// Writes the bytes to a data file opened with that access and disposition.
bool WriteBytes(const std::wstring& path, DWORD access, DWORD disposition,
                const std::string& bytes) {
  ui::UniqueKernelHandle file(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr,
                                          disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    file.Release();
    return false;
  }
  // Only a complete write counts as success. Empty bytes succeed with 0 written, which still
  // creates a missing file.
  DWORD written = 0;
  return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) &&
         written == bytes.size();
}
}  // namespace

bool WebPane::AppendDataFile(const std::string& name, const std::string& bytes) {
  // FILE_APPEND_DATA alone, without general write access, makes the write land at the file's end;
  // OPEN_ALWAYS creates a missing file and keeps the content of an existing one.
  return WriteBytes(DataPath(dataFolder_, name), FILE_APPEND_DATA, OPEN_ALWAYS, bytes);
}

bool WebPane::WriteDataFile(const std::string& name, const std::string& bytes) {
  // CREATE_ALWAYS empties an existing file before the write, so after a false result the old
  // content cannot be counted on.
  return WriteBytes(DataPath(dataFolder_, name), GENERIC_WRITE, CREATE_ALWAYS, bytes);
}

std::string WebPane::DataFileUrl(const std::string& name) {
  return "file://" + dataFolder_ + "\\" + name;
}

}  // namespace browse::win
