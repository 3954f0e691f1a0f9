// The clip list control with a real list view: rows served from memory, the
// selection kept with its clips, links, icons, sorting and the locale dates.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_win_fixtures.h"
#include "browse/win/clip_list_view.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "text/win/wide.h"

namespace {

using browse::ClipListView;
using browse::ClipRow;

// The link drawing test counts pixels of exactly this value, so it must be a colour the list does
// not use for its text, background or icons.
constexpr COLORREF kLinkColor = RGB(200, 0, 100);

// A top-level window holding the list; it passes the list's notifications to
// the view as the main window does.
class ListHost {
 public:
  // The default style makes an owner-data list, which keeps no rows of its own and asks its parent
  // for them. Passing 0 gives an ordinary list, as the refusal test needs.
  explicit ListHost(DWORD listStyle = LVS_OWNERDATA) {
    // A static initializer runs once per process. Registering the same class name a second time
    // would fail, and many tests build a host.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"ClipListViewTestHost";
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    frame_ = CreateWindowExW(0, L"ClipListViewTestHost", L"clip list test", WS_OVERLAPPEDWINDOW,
                             0, 0, 1000, 500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The pointer is stored once the frame exists, so messages sent during its creation find null
    // in Proc and get the default handling.
    SetWindowLongPtrW(frame_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | listStyle, 0,
                            0, 980, 460, frame_, reinterpret_cast<HMENU>(1),
                            GetModuleHandleW(nullptr), nullptr);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
    const wchar_t* const captions[] = {L"Name", L"Size", L"Date", L"Window",
                                       L"Type", L"URL",  L"Hotkey", L""};
    // These follow the order of the captions. The eighth column carries the clip id, has no
    // caption and starts at width 0.
    const int widths[] = {200, 50, 75, 100, 50, 200, 50, 0};
    for (int i = 0; i < 8; ++i) {
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      // The structure is shared with calls that write text back, so its pointer is not const.
      // Inserting a column just reads the caption.
      col.pszText = const_cast<wchar_t*>(captions[i]);
      col.cx = widths[i];
      col.iSubItem = i;
      ListView_InsertColumn(list_, i, &col);
    }
  }
  ~ListHost() {
    // The view goes first, while the list window it was built on still exists. Notifications sent
    // during the destruction then find no view and fall through to the default handling.
    view.reset();
    DestroyWindow(frame_);
  }
  // The frame holds a raw pointer to this object, so a copy would share windows that the first
  // destructor destroys.
  ListHost(const ListHost&) = delete;
  ListHost& operator=(const ListHost&) = delete;

  HWND Frame() const { return frame_; }
  HWND List() const { return list_; }

  // The host owns the view. The returned reference is good until the host is destroyed or MakeView
  // is called again.
  ClipListView& MakeView() {
    view = std::make_unique<ClipListView>(list_);
    return *view;
  }

  // Empty until MakeView is called; until then Proc leaves the list's notifications to the default
  // handling.
  std::unique_ptr<ClipListView> view;

 private:
  // An owner-data list asks for cell texts, icons and search results through WM_NOTIFY to its
  // parent. Without this route to the view the tests would read empty cells.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ListHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NOTIFY && self && self->view) {
      LRESULT result = 0;
      // The result counts just when the view says it handled the message. Otherwise the message
      // goes on to DefWindowProcW.
      if (self->view->HandleNotify(reinterpret_cast<NMHDR*>(lParam), result)) return result;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  // The list is a child of this window, so destroying the frame destroys the list too.
  HWND frame_ = nullptr;
  HWND list_ = nullptr;
};

// A row is fully determined by its number, so tests can rebuild the expected row at will.
// MakeRow(3), for example, has id 100003, size "111" and type "Metafile". The id minus 100000
// gives the number back, which the removal test relies on.
ClipRow MakeRow(int i) {
  static const char* const types[] = {"Text", "Bitmap", "Drop Files", "Metafile", "RTF"};
  ClipRow row;
  row.id = 100000 + i;
  // The blanks at both ends are there to show that the list trims the name for its caption.
  row.name = "  Clip number " + std::to_string(i) + " ";
  row.size = std::to_string(i * 37 % 5000);
  row.date = "12/15/2024 14:05:09";
  // The minute runs from 10 to 59, so it has two digits without padding.
  row.displayDate = "15.12.2024 14:" + std::to_string(10 + i % 50);
  row.window = "Window \xC3\xA9t\xC3\xA9 " + std::to_string(i % 13);
  row.type = types[i % 5];
  // Rows 0, 7, 14 and so on have an address, the others none, so both kinds occur even in short
  // lists.
  row.url = i % 7 == 0 ? "https://example.com/" + std::to_string(i) : "";
  row.hotkey = i % 11 == 0 ? "CTRL-ALT-A" : "";
  return row;
}

// Row i stands at position i, so before any removal or sort an index in the list is also the row's
// number.
std::vector<ClipRow> MakeRows(int count) {
  std::vector<ClipRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) rows.push_back(MakeRow(i));
  return rows;
}

// A cell's text as the list view gives it to anyone who asks.
std::string ItemText(HWND list, int item, int column) {
  // For an owner-data list this message makes the control ask its parent for the text, so a read
  // passes through Proc and the view's HandleNotify. Texts longer than 511 characters would be
  // cut.
  wchar_t buffer[512] = L"";
  LVITEMW lvi{};
  lvi.iSubItem = column;
  lvi.pszText = buffer;
  lvi.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lvi));
  return Narrow(buffer);
}

int ItemImage(HWND list, int item) {
  LVITEMW lvi{};
  lvi.mask = LVIF_IMAGE;
  lvi.iItem = item;
  // A value that is no image index, so that a request left unanswered shows up as -99 and is not
  // taken for icon 0.
  lvi.iImage = -99;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lvi));
  return lvi.iImage;
}

