// The main window's controls: creation, pane layout, fonts and the status bar.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <array>

#include "app/win/app_commands.h"
#include "app/win/frm_main.h"
#include "browse/win/clip_list_view.h"
#include "browse/win/clip_viewer.h"
#include "browse/win/clip_viewer_commands.h"
#include "categories/win/category_tree_view.h"
#include "output/win/output_commands.h"
#include "rules/win/rules_commands.h"
#include "text/win/wide.h"
#include "ui/dpi.h"

namespace app {
namespace {

enum ControlId { idToolBar = 100, idStatusBar, idTree, idList, idEditCache, idViewer };

struct ToolButton {
  int command;
  // The toolbar holds one joined image list: the STD images take the first 15 places and the VIEW
  // images follow. VIEW_DETAILS is 3, so the rules button asks for 15 + 3 = 18. This holds only
  // while CreateToolBar loads the STD strip before the VIEW strip.
  int image;  // index into the standard images, VIEW images after the first 15
  // Two texts joined by a bar: the part before it becomes the tooltip, the part after it the
  // status bar hint.
  const char* hint;
};

constexpr int kView = 15;  // first index of the VIEW images
// The order here is the order on screen. Button creation, hint lookup and the enabled states all
// read this table, so a new button needs only a new row and a larger array size.
const std::array<ToolButton, 12> kToolButtons{{
    {cmdNew, STD_FILENEW, "New Entry|Enter a new clip by hand"},
    {output::win::cmdSaveAs, STD_FILESAVE, "Save As|Save selected clip to file"},
    {output::win::cmdPrint, STD_PRINT, "Print|Print current clip"},
    {browse::win::cmdDelete, STD_DELETE, "Delete Clip|Move the selected clips to the Trash"},
    {paste::win::cmdCopy, STD_COPY, "Copy|Copy the selected clip to the clipboard"},
    {browse::win::cmdItemProperties, STD_PROPERTIES,
     "Properties|Edit the selected clip's properties"},
    {output::win::cmdToolbarEmail, kView + VIEW_NETCONNECT, "Email Clip|Send Clip by Email"},
    {categories::win::cmdNewCategory, kView + VIEW_NEWFOLDER, "New Category|Create a category"},
    {browse::win::cmdSearchClips, STD_FIND, "Search|Search clips"},
    {rules::win::cmdFiltersRules, kView + VIEW_DETAILS, "Filters and Rules|Edit filters and rules"},
    {browse::win::cmdEmptyTrash, STD_REDOW, "Empty Trash|Delete every clip in the Trash"},
    {browse::win::cmdLaunchURL, kView + VIEW_PARENTFOLDER,
     "Launch URL|Open the clip's web address"},
}};

// An id without a button gives an empty text, which the callers show as a blank hint.
std::string ToolbarHint(int id) {
  for (const auto& b : kToolButtons)
    if (b.command == id) return b.hint;
  return "";
}

// Columns of the clip list; the last holds the clip id and stays hidden.
const std::array<const wchar_t*, 8> kColumns{L"Name", L"Size", L"Date", L"Window", L"Type",
                                             L"URL", L"Hotkey", L""};

// Loading the library registers the window class that MSFTEDIT_CLASS names, so this must run
// before such a control is created. The static makes later calls return the first handle; the
// library is never freed, since its controls depend on it.
HMODULE LoadRichEdit() {
  static HMODULE module = LoadLibraryW(L"msftedit.dll");
  return module;
}

}  // namespace

// Order matters: LayoutControls uses both splitters without a null check, so it is called only
// after they exist. The viewer, the filter box and the views may still be absent at that point.
void TfrmMain::CreateControls() {
  HWND self = Handle();
  const ui::Dpi dpi = ui::Dpi::Of(self);
  CreateToolBar();
  StatusBar1 = ui::CreateChild(STATUSCLASSNAMEW, L"", WS_VISIBLE | SBARS_SIZEGRIP, 0, self,
                               idStatusBar);
  for (ui::StatusPanel* panel : {&hintPanel_, &pastePanel_, &categoryPanel_})
    panel->Attach(StatusBar1);

  etCategories = ui::CreateChild(WC_TREEVIEWW, L"",
                                 WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                     TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS,
                                 WS_EX_CLIENTEDGE, self, idTree);
  // Only the lower limit, 20 pixels at 96 DPI, is applied while dragging; LayoutControls caps the
  // width to what the window can hold.
  Splitter1 = std::make_unique<ui::Splitter>(self, ui::Splitter::Orientation::Vertical, [this](int x) {
    treeWidth_ = std::max(ui::Dpi::Of(Handle()).Scale(20), x);
    LayoutControls();
  });

  // LVS_OWNERDATA makes the list virtual: it stores a row count but no row texts, and asks its
  // parent for each text it draws.
  lstDetails = ui::CreateChild(WC_LISTVIEWW, L"",
                               WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS |
                                   LVS_OWNERDATA,
                               WS_EX_CLIENTEDGE, self, idList);
  ListView_SetExtendedListViewStyle(lstDetails, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  // Widths at 96 DPI, matched by position to kColumns, so both arrays must change together. The
  // width of 0 is what hides the id column.
  const std::array<int, 8> widths{200, 50, 75, 100, 50, 200, 50, 0};
  for (int i = 0; i < static_cast<int>(kColumns.size()); ++i) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = const_cast<wchar_t*>(kColumns[i]);
    col.cx = dpi.Scale(widths[i]);
    col.iSubItem = i;
    ListView_InsertColumn(lstDetails, i, &col);
  }
  // The list height counts from the toolbar's lower edge, so the toolbar's height is taken off: y
  // = 300 under a 30-pixel toolbar gives 270.
  HSplit = std::make_unique<ui::Splitter>(self, ui::Splitter::Orientation::Horizontal, [this](int y) {
    RECT tb{};
    GetWindowRect(ToolBar1, &tb);
    listHeight_ =
        std::max(ui::Dpi::Of(Handle()).Scale(20), y - static_cast<int>(tb.bottom - tb.top));
    LayoutControls();
  });

  // The viewer panel: the tabs with the editor, the picture and the comments.
  LoadRichEdit();
  viewer_ = std::make_unique<browse::win::ClipViewer>(db_, settings_, *this, self,
                                                      /*browserTab=*/false, idViewer);
  // Capture, storage and paste-back move rich text through this hidden control.
  EditCache_ = ui::CreateChild(MSFTEDIT_CLASS, L"", ES_MULTILINE, 0, self, idEditCache);

  // The designed pane sizes, until the layout settings say otherwise.
  treeWidth_ = dpi.Scale(Layout{}.vsplit);
  // Both terms are scaled separately, as LayoutControls scales the splitter, so list and splitter
  // together fill exactly the scaled 190. At 96 DPI the list gets 186 and the splitter 4.
  listHeight_ = dpi.Scale(190) - dpi.Scale(kSplitterSize);
  LayoutControls();
}

void TfrmMain::CreateToolBar() {
  ToolBar1 = ui::CreateChild(TOOLBARCLASSNAMEW, L"",
                             WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP, 0, Handle(),
                             idToolBar);
  SendMessageW(ToolBar1, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SetWindowSubclass(ToolBar1, &TfrmMain::ToolbarProc, 1, reinterpret_cast<DWORD_PTR>(this));
  const ui::Dpi dpi = ui::Dpi::Of(ToolBar1);
  ui::LoadToolbarImages(ToolBar1, dpi, IDB_STD_SMALL_COLOR);
  ui::LoadToolbarImages(ToolBar1, dpi, IDB_VIEW_SMALL_COLOR);
  std::vector<TBBUTTON> buttons;
  for (const auto& b : kToolButtons) {
    TBBUTTON button{};
    button.iBitmap = b.image;
    button.idCommand = b.command;
    button.fsState = 0;  // enabled by ShowCommandStates when the command works
    button.fsStyle = BTNS_BUTTON;
    buttons.push_back(button);
  }
  SendMessageW(ToolBar1, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  SendMessageW(ToolBar1, TB_AUTOSIZE, 0, 0);
}

LRESULT CALLBACK TfrmMain::ToolbarProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR self) {
  if (msg == WM_MOUSEMOVE) {
    reinterpret_cast<TfrmMain*>(self)->ToolbarPointerAt(
        POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
  } else if (msg == WM_MOUSELEAVE) {
    reinterpret_cast<TfrmMain*>(self)->ToolbarPointerAt(std::nullopt);
  }
  return DefSubclassProc(bar, msg, wParam, lParam);
}

void TfrmMain::ToolbarPointerAt(std::optional<POINT> client) {
  int button = 0;
  if (client) {
    // The bar's own tracking ends at its first leave; ours is asked again.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, ToolBar1, 0};
    TrackMouseEvent(&track);
    POINT pt = *client;
    const auto index = static_cast<int>(SendMessageW(ToolBar1, TB_HITTEST, 0,
                                                     reinterpret_cast<LPARAM>(&pt)));
    TBBUTTON info{};
    if (index >= 0 && SendMessageW(ToolBar1, TB_GETBUTTON, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(&info)))
      button = info.idCommand;
  }
  if (button == hintButton_) return;
  hintButton_ = button;
  const std::string hint = ToolbarHint(button);
  const auto bar = hint.find('|');
  hintPanel_.ShowPassing(bar == std::string::npos ? hint : hint.substr(bar + 1));
}

bool TfrmMain::OnToolbarNotify(const NMHDR* header) {
  if (header->code == TTN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header));
    const std::string hint = ToolbarHint(static_cast<int>(info->hdr.idFrom));
    toolTip_ = Widen(hint.substr(0, hint.find('|')));
    info->lpszText = toolTip_.data();
  }
  return false;
}

void TfrmMain::LayoutControls() {
  if (!ToolBar1) return;
  RECT client = ui::ClientRect(Handle());
  // Both bars size themselves to the new client width here, so they must be measured afterwards.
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
  // The values are right edges, and -1 runs to the window's border. At 96 DPI a width of 1000
  // gives edges 600 and 780, hence panels 600, 180 and 220 wide; the first one shrinks first.
  SendMessageW(StatusBar1, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));

