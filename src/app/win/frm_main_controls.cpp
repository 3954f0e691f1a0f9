// The main window's controls: creation, pane layout, fonts and the status bar.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <array>

#include "app/win/frm_main.h"
#include "app/win/main_menu.h"
#include "browse/win/clip_list_view.h"
#include "browse/win/clip_viewer.h"
#include "categories/win/category_tree_view.h"
#include "text/win/wide.h"
#include "ui/dpi.h"
#include "ui/menu.h"

namespace app {
namespace {

enum ControlId { idToolBar = 100, idStatusBar, idTree, idList, idEditCache, idViewer };

struct ToolButton {
  int command;
  int image;  // index into the standard images, VIEW images after the first 15
  const char* hint;
};

constexpr int kView = 15;  // first index of the VIEW images
const std::array<ToolButton, 12> kToolButtons{{
    {cmdNew, STD_FILENEW, "New Entry|Enter a new clip by hand"},
    {cmdSaveAs, STD_FILESAVE, "Save As|Save selected clip to file"},
    {cmdPrint, STD_PRINT, "Print|Print current clip"},
    {cmdDelete, STD_DELETE, "Delete Clip|Move the selected clips to the Trash"},
    {cmdCopy, STD_COPY, "Copy|Copy the selected clip to the clipboard"},
    {cmdItemProperties, STD_PROPERTIES, "Properties|Edit the selected clip's properties"},
    {cmdToolbarEmail, kView + VIEW_NETCONNECT, "Email|Send the selected clip by e-mail"},
    {cmdNewCategory, kView + VIEW_NEWFOLDER, "New Category|Create a category"},
    {cmdSearchClips, STD_FIND, "Search|Search clips"},
    {cmdFiltersRules, kView + VIEW_DETAILS, "Filters and Rules|Edit filters and rules"},
    {cmdEmptyTrash, STD_REDOW, "Empty Trash|Delete every clip in the Trash"},
    {cmdLaunchURL, kView + VIEW_PARENTFOLDER, "Launch URL|Open the clip's web address"},
}};

// Columns of the clip list; the last holds the clip id and stays hidden.
const std::array<const wchar_t*, 8> kColumns{L"Name", L"Size", L"Date", L"Window", L"Type",
                                             L"URL", L"Hotkey", L""};

HMODULE LoadRichEdit() {
  static HMODULE module = LoadLibraryW(L"msftedit.dll");
  return module;
}

}  // namespace

void TfrmMain::CreateControls() {
  HWND self = Handle();
  const ui::Dpi dpi = ui::Dpi::Of(self);
  CreateToolBar();
  StatusBar1 = ui::CreateChild(STATUSCLASSNAMEW, L"", WS_VISIBLE | SBARS_SIZEGRIP, 0, self,
                               idStatusBar);

  etCategories = ui::CreateChild(WC_TREEVIEWW, L"",
                                 WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                     TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS,
                                 WS_EX_CLIENTEDGE, self, idTree);
  Splitter1 = std::make_unique<ui::Splitter>(self, ui::Splitter::Orientation::Vertical, [this](int x) {
    treeWidth_ = std::max(ui::Dpi::Of(Handle()).Scale(20), x);
    LayoutControls();
  });

  lstDetails = ui::CreateChild(WC_LISTVIEWW, L"",
                               WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS |
                                   LVS_OWNERDATA,
                               WS_EX_CLIENTEDGE, self, idList);
  ListView_SetExtendedListViewStyle(lstDetails, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  const std::array<int, 8> widths{200, 50, 75, 100, 50, 200, 50, 0};
  for (int i = 0; i < static_cast<int>(kColumns.size()); ++i) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = const_cast<wchar_t*>(kColumns[i]);
    col.cx = dpi.Scale(widths[i]);
    col.iSubItem = i;
    ListView_InsertColumn(lstDetails, i, &col);
  }
  HSplit = std::make_unique<ui::Splitter>(self, ui::Splitter::Orientation::Horizontal, [this](int y) {
    RECT tb{};
    GetWindowRect(ToolBar1, &tb);
    listHeight_ =
        std::max(ui::Dpi::Of(Handle()).Scale(20), y - static_cast<int>(tb.bottom - tb.top));
    LayoutControls();
  });

  // The viewer panel: the tabs with the editor, the picture and the comments.
  LoadRichEdit();
  viewer_ = std::make_unique<browse::win::ClipViewer>(*this, *this, self, /*browserTab=*/false,
                                                      context_.exeFolder, idViewer);
  // Capture, storage and paste-back move rich text through this hidden control.
  EditCache_ = ui::CreateChild(MSFTEDIT_CLASS, L"", ES_MULTILINE, 0, self, idEditCache);

  // The designed pane sizes, until the layout settings say otherwise.
  treeWidth_ = dpi.Scale(Layout{}.vsplit);
  listHeight_ = dpi.Scale(190) - dpi.Scale(kSplitterSize);
  LayoutControls();
}

void TfrmMain::CreateToolBar() {
  ToolBar1 = ui::CreateChild(TOOLBARCLASSNAMEW, L"",
                             WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP, 0, Handle(),
                             idToolBar);
  SendMessageW(ToolBar1, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  const ui::Dpi dpi = ui::Dpi::Of(ToolBar1);
  ui::LoadToolbarImages(ToolBar1, dpi, IDB_STD_SMALL_COLOR);
  ui::LoadToolbarImages(ToolBar1, dpi, IDB_VIEW_SMALL_COLOR);
  std::vector<TBBUTTON> buttons;
  for (const auto& b : kToolButtons) {
    TBBUTTON button{};
    button.iBitmap = b.image;
    button.idCommand = b.command;
    button.fsState = 0;  // enabled by UpdateCommandStates when the command works
    button.fsStyle = BTNS_BUTTON;
    buttons.push_back(button);
  }
  SendMessageW(ToolBar1, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  SendMessageW(ToolBar1, TB_AUTOSIZE, 0, 0);
}

std::string TfrmMain::ToolbarHint(int id) const {
  for (const auto& b : kToolButtons)
    if (b.command == id) return b.hint;
  return "";
}

void TfrmMain::ShowHint(const std::string& hint) {
  const auto bar = hint.find('|');
  SetStatusText(0, bar == std::string::npos ? hint : hint.substr(bar + 1));
}

void TfrmMain::LayoutControls() {
  if (!ToolBar1) return;
  RECT client = ui::ClientRect(Handle());
  SendMessageW(ToolBar1, TB_AUTOSIZE, 0, 0);
  SendMessageW(StatusBar1, WM_SIZE, 0, 0);
  RECT tb{}, sb{};
  GetWindowRect(ToolBar1, &tb);
  GetWindowRect(StatusBar1, &sb);
  const int top = tb.bottom - tb.top;
  const int bottom = client.bottom - (sb.bottom - sb.top);
  const int width = client.right;
  const ui::Dpi dpi = ui::Dpi::Of(Handle());

  // Status bar panels: hint, DirectPaste state, category and clip count.
  const int parts[3] = {std::max(0, width - dpi.Scale(400)), std::max(0, width - dpi.Scale(220)),
                        -1};
  SendMessageW(StatusBar1, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));

  // In full pane view the viewer takes everything: no tree, no list, no splitters.
  const int splitter = FullPaneMode ? 0 : dpi.Scale(kSplitterSize);
  const int treeWidth = FullPaneMode ? 0 : std::clamp(treeWidth_, 0, std::max(0, width - splitter));
  ui::MoveTo(etCategories, 0, top, treeWidth, bottom - top);
  ui::MoveTo(Splitter1->Handle(), treeWidth, top, splitter, bottom - top);

  const int left = treeWidth + splitter;
  const int listHeight =
      FullPaneMode ? 0 : std::clamp(listHeight_, 0, std::max(0, bottom - top - splitter));
  ui::MoveTo(lstDetails, left, top, width - left, listHeight);
  ui::MoveTo(HSplit->Handle(), left, top + listHeight, width - left, splitter);
  const int viewerTop = top + listHeight + splitter;
  if (viewer_) ui::MoveTo(viewer_->Handle(), left, viewerTop, width - left, bottom - viewerTop);
}

void TfrmMain::ApplyFonts() {
  listFont_ = ui::MakeFont(settings_.clipListFont, settings_.sizeClipListFont);
  if (listView_) {
    listView_->SetFont(listFont_.Get());
    listView_->SetLinkColor(static_cast<COLORREF>(settings_.urlColor));
    listView_->SetLinksEnabled(!settings_.disableURLs);
  }
  if (treeView_) {
    treeView_->SetFont(settings_.catFont, settings_.sizeCatFont);
    treeView_->SetAutoExpand(settings_.autoExpand);
  }
}

void TfrmMain::UpdateCommandStates() {
  for (int id = cmdNew; id <= cmdToolbarEmail; ++id) EnableCommand(id, false);
  // Commands that need no selection are ready from the start; the others
  // follow the selection in the list and the tree.
  for (int id : {cmdBackupDatabase, cmdHide, cmdExit, cmdTrayShow, cmdTrayExit, cmdNew, cmdSave,
                 cmdRefresh, cmdHotKeyItemsOnly, cmdNewCategory, cmdCaptureOn, cmdTrayCaptureOn,
                 cmdAppendClips, cmdReconnectChain, cmdSelectAll, cmdLaunchURLOnSelect,
                 cmdDirectPasteOn, cmdTrayDirectPaste, cmdToggleClipComments, cmdFullPaneView,
                 cmdUndo, cmdViewerUndo, cmdPaste, cmdViewerCopy, cmdWordWrap, cmdClipFont})
    EnableCommand(id, true);
}

void TfrmMain::ShowReconnectItem(bool visible) {
  if (visible == reconnectShown_) return;
  HMENU help = GetSubMenu(mainMenu_, 5);
  const int count = GetMenuItemCount(help);
  // Only hiding is needed: the item shows only in chain mode, decided once.
  if (!visible) {
    RemoveMenu(help, count - 1, MF_BYPOSITION);
    RemoveMenu(help, count - 2, MF_BYPOSITION);
  }
  reconnectShown_ = visible;
  DrawMenuBar(Handle());
}

bool TfrmMain::CommandAvailable(int id) const {
  const auto& working = WorkingCommands();
  return std::find(working.begin(), working.end(), id) != working.end();
}

void TfrmMain::EnableCommand(int id, bool enabled) {
  // A command that this build does not carry out stays disabled.
  if (enabled && !CommandAvailable(id)) return;
  for (HMENU menu : {mainMenu_, pop1.Get(), CatPop.Get(), DetPop.Get(), ViewerPop.Get()})
    ui::EnableMenuCommand(menu, id, enabled);
  SendMessageW(ToolBar1, TB_ENABLEBUTTON, id, MAKELONG(enabled, 0));
  if (viewer_) viewer_->EnableBarCommand(id, enabled);
}

void TfrmMain::CheckCommand(int id, bool checked) {
  for (HMENU menu : {mainMenu_, pop1.Get(), CatPop.Get(), DetPop.Get(), ViewerPop.Get()})
    ui::CheckMenuCommand(menu, id, checked);
}

bool TfrmMain::CommandChecked(int id) const {
  // The first menu that carries the command tells.
  for (HMENU menu : {mainMenu_, pop1.Get(), ViewerPop.Get()}) {
    const UINT state = GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND);
    if (state != static_cast<UINT>(-1)) return (state & MF_CHECKED) != 0;
  }
  return false;
}

std::string TfrmMain::StatusText(int panel) const {
  wchar_t text[512] = L"";
  if (LOWORD(SendMessageW(StatusBar1, SB_GETTEXTLENGTHW, panel, 0)) < 512)
    SendMessageW(StatusBar1, SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(text));
  return Narrow(text);
}

void TfrmMain::FreezePainting(bool frozen) {
  SendMessageW(Handle(), WM_SETREDRAW, frozen ? FALSE : TRUE, 0);
  if (!frozen) RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TfrmMain::SetStatusText(int panel, const std::string& text) {
  SendMessageW(StatusBar1, SB_SETTEXTW, panel, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

}  // namespace app