RECT CellRect(HWND list, int item, int column) {
  RECT rect{};
  // The message takes its input in the rectangle itself: the column in top and the wanted part in
  // left. Both are overwritten with the answer.
  rect.top = column;
  rect.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETSUBITEMRECT, item, reinterpret_cast<LPARAM>(&rect));
  if (column == 0) {
    // Bounds of subitem 0 span the whole row; the label is the name cell.
    RECT label{};
    label.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&label));
    return label;
  }
  return rect;
}

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Turns row numbers into the ids MakeRow gave them, so {1, 3} becomes {100001, 100003}. It fits
// just those lists whose rows came from MakeRow.
std::vector<std::int64_t> IdsOf(const std::vector<int>& indexes) {
  std::vector<std::int64_t> ids;
  for (int index : indexes) ids.push_back(MakeRow(index).id);
  return ids;
}

// ---- Rows -------------------------------------------------------------

TEST(ClipListView, RefusesAListWithoutOwnerData) {
  // Style 0 leaves LVS_OWNERDATA out. The constructor must throw for such a list and for a null
  // window alike, before any row is asked for.
  ListHost host(0);
  EXPECT_THROW(ClipListView view(host.List()), std::invalid_argument);
  EXPECT_THROW(ClipListView view(nullptr), std::invalid_argument);
}

TEST(ClipListView, ServesTenThousandRowsToTheControl) {
  ListHost host;
  ClipListView& view = host.MakeView();
  const std::vector<ClipRow> rows = MakeRows(10000);
  view.SetRows(rows);

  ASSERT_EQ(ListView_GetItemCount(host.List()), 10000);
  ASSERT_EQ(view.Count(), 10000);
  // ASSERT ends the test at the first wrong row; EXPECT could print up to twenty thousand failures
  // here.
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(ItemText(host.List(), i, browse::kColName), browse::CellText(rows[i], 0)) << i;
    ASSERT_EQ(ItemText(host.List(), i, browse::kColId), std::to_string(rows[i].id)) << i;
  }
  // Every column is compared for a few rows only. Rows 0 and 7 have an address and row 0 a hotkey
  // as well, so filled and empty cells are both covered.
  for (int i : {0, 1, 7, 4999, 9999}) {
    for (int column = 0; column < browse::kClipColumnCount; ++column) {
      EXPECT_EQ(ItemText(host.List(), i, column), browse::CellText(rows[i], column))
          << "row " << i << " column " << column;
    }
  }
  // The caption is the trimmed name; non-ASCII text survives the trip.
  EXPECT_EQ(ItemText(host.List(), 3, 0), "Clip number 3");
  EXPECT_EQ(ItemText(host.List(), 3, 3), "Window \xC3\xA9t\xC3\xA9 3");
  EXPECT_EQ(view.IndexOfClip(rows[4321].id), 4321);
  // Ids start at 100000 here, so 42 belongs to no row and the lookup answers -1.
  EXPECT_EQ(view.IndexOfClip(42), -1);

  // A refill replaces everything.
  view.SetRows(MakeRows(3));
  EXPECT_EQ(ListView_GetItemCount(host.List()), 3);
  view.Clear();
  EXPECT_EQ(ListView_GetItemCount(host.List()), 0);
}

TEST(ClipListView, RowIconsFollowTypeAndAddress) {
  ListHost host;
  ClipListView& view = host.MakeView();
  struct Case {
    const char* type;
    const char* url;
    browse::RowIcon icon;
  };
  // An address wins over the type: a bitmap with a URL gets the web icon. RTF shares the text
  // icon, so these six rows use five different images.
  const Case cases[] = {
      {"Text", "", browse::RowIcon::Text},        {"Bitmap", "", browse::RowIcon::Image},
      {"Drop Files", "", browse::RowIcon::FileList}, {"Metafile", "", browse::RowIcon::Metafile},
      {"Bitmap", "http://a", browse::RowIcon::Web},  {"RTF", "", browse::RowIcon::Text},
  };
  std::vector<ClipRow> rows;
  for (const Case& c : cases) {
    ClipRow row;
    row.type = c.type;
    row.url = c.url;
    rows.push_back(row);
  }
  view.SetRows(rows);
  HIMAGELIST images = ListView_GetImageList(host.List(), LVSIL_SMALL);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), 5);
  std::set<int> distinct;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // The control must give back the index that IconIndex names for the icon. The set then proves
    // that the five icons do not share an index.
    EXPECT_EQ(ItemImage(host.List(), static_cast<int>(i)), ClipListView::IconIndex(cases[i].icon));
    distinct.insert(ItemImage(host.List(), static_cast<int>(i)));
  }
  EXPECT_EQ(distinct.size(), 5u);
}

TEST(ClipListView, RowsAreNineteenPixelsHighAndTheIdColumnStaysHidden) {
  ListHost host;
  ClipListView& view = host.MakeView();
  // The width is changed from outside before the rows are filled. The check below expects the id
  // column to be at 0 again afterwards.
  ListView_SetColumnWidth(host.List(), browse::kColId, 40);
  view.SetRows(MakeRows(3));
  EXPECT_EQ(ListView_GetColumnWidth(host.List(), browse::kColId), 0);

  HDC screen = GetDC(nullptr);
  // Eight points in pixels of this screen. At 96 dpi that is 8 * 96 / 72, rounded to 11; the minus
  // sign asks for character height instead of cell height.
  const int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  ui::UniqueFont font(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  0, 0, 0, 0, L"Arial"));
  // The first round measures with the list's own font, the second after SetFont. The row height
  // must not follow the font.
  for (HFONT f : {static_cast<HFONT>(nullptr), font.Get()}) {
    if (f) view.SetFont(f);
    RECT first{}, second{};
    first.left = second.left = LVIR_BOUNDS;
    ListView_GetItemRect(host.List(), 0, &first, LVIR_BOUNDS);
    ListView_GetItemRect(host.List(), 1, &second, LVIR_BOUNDS);
    EXPECT_EQ(first.bottom - first.top, 19);
    // The distance between two tops equals the row height, so there is no gap between rows.
    EXPECT_EQ(second.top - first.top, 19);
  }
}