  // In full pane view the viewer takes everything: no tree, no list, no splitters.
  const bool fullPane = viewer_ && viewer_->FullPane();
  const int splitter = fullPane ? 0 : dpi.Scale(kSplitterSize);
  // The clamp works on a copy, so treeWidth_ keeps the chosen size and the tree regains it when
  // the window grows or full pane view ends. The inner max keeps the upper bound from falling
  // below 0, which std::clamp does not allow.
  const int treeWidth = fullPane ? 0 : std::clamp(treeWidth_, 0, std::max(0, width - splitter));
  ui::MoveTo(etCategories, 0, top, treeWidth, bottom - top);
  ui::MoveTo(Splitter1->Handle(), treeWidth, top, splitter, bottom - top);

  const int left = treeWidth + splitter;
  const int listHeight =
      fullPane ? 0 : std::clamp(listHeight_, 0, std::max(0, bottom - top - splitter));
  // The filter box heads the list's pane.
  HWND filterBox = search_ ? search_->FilterBox() : nullptr;
  // The box takes its height out of the list's share, never more than the whole of it, so the
  // splitter and viewer below stay put whether or not a box exists.
  const int boxHeight = filterBox && !fullPane ? std::min(search_->FilterBoxHeight(), listHeight) : 0;
  if (filterBox) ui::MoveTo(filterBox, left, top, width - left, boxHeight);
  ui::MoveTo(lstDetails, left, top + boxHeight, width - left, listHeight - boxHeight);
  ui::MoveTo(HSplit->Handle(), left, top + listHeight, width - left, splitter);
  // With a 30-pixel toolbar, a list of 186 and a splitter of 4, the viewer starts at 220. In full
  // pane view it starts right under the toolbar.
  const int viewerTop = top + listHeight + splitter;
  if (viewer_) ui::MoveTo(viewer_->Handle(), left, viewerTop, width - left, bottom - viewerTop);
}

