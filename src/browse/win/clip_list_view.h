// lstDetails, the clip list control: a report-style list view in owner-data
// mode. A category is listed by its clip ids alone and a row is made only when
// the control shows or asks for it, so a category of any size fills at once.
// It draws the row icons and the address cells as links.
//
// The main window creates the control with
//   LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA
// (owner data can only be chosen at creation) and its eight columns, then
// hands the HWND to ClipListView. Notifications of the list arrive at the
// parent as WM_NOTIFY; the parent passes every one whose hwndFrom is the list
// to HandleNotify:
//   LVN_GETDISPINFOW, LVN_ODFINDITEMW, LVN_ODCACHEHINT, NM_CUSTOMDRAW   answered here
//   LVN_ITEMCHANGED, LVN_ODSTATECHANGED   selection changes -> onSelectionChange
//   LVN_COLUMNCLICK                       -> onColumnClick(column)
//   NM_CLICK on a link cell               -> onUrlClick(url), and left to the parent
// Everything else (NM_CLICK, NM_DBLCLK, NM_RCLICK, LVN_KEYDOWN,
// LVN_BEGINDRAG ...) is left to the parent's own handlers: HandleNotify
// returns false for it.
// Messages of the list itself (the hand cursor over links, font changes) are
// taken through a window subclass.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browse/clip_list.h"
#include "ui/window.h"

namespace browse {

// The user's locale for the list's dates, from the Windows locale settings.
class WinLocaleDates : public LocaleDates {
 public:
  WinLocaleDates();
  // Reads the locale again, after the user changed it.
  void Refresh();

  text::DateSettings StoredDateSettings() const override;
  // The locale's short date format and short time format; nullopt for a
  // moment Windows cannot write (before 1601).
  std::optional<std::string> ShortDateTime(const text::DateTime& when) const override;

 private:
  text::DateSettings settings_;
  std::wstring shortTimeFormat_;  // empty: drop the seconds of the long format
};

// The row icon drawn on a square of `size` pixels filled with the background
// colour, for a picture larger than a row (the clip properties dialog).
ui::UniqueBitmap RowIconBitmap(RowIcon icon, int size, COLORREF background);

class ClipListView {
 public:
  // The list must be a report view created with LVS_OWNERDATA; throws
  // std::invalid_argument otherwise.
  explicit ClipListView(HWND list);
  ~ClipListView();
  ClipListView(const ClipListView&) = delete;
  ClipListView& operator=(const ClipListView&) = delete;

  HWND Handle() const { return list_; }

  std::function<void(int column)> onColumnClick;
  std::function<void()> onSelectionChange;
  std::function<void(const std::string& url)> onUrlClick;

  // Returns true when the notification was answered here; result then holds
  // the value for the window procedure to return.
  bool HandleNotify(const NMHDR* header, LRESULT& result);

  // ---- Rows ----
  // Replaces every row with painting suspended; no row is selected or
  // focused afterwards and the id column is put back to width 0.
  void SetRows(std::vector<ClipRow> rows);
  // The same with the clips' ids in list order; the loaders make rows as
  // they are shown and read names as typing looks for one (see ClipRows).
  void SetClipIds(std::vector<std::int64_t> ids, ClipRows::Loader loader,
                  ClipRows::NameLoader names = nullptr);
  void Clear() { SetRows({}); }
  // The new row goes to index 0; the rows below keep their selection.
  void InsertRowAtTop(ClipRow row);
  // The same for several, the last of them on top, with one count given to
  // the control (each new count costs it about a millisecond under Wine).
  void InsertRowsAtTop(std::vector<ClipRow> rows);
  // Changes the texts of a row in place (after its properties changed).
  void UpdateRow(int index, ClipRow row);
  // Removes one row; the others keep their selection and focus.
  void RemoveRow(int index);
  // Removes several rows at once, the fast way for a large selection.
  void RemoveRows(std::vector<int> indexes);

  int Count() const { return static_cast<int>(rows_.Count()); }
  // A copy: the row may be let go of when others are made.
  ClipRow Row(int index) const { return rows_.At(static_cast<std::size_t>(index)); }
  // Index of the row of a clip, or -1.
  int IndexOfClip(std::int64_t clipId) const { return rows_.IndexOf(clipId); }

  // ---- Selection ----
  std::vector<int> SelectedIndexes() const;
  std::vector<std::int64_t> SelectedIds() const;
  int SelectedIndex() const;  // the first selected row, or -1
  int SelectedCount() const;
  int FocusedIndex() const;
  void SetSelected(int index, bool selected);
  void ClearSelection();
  void SelectAll();
  // Selects the row (keeping other selections), gives it the focus and
  // scrolls it into view.
  void SelectFocusAndShow(int index);

  // ---- Order ----
  // Sorts the rows by the state's key and direction; the selection and the
  // focus stay with their clips, and the header shows the sort arrow.
  void Sort(const SortState& state, store::Database& db, const text::DateSettings& settings);

  // ---- Look ----
  // Sets the list font; the caller keeps the font alive.
  void SetFont(HFONT font);
  // The width of a text in pixels at the list's font, as the list measures it.
  int TextWidth(const std::string& text) const;
  void SetLinkColor(COLORREF color);
  void SetLinksEnabled(bool enabled);
  bool LinksEnabled() const { return linksEnabled_; }
  // The address under a point of the list's client area, when it is shown
  // as a link there.
  std::optional<std::string> LinkAt(POINT client) const;
  // Index into the list's small image list of the row's icon.
  static int IconIndex(RowIcon icon) { return static_cast<int>(icon); }

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR refData);
  LRESULT OnListMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  void OnGetDispInfo(NMLVDISPINFOW& info) const;
  LRESULT OnFindItem(const NMLVFINDITEMW& find) const;
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw);
  bool IsLinkCell(int item, int subItem) const;

  // Moves the control's selection and focus to the given rows, changing
  // only the rows whose state differs; no selection callback meanwhile.
  void ApplySelection(const std::vector<int>& selected, int focused);
  // Shows the rows just assigned, from the top, with nothing selected.
  void Refill(const std::function<void()>& assign);
  void SetItemCount();
  void MakeImageList(int height);
  int MeasureRowHeight();
  void FitRowHeight();
  void MakeLinkFont();
  void ShowSortArrow(int column, bool descending);

  HWND list_;
  mutable ClipRows rows_;  // made on demand, also while answering the control
  HIMAGELIST images_ = nullptr;
  int iconSize_ = 0;   // in pixels at the list's DPI, as is the row height
  int rowHeight_ = 0;
  int imageHeight_ = 0;
  bool ownsImages_ = false;  // a list without LVS_SHAREIMAGELISTS destroys it itself
  ui::UniqueFont linkFont_;
  COLORREF linkColor_ = RGB(0, 0, 255);
  bool linksEnabled_ = true;
  int quietDepth_ = 0;  // selection notifications of our own changes
  COLORREF itemText_ = CLR_DEFAULT;
  COLORREF itemTextBk_ = CLR_DEFAULT;
};

// The colour of a "URLColor" setting: a Windows colour value in decimal
// (0x00BBGGRR); a system colour (0x800000nn) is looked up; other values
// keep only their colour bytes.
COLORREF UrlColorFromSetting(int value);

}  // namespace browse