TEST(ClipListView, InsertAtTopKeepsSelectionAndFocusWithTheirClips) {
  ListHost host;
  ClipListView& view = host.MakeView();
  int selectionCalls = 0;
  view.onSelectionChange = [&] { ++selectionCalls; };
  view.SetRows(MakeRows(5));
  view.SetSelected(1, true);
  // This adds row 3 to the selection and does not clear row 1, so two rows are selected from here
  // on.
  view.SelectFocusAndShow(3);
  // The setup above changed the selection, so the count starts afresh just before the insertion.
  selectionCalls = 0;

  ClipRow fresh = MakeRow(77);
  fresh.name = "newest";
  view.InsertRowAtTop(fresh);

  EXPECT_EQ(ListView_GetItemCount(host.List()), 6);
  EXPECT_EQ(ItemText(host.List(), 0, 0), "newest");
  EXPECT_EQ(ItemText(host.List(), 0, 7), std::to_string(fresh.id));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ItemText(host.List(), i + 1, 0), "Clip number " + std::to_string(i));
  // Each index moves up by one, from 1 and 3 to 2 and 4, while the ids stay the same. Since the
  // same clips are selected, no selection change may be reported.
  EXPECT_EQ(view.SelectedIndexes(), (std::vector<int>{2, 4}));
  EXPECT_EQ(view.SelectedIds(), IdsOf({1, 3}));
  EXPECT_EQ(view.FocusedIndex(), 4);
  EXPECT_EQ(selectionCalls, 0);

  // Into an empty list.
  view.Clear();
  view.InsertRowAtTop(fresh);
  EXPECT_EQ(ListView_GetItemCount(host.List()), 1);
  EXPECT_TRUE(view.SelectedIndexes().empty());
  // The new row gets neither selection nor focus, even when it is the sole row.
  EXPECT_EQ(view.FocusedIndex(), -1);
}