void TfrmMain::ApplyFonts() {
  // The list view gets a bare handle, so this member must own the font for as long as the list
  // draws with it.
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

void TfrmMain::ShowCommandStates() {
  std::vector<int> buttons;
  for (const auto& b : kToolButtons) buttons.push_back(b.command);
  commands_.ShowIn(ToolBar1, buttons);
  if (viewer_) viewer_->ShowBarStates();
}

// The flag starts true, matching a menu built with the items in place, so a first call with true
// does nothing.
void TfrmMain::ShowReconnectItem(bool visible) {
  if (visible == reconnectShown_) return;
  HMENU help = GetSubMenu(mainMenu_, 5);
  const int count = GetMenuItemCount(help);
  // Only hiding is needed: the item shows only in chain mode, decided once.
  if (!visible) {
    // Removing from the end keeps the other position valid: of 7 items, 6 goes first and then 5.
    // The entries must therefore stay the last two of the sixth top-level menu.
    RemoveMenu(help, count - 1, MF_BYPOSITION);
    RemoveMenu(help, count - 2, MF_BYPOSITION);
  }
  reconnectShown_ = visible;
  DrawMenuBar(Handle());
}

// Calls do not nest: one call with false resumes painting however many froze it. Changes made
// meanwhile were not drawn, so the whole window and its children are invalidated then.
void TfrmMain::FreezePainting(bool frozen) {
  SendMessageW(Handle(), WM_SETREDRAW, frozen ? FALSE : TRUE, 0);
  if (!frozen) RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace app