TEST(ClipListView, RemovingRowsKeepsTheOthersAndTheirSelection) {
  struct Case {
    const char* what;
    std::vector<int> selected;  // of 8 rows 0..7
    int focused;
    std::vector<int> removed;
    std::vector<int> remainingRows;     // original numbers, in order
    std::vector<int> selectedAfter;     // original numbers
    int focusedAfter;                   // original number, -1 none
    // One call when at least one selected row goes, however many go with it, and none otherwise.
    // Removing rows 0 and 7, both selected, still makes one call.
    int selectionCalls;
  };
  // The focus stays with its clip and is not handed to a neighbour when that clip goes. Removed
  // indexes may come unordered, as in {6, 2, 3}, and those outside the list are ignored.
  const Case cases[] = {
      {"unselected middle", {1, 5}, 5, {3}, {0, 1, 2, 4, 5, 6, 7}, {1, 5}, 5, 0},
      {"a selected row", {1, 5}, 1, {1}, {0, 2, 3, 4, 5, 6, 7}, {5}, -1, 1},
      {"first and last", {0, 4, 7}, 4, {0, 7}, {1, 2, 3, 4, 5, 6}, {4}, 4, 1},
      {"every selected", {2, 3, 6}, 6, {6, 2, 3}, {0, 1, 4, 5, 7}, {}, -1, 1},
      {"out of range", {2}, 2, {-1, 8, 100}, {0, 1, 2, 3, 4, 5, 6, 7}, {2}, 2, 0},
      {"everything", {0, 1, 2, 3, 4, 5, 6, 7}, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {}, {}, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListHost host;
    ClipListView& view = host.MakeView();
    view.SetRows(MakeRows(8));
    for (int i : c.selected) view.SetSelected(i, true);
    // The focus is set through the control because SelectFocusAndShow would select the row as
    // well.
    ListView_SetItemState(host.List(), c.focused, LVIS_FOCUSED, LVIS_FOCUSED);
    int calls = 0;
    // Attached after the setup, so that the count covers the removal alone.
    view.onSelectionChange = [&] { ++calls; };

    // Both entry points are covered: lists of one index go through RemoveRow, the longer ones
    // through RemoveRows.
    if (c.removed.size() == 1) {
      view.RemoveRow(c.removed[0]);
    } else {
      view.RemoveRows(c.removed);
    }

    ASSERT_EQ(ListView_GetItemCount(host.List()), static_cast<int>(c.remainingRows.size()));
    for (std::size_t i = 0; i < c.remainingRows.size(); ++i) {
      EXPECT_EQ(ItemText(host.List(), static_cast<int>(i), 7),
                std::to_string(MakeRow(c.remainingRows[i]).id));
    }
    EXPECT_EQ(view.SelectedIds(), IdsOf(c.selectedAfter));
    // The control keeps its own selection state, so its count is compared too. A view that
    // corrected just its own records would fail here.
    EXPECT_EQ(static_cast<int>(ListView_GetSelectedCount(host.List())),
              static_cast<int>(c.selectedAfter.size()));
    const int focused = view.FocusedIndex();
    // Row is not called for -1. Otherwise the id gives back the row's original number, whatever
    // its present index.
    EXPECT_EQ(focused < 0 ? -1 : static_cast<int>(view.Row(focused).id - 100000), c.focusedAfter);
    EXPECT_EQ(calls, c.selectionCalls);
  }
}

TEST(ClipListView, RemovingRowOneByOneLikeADeleteOfTheSelection) {
  ListHost host;
  ClipListView& view = host.MakeView();
  view.SetRows(MakeRows(6));
  for (int i : {1, 2, 4}) view.SetSelected(i, true);
  // The delete loop takes the first selected row until none is left.
  std::vector<std::int64_t> deleted;
  // Rows move up after each removal, so the indexes met are 1, 1 and 2 for clips 1, 2 and 4. If
  // the row moving up took over the selection, the loop would delete clips nobody chose.
  for (int index = view.SelectedIndex(); index >= 0; index = view.SelectedIndex()) {
    // The id must be read first, since after the removal the index belongs to another clip or to
    // none.
    deleted.push_back(view.Row(index).id);
    view.RemoveRow(index);
  }
  EXPECT_EQ(deleted, IdsOf({1, 2, 4}));
  std::vector<std::string> left;
  for (int i = 0; i < ListView_GetItemCount(host.List()); ++i) left.push_back(ItemText(host.List(), i, 7));
  EXPECT_EQ(left, (std::vector<std::string>{"100000", "100003", "100005"}));
}

// ---- Selection --------------------------------------------------------

TEST(ClipListView, SelectionCommandsAndTheirNotifications) {
  ListHost host;
  ClipListView& view = host.MakeView();
  int calls = 0;
  view.onSelectionChange = [&] { ++calls; };
  view.SetRows(MakeRows(10000));
  // Filling a list that had no selection is not a selection change.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(view.SelectedIndex(), -1);

  view.SelectAll();
  // How many reports a change of many rows brings is left open; at least one must arrive.
  EXPECT_GE(calls, 1);
  EXPECT_EQ(view.SelectedCount(), 10000);
  const std::vector<std::int64_t> all = view.SelectedIds();
  ASSERT_EQ(all.size(), 10000u);
  EXPECT_EQ(all.front(), 100000);
  EXPECT_EQ(all.back(), 109999);

  calls = 0;
  view.ClearSelection();
  EXPECT_GE(calls, 1);
  EXPECT_EQ(view.SelectedCount(), 0);

  calls = 0;
  view.SelectFocusAndShow(9000);
  // Selecting and focusing the row must together give one report, since a change of focus alone is
  // no change of selection.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(view.SelectedIndexes(), (std::vector<int>{9000}));
  EXPECT_EQ(view.FocusedIndex(), 9000);
  const int top = ListView_GetTopIndex(host.List());
  const int perPage = ListView_GetCountPerPage(host.List());
  EXPECT_LE(top, 9000);
  // With the check above this says that top <= 9000 < top + perPage, so the row has been scrolled
  // into view.
  EXPECT_GT(top + perPage, 9000);

  // A change made by the control itself (as a click makes) is reported too.
  calls = 0;
  ListView_SetItemState(host.List(), 5, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(view.SelectedIndexes(), (std::vector<int>{5, 9000}));
  // SelectedIndex gives the topmost selected row, here 5, not the one selected first.
  EXPECT_EQ(view.SelectedIndex(), 5);

  // A refill drops the selection and says so once.
  calls = 0;
  view.SetRows(MakeRows(20));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(view.SelectedCount(), 0);
  EXPECT_EQ(view.FocusedIndex(), -1);
}

// An owner-data list cannot search rows it does not hold. It passes LVM_FINDITEMW on to its
// parent, so the results here come from the view.
TEST(ClipListView, TypingFindsTheNextRowByName) {
  ListHost host;
  ClipListView& view = host.MakeView();
  view.SetRows(MakeRows(30));
  struct Case {
    const wchar_t* text;
    // The search begins with the row after this one, and -1 begins at the top. After 27 for "Clip
    // number 3", rows 28 and 29 do not match, so row 3 is found with LVFI_WRAP and nothing without
    // it.
    int after;
    UINT flags;
    // Case does not matter, and without LVFI_PARTIAL the whole name must match. After row 5, "CLIP
    // NUMBER 1" as a prefix first fits row 10.
    int found;
  };
  // Rows are named "Clip number 0" ... "Clip number 29"; the search starts
  // after the item given.
  const Case cases[] = {
      {L"clip number 2", -1, LVFI_PARTIAL | LVFI_STRING, 2},
      {L"CLIP NUMBER 1", 5, LVFI_PARTIAL | LVFI_STRING, 10},
      {L"Clip number 3", 27, LVFI_PARTIAL | LVFI_STRING | LVFI_WRAP, 3},
      {L"Clip number 3", 27, LVFI_PARTIAL | LVFI_STRING, -1},
      {L"Clip number 7", -1, LVFI_STRING, 7},
      {L"Clip number 1", -1, LVFI_STRING, 1},
      {L"nothing", -1, LVFI_PARTIAL | LVFI_STRING | LVFI_WRAP, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    LVFINDINFOW find{};
    find.flags = c.flags;
    find.psz = c.text;
    EXPECT_EQ(SendMessageW(host.List(), LVM_FINDITEMW, c.after, reinterpret_cast<LPARAM>(&find)),
              c.found);
  }
}

// ---- A category listed by its ids --------------------------------------

// A store with 5,000 clips in category 1, named "clip <n>" with n a shuffle of
// 0..4999, listed by ids through a loader that notes how many rows it made.
class StoredCategory {
 public:
  // The SQL text and NameOf repeat this number as a literal 5000, so all of them must change
  // together.
  static constexpr int kClips = 5000;

  StoredCategory() {
    db.Open(folder_.Sub("stashling.db3"));
    store::CreateTables(db);
    // 7919 shares no factor with 5000, so i * 7919 % 5000 takes each value from 0 to 4999 once and
    // no two clips share a name. Clip 1 becomes "clip 2919". The size is the clip's number, which
    // makes it easy to check.
    db.ExecSQL(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5000) "
        "INSERT INTO CLIPDATA (CatID,Name,Size,Date,Window,Type,URL) "
        "SELECT 1, 'clip ' || (i*7919 % 5000), i, '12/15/2024 14:05:09', 'Notepad', 'Text', '' "
        "FROM n;");
  }

  // The view gets the ids at once and two callbacks for the rest: one makes whole rows, the other
  // reads names for a search. Both hold a pointer to this object, so it must outlive the view's
  // use of them; the tests therefore declare the store before the host.
  void List(ClipListView& view) {
    view.SetClipIds(store::ReadClipIdsOfCategory(db, 1, false),
                    [this](const std::vector<std::int64_t>& ids) {
                      // Counts the ids asked for, so a clip that is no longer stored counts as
                      // well.
                      made += ids.size();
                      return browse::LoadClipRowsById(db, ids, locale);
                    },
                    [this](const std::vector<std::int64_t>& ids) {
                      // Not added to the count, which lets a test see that a name search makes no
                      // rows.
                      return store::ReadClipNames(db, ids);
                    });
  }

  // The name the store holds for clip `id`.
  static std::string NameOf(std::int64_t id) { return "clip " + std::to_string(id * 7919 % 5000); }

  store::Database db;
  browse::WinLocaleDates locale;
  std::size_t made = 0;

 private:
  win_test::TempFolder folder_;
};

// EnsureVisible only marks the area for painting. UpdateWindow makes a visible list paint at once,
// so its rows are requested before the test goes on.
void ScrollTo(HWND list, int index) {
  ListView_EnsureVisible(list, index, FALSE);
  UpdateWindow(list);
}

TEST(ClipListView, RowsOfAListedCategoryAreMadeAsTheyAreShown) {
  StoredCategory store;
  ListHost host;
  // The window has to be visible for the list to paint and ask for rows by itself. It is shown
  // without taking the activation from another window.
  ShowWindow(host.Frame(), SW_SHOWNOACTIVATE);
  ClipListView& view = host.MakeView();
  store.List(view);
  UpdateWindow(host.List());
  ASSERT_EQ(ListView_GetItemCount(host.List()), StoredCategory::kClips);
  // Index 0 is clip 5000, the newest. Its name is "clip 0", since 5000 * 7919 is divisible by
  // 5000.
  EXPECT_EQ(ItemText(host.List(), 0, browse::kColName), StoredCategory::NameOf(5000));
  EXPECT_EQ(ItemText(host.List(), 0, browse::kColSize), "5000");
  EXPECT_EQ(ItemText(host.List(), 0, browse::kColWindow), "Notepad");

  ScrollTo(host.List(), StoredCategory::kClips - 1);
  for (int index : {4999, 4990, 4975, 2500, 0}) {
    const std::int64_t id = StoredCategory::kClips - index;  // newest first
    EXPECT_EQ(ItemText(host.List(), index, browse::kColName), StoredCategory::NameOf(id)) << index;
    EXPECT_EQ(ItemText(host.List(), index, browse::kColId), std::to_string(id)) << index;
  }
  // Only the rows shown or asked for were read, not the whole category.
  EXPECT_LT(store.made, 1000u);

  // Typing a name walks the names, wrapping past the end, and makes no rows for it.
  const std::size_t madeBefore = store.made;
  struct Case {
    const wchar_t* text;
    UINT flags;
    // Zero has two uses: for a whole name it means nothing may be found, for a prefix it means the
    // hit is checked by its name.
    std::int64_t foundId;  // 0: none
  };
  // Clip 1 is the one "clip 2919": n*7919 % 5000 takes each value once.
  const Case cases[] = {
      {L"CLIP 2919", LVFI_STRING | LVFI_WRAP, 1},
      {L"clip 291", LVFI_PARTIAL | LVFI_STRING | LVFI_WRAP, 0},  // checked by its name below
      {L"clip 5000", LVFI_STRING | LVFI_WRAP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    LVFINDINFOW find{};
    find.flags = c.flags;
    find.psz = c.text;
    // The search starts near the end, after index 4990. Clip 1 stands at index 4999, so it lies
    // ahead; "clip 5000" does not exist, as the names stop at 4999, and the search must end after
    // one round.
    const int found = static_cast<int>(
        SendMessageW(host.List(), LVM_FINDITEMW, 4990, reinterpret_cast<LPARAM>(&find)));
    if (c.foundId != 0) {
      EXPECT_EQ(found, view.IndexOfClip(c.foundId));
    } else if (c.flags & LVFI_PARTIAL) {
      ASSERT_GE(found, 0);
      // Eleven names begin with "clip 291": that one and 2910 to 2919. So the prefix is checked
      // and not one certain id. Reading this row may load a block, which the limit below allows
      // for.
      EXPECT_EQ(view.Row(found).name.rfind("clip 291", 0), 0u);
    } else {
      EXPECT_EQ(found, -1);
    }
  }
  EXPECT_LE(store.made, madeBefore + browse::ClipRows::kBlock);  // the row checked above
}

TEST(ClipListView, AListedCategoryTakesCapturesAndDeletesAndSurvivesAClipGoneElsewhere) {
  StoredCategory store;
  ListHost host;
  ClipListView& view = host.MakeView();
  store.List(view);

  // A capture: stored, then put on top.
  store.db.ExecSQL("INSERT INTO CLIPDATA (CatID,Name,Type) VALUES (1,'captured','Text')");
  // The table holds ids 1 to 5000, so the clip just inserted is 5001.
  const std::optional<store::ClipRecord> captured = store::ReadClip(store.db, 5001);
  ASSERT_TRUE(captured);
  view.InsertRowAtTop(browse::MakeClipRow(*captured, store.locale.StoredDateSettings(), store.locale));
  EXPECT_EQ(view.Count(), 5001);
  EXPECT_EQ(ItemText(host.List(), 0, browse::kColName), "captured");
  EXPECT_EQ(ItemText(host.List(), 1, browse::kColName), StoredCategory::NameOf(5000));

  // A delete of rows 1 and 3 (clips 5000 and 4998).
  store::DeleteClipsForGood(store.db, {5000, 4998});
  // Both indexes count from the list before the removal: 0 is the capture, 1 is clip 5000, 2 is
  // 4999 and 3 is 4998. If row 1 went first and 3 were counted anew, clip 4997 would be lost
  // instead.
  view.RemoveRows({1, 3});
  EXPECT_EQ(view.Count(), 4999);
  EXPECT_EQ(ItemText(host.List(), 1, browse::kColId), "4999");
  EXPECT_EQ(ItemText(host.List(), 2, browse::kColId), "4997");
  EXPECT_EQ(view.IndexOfClip(5000), -1);

  // A clip deleted behind the list's back, before its row was made: an empty row.
  store::DeleteClipsForGood(store.db, {10});
  // The view still lists the id although the store has dropped the clip, so the index is found.
  const int gone = view.IndexOfClip(10);
  ASSERT_GE(gone, 0);
  ScrollTo(host.List(), gone);
  EXPECT_EQ(ItemText(host.List(), gone, browse::kColName), "");
  // The id comes from the view's own list, so it is there even for a row without data.
  EXPECT_EQ(ItemText(host.List(), gone, browse::kColId), "10");
  // The missing clip must not shift the rows after it: the next row still shows clip 9.
  EXPECT_EQ(ItemText(host.List(), gone + 1, browse::kColName), StoredCategory::NameOf(9));
}

TEST(ClipListView, SortByNameOrdersEveryRowOfAListedCategoryAndTheOrderStays) {
  StoredCategory store;
  ListHost host;
  ClipListView& view = host.MakeView();
  store.List(view);
  // Newest first, index 2 is 5000 - 2, clip 4998.
  view.SelectFocusAndShow(2);  // clip 4998
  browse::SortState state;     // key 0 ascending
  view.Sort(state, store.db, store.locale.StoredDateSettings());

  // Read twice through the whole list: the second pass remakes rows let go of.
  for (int pass = 0; pass < 2; ++pass) {
    // Ascending names alone would not reveal a row shown twice in place of another. Five thousand
    // different ids at the end prove that none was lost or repeated.
    std::set<std::int64_t> ids;
    std::string previous;
    for (int i = 0; i < view.Count(); ++i) {
      const std::string name = ItemText(host.List(), i, browse::kColName);
      ASSERT_LE(previous, name) << "pass " << pass << " row " << i;
      ids.insert(std::stoll(ItemText(host.List(), i, browse::kColId)));
      previous = name;
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(StoredCategory::kClips));
  }
  // "clip 0" < "clip 1" < "clip 10" ...: the third is "clip 10".
  EXPECT_EQ(ItemText(host.List(), 2, browse::kColName), "clip 10");
  // The selection is compared by id, because the clip's index changes with the order.
  EXPECT_EQ(view.SelectedIds(), std::vector<std::int64_t>{4998});
  EXPECT_EQ(view.Row(view.FocusedIndex()).name, StoredCategory::NameOf(4998));
}

// ---- Order ------------------------------------------------------------

TEST(ClipListView, SortKeepsSelectionWithItsClipsAndShowsTheArrow) {
  ListHost host;
  ClipListView& view = host.MakeView();
  std::vector<ClipRow> rows;
  const char* const names[] = {"delta", "Alpha", "charlie", "bravo", "echo"};
  for (int i = 0; i < 5; ++i) {
    ClipRow row = MakeRow(i);
    row.name = names[i];
    rows.push_back(row);
  }
  view.SetRows(rows);
  view.SetSelected(1, true);  // Alpha
  view.SelectFocusAndShow(3);  // bravo
  int calls = 0;
  view.onSelectionChange = [&] { ++calls; };

  store::Database closed;  // the name sort does not read the store
  browse::SortState state;
  // A click on the column already in use turns its direction round.
  state.ColumnClicked(0);  // key 0 is current: descending
  view.Sort(state, closed, text::DateSettings());

  std::vector<std::string> shown;
  for (int i = 0; i < 5; ++i) shown.push_back(ItemText(host.List(), i, 0));
  EXPECT_EQ(shown, (std::vector<std::string>{"echo", "delta", "charlie", "bravo", "Alpha"}));
  std::vector<std::int64_t> selected = view.SelectedIds();
  // SelectedIds follows the rows, which gives bravo before Alpha here, while IdsOf gives ascending
  // ids. Sorting makes the two comparable.
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, IdsOf({1, 3}));
  EXPECT_EQ(view.SelectedIndexes(), (std::vector<int>{3, 4}));
  EXPECT_EQ(view.Row(view.FocusedIndex()).name, "bravo");
  // Sorting moves the selected clips but leaves the same ones selected, so nothing is reported.
  EXPECT_EQ(calls, 0);

  HWND header = ListView_GetHeader(host.List());
  auto format = [&](int column) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, column, &item);
    // The format also holds bits for text and alignment. Only the two arrow bits matter here, and
    // 0 means no arrow.
    return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
  };
  EXPECT_EQ(format(0), HDF_SORTDOWN);
  state.ColumnClicked(1);
  // The first click moves the sort to the size column, the second turns its direction.
  state.ColumnClicked(1);  // size, ascending
  view.Sort(state, closed, text::DateSettings());
  // The column sorted before must lose its arrow, or two columns would show one.
  EXPECT_EQ(format(0), 0);
  EXPECT_EQ(format(1), HDF_SORTUP);
}

TEST(ClipListView, HeaderClickReachesTheColumnCallback) {
  ListHost host;
  ClipListView& view = host.MakeView();
  std::vector<int> clicked;
  view.onColumnClick = [&](int column) { clicked.push_back(column); };
  HWND header = ListView_GetHeader(host.List());
  // The header tells the list, the list tells its parent.
  for (int column : {2, 0, 7}) {
    // The header's message is imitated, so no mouse is needed. The list turns it into
    // LVN_COLUMNCLICK for the frame, and Proc hands that to the view.
    NMHEADERW notify{};
    notify.hdr.hwndFrom = header;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(header));
    notify.hdr.code = HDN_ITEMCLICKW;
    notify.iItem = column;
    notify.iButton = 0;
    SendMessageW(host.List(), WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
  }
  // The view passes on the bare column number, the hidden id column 7 included. Deciding what a
  // click means is left to the callback.
  EXPECT_EQ(clicked, (std::vector<int>{2, 0, 7}));
}

// ---- Links ------------------------------------------------------------

std::vector<ClipRow> LinkRows() {
  // The rows stand for a web address, no address, a mail address and blanks only. The link tests
  // rely on this order.
  std::vector<ClipRow> rows = MakeRows(4);
  rows[0].url = "https://example.com/page";
  rows[1].url = "";
  rows[2].url = "mailto:someone@example.com";
  rows[3].url = "   ";
  return rows;
}

TEST(ClipListView, AddressCellsAreLinksUnlessSwitchedOff) {
  ListHost host;
  ClipListView& view = host.MakeView();
  view.SetRows(LinkRows());
  const POINT url0 = Center(CellRect(host.List(), 0, browse::kColUrl));
  EXPECT_EQ(view.LinkAt(url0).value_or("<none>"), "https://example.com/page");
  EXPECT_EQ(view.LinkAt(Center(CellRect(host.List(), 0, browse::kColName))).value_or("<none>"), "<none>");
  EXPECT_EQ(view.LinkAt(Center(CellRect(host.List(), 1, browse::kColUrl))).value_or("<none>"), "<none>");
  EXPECT_EQ(view.LinkAt(Center(CellRect(host.List(), 2, browse::kColUrl))).value_or("<none>"),
            "mailto:someone@example.com");
  EXPECT_EQ(view.LinkAt(Center(CellRect(host.List(), 3, browse::kColUrl))).value_or("<none>"), "<none>");
  // Four rows of 19 pixels end far above y = 400, so this point hits no row.
  EXPECT_EQ(view.LinkAt(POINT{5, 400}).value_or("<none>"), "<none>");  // below the rows
  view.SetLinksEnabled(false);
  // The same point as before: switching links off takes effect without refilling the rows.
  EXPECT_EQ(view.LinkAt(url0).value_or("<none>"), "<none>");
}

TEST(ClipListView, ClickOnALinkOpensOnlyAddressesWithAScheme) {
  ListHost host;
  ClipListView& view = host.MakeView();
  view.SetRows(LinkRows());
  std::vector<std::string> opened;
  view.onUrlClick = [&](const std::string& url) { opened.push_back(url); };
  // Calls HandleNotify directly instead of sending through the frame, so that its return value can
  // be checked as well as the callback.
  auto click = [&](int item, int column) {
    NMITEMACTIVATE notify{};
    notify.hdr.hwndFrom = host.List();
    notify.hdr.idFrom = 1;
    notify.hdr.code = NM_CLICK;
    notify.iItem = item;
    notify.iSubItem = column;
    notify.ptAction = Center(CellRect(host.List(), item, column));
    LRESULT result = 0;
    // The parent still gets the click for its own handling.
    EXPECT_FALSE(view.HandleNotify(&notify.hdr, result));
  };
  click(0, browse::kColUrl);
  click(0, browse::kColName);
  click(1, browse::kColUrl);
  click(2, browse::kColUrl);
  // The mail address counts as a link for LinkAt, but a click on it does not reach the callback.
  // Just the web address of row 0 comes through.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/page"}));
  view.SetLinksEnabled(false);
  click(0, browse::kColUrl);
  EXPECT_EQ(opened.size(), 1u);
}

// Pixels of exactly the given colour inside a rectangle of the list as it
// paints itself.
int CountColor(HWND list, const RECT& area, COLORREF color) {
  const RECT client = [&] {
    RECT r{};
    GetClientRect(list, &r);
    return r;
  }();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context on purpose. A new memory context holds a monochrome bitmap, and
  // one compatible with it would have no colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  int count = 0;
  // The area is clipped to the client size, since a cell may reach beyond it and GetPixel finds
  // nothing outside the bitmap.
  for (int y = std::max(0L, area.top); y < std::min(client.bottom, area.bottom); ++y)
    for (int x = std::max(0L, area.left); x < std::min(client.right, area.right); ++x)
      if (GetPixel(dc, x, y) == color) ++count;
  // The old bitmap goes back in first, because a bitmap still selected into a context cannot be
  // deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return count;
}

TEST(ClipListView, LinksAreDrawnInTheLinkColour) {
  ListHost host;
  ShowWindow(host.Frame(), SW_SHOWNOACTIVATE);
  ClipListView& view = host.MakeView();
  view.SetLinkColor(kLinkColor);
  view.SetRows(LinkRows());
  UpdateWindow(host.Frame());

  const RECT url0 = CellRect(host.List(), 0, browse::kColUrl);
  const RECT name0 = CellRect(host.List(), 0, browse::kColName);
  const RECT url1 = CellRect(host.List(), 1, browse::kColUrl);
  // Smoothed edges of the letters are blends and do not count, so the check asks for a small
  // number of exact pixels and not for a certain amount.
  EXPECT_GT(CountColor(host.List(), url0, kLinkColor), 10);
  EXPECT_EQ(CountColor(host.List(), name0, kLinkColor), 0);
  EXPECT_EQ(CountColor(host.List(), url1, kLinkColor), 0);

  view.SetLinksEnabled(false);
  EXPECT_EQ(CountColor(host.List(), url0, kLinkColor), 0);
}

TEST(ClipListView, HandCursorOverLinks) {
  ListHost host;
  // The test moves the real pointer, so the frame is put above other windows to have the list
  // under it.
  SetWindowPos(host.Frame(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  ClipListView& view = host.MakeView();
  view.SetRows(LinkRows());
  UpdateWindow(host.Frame());
  // System cursors are shared, so loading one again gives the same handle and handles can be
  // compared.
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);

  auto cursorOver = [&](int item, int column) {
    POINT point = Center(CellRect(host.List(), item, column));
    ClientToScreen(host.List(), &point);
    // WM_SETCURSOR carries no position, so the pointer must really be over the cell for the view
    // to find it.
    SetCursorPos(point.x, point.y);
    // Clears the cursor first, so that a hand left from the previous call cannot pass for this
    // one's result.
    SetCursor(nullptr);
    SendMessageW(host.List(), WM_SETCURSOR, reinterpret_cast<WPARAM>(host.List()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  EXPECT_EQ(cursorOver(0, browse::kColUrl), hand);
  EXPECT_NE(cursorOver(0, browse::kColName), hand);
  EXPECT_NE(cursorOver(1, browse::kColUrl), hand);
}

TEST(ClipListView, UrlColourSettingValues) {
  struct Case {
    unsigned value;
    COLORREF color;
  };
  // The value is a COLORREF with red in the lowest byte, so 16711680, or 0xFF0000, is blue. With
  // the top bit set the low part is a system colour index; otherwise the top byte is dropped, as
  // 0x12345678 becomes 0x345678.
  const Case cases[] = {
      {16711680u, RGB(0, 0, 255)},
      {255u, RGB(255, 0, 0)},
      {0u, RGB(0, 0, 0)},
      {0x00123456u, 0x00123456u},
      {0x12345678u, 0x00345678u},
      {0x80000000u | COLOR_HOTLIGHT, GetSysColor(COLOR_HOTLIGHT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The setting is a signed int, so a value with the top bit set arrives as a negative number.
    EXPECT_EQ(browse::UrlColorFromSetting(static_cast<int>(c.value)), c.color);
  }
}

// ---- The locale's dates -----------------------------------------------

SYSTEMTIME Moment(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  return st;
}

TEST(ClipListLocaleDates, StoredDatesOfThisLocaleReadBack) {
  // A Date as the program stores it: mm/dd/yyyy and the locale's long time.
  browse::WinLocaleDates locale;
  const text::DateSettings settings = locale.StoredDateSettings();
  // Midnight, noon and the minutes around them are where a 12-hour clock is easily misread:
  // 0:30:05 may be written as 12:30:05 AM. The afternoon times need the locale's PM mark to come
  // back as 14 and 23.
  const int times[][3] = {{0, 0, 0}, {0, 30, 5}, {11, 59, 59}, {12, 0, 0}, {14, 5, 9}, {23, 59, 59}};
  for (const auto& t : times) {
    const SYSTEMTIME st = Moment(2024, 12, 15, t[0], t[1], t[2]);
    wchar_t longTime[128];
    ASSERT_GT(GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, longTime, 128), 0);
    // The date part is fixed while the time follows the user's locale. Day 15 cannot be a month,
    // so a mix-up of the two would show.
    const std::string stored = "12/15/2024 " + Narrow(longTime);
    SCOPED_TRACE(stored);
    const auto parsed = text::ParseClipDate(stored, settings);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->hour, t[0]);
    EXPECT_EQ(parsed->minute, t[1]);
    EXPECT_EQ(parsed->second, t[2]);
    EXPECT_EQ(parsed->year, 2024);
    EXPECT_EQ(parsed->month, 12);
    EXPECT_EQ(parsed->day, 15);
  }
}

TEST(ClipListLocaleDates, ShortFormHasDateAndMinutesButNoSeconds) {
  browse::WinLocaleDates locale;
  auto shown = [&](int year, int month, int day, int hour, int minute, int second) {
    text::DateTime when;
    when.year = year;
    when.month = month;
    when.day = day;
    when.hour = hour;
    when.minute = minute;
    when.second = second;
    return locale.ShortDateTime(when).value_or("<none>");
  };
  const std::string base = shown(2024, 12, 15, 14, 5, 9);
  EXPECT_NE(base, "<none>");
  EXPECT_EQ(shown(2024, 12, 15, 14, 5, 37), base);  // seconds are not shown
  // From here each line changes one part of the moment and expects another text, which proves that
  // minute, hour, day and year are shown, whatever the locale's format.
  EXPECT_NE(shown(2024, 12, 15, 14, 6, 9), base);
  EXPECT_NE(shown(2024, 12, 15, 15, 5, 9), base);
  EXPECT_NE(shown(2024, 12, 16, 14, 5, 9), base);
  EXPECT_NE(shown(2023, 12, 15, 14, 5, 9), base);
  // Windows formats dates from 1601 on, so for 1600 there is no text.
  EXPECT_EQ(shown(1600, 12, 15, 14, 5, 9), "<none>");

  wchar_t name[LOCALE_NAME_MAX_LENGTH] = L"";
  GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  // Exact texts can be given for a known locale only; elsewhere the comparisons above have to do.
  if (std::wstring(name) == L"en-US") {
    EXPECT_EQ(base, "12/15/2024 2:05 PM");
    EXPECT_EQ(browse::DisplayDate("12/15/2024 2:05:09 PM", locale.StoredDateSettings(), locale),
              "12/15/2024 2:05 PM");
    // A stored time without an AM or PM mark is read as well, and midnight is shown as 12:00 AM.
    EXPECT_EQ(browse::DisplayDate("07/04/2023 00:00:00", locale.StoredDateSettings(), locale),
              "7/4/2023 12:00 AM");
  }
  // Whatever the locale: a stored Date that does not parse is shown as it is.
  EXPECT_EQ(browse::DisplayDate("15.12.2024 14:05", locale.StoredDateSettings(), locale),
            "15.12.2024 14:05");
}

}  // namespace
