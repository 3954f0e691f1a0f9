// Finding clips from the main window: the Find dialog ("&Search Clips...",
// Ctrl+Shift+F, the toolbar's Search button) and the filter box above the
// clip list, which narrows the list to the clips of any category whose name
// or text holds what is typed, while it is typed. Both show what they found
// in the clip list until a category is chosen again.
//
// The filter box is a child of the main window, created here; the main
// window places it above the list (FilterBox, FilterBoxHeight) and hands
// HandleMessage every message before its own handling.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "browse/win/clip_list_commands.h"
#include "browse/win/frm_find.h"
#include "store/database.h"

namespace ui { class CommandTable; class StatusPanel; }

namespace browse::win {

// The filter box's command (ids 1900-1999); cmdSearchClips is the list's.
enum SearchCommand : int {
  cmdFilterClips = 1900,  // Ctrl+E: the focus goes to the filter box
};

// At most this many clips are listed for a filter text.
constexpr std::size_t kFilterLimit = 500;

// What searching needs of the main window around it.
class SearchHost {
 public:
  virtual ~SearchHost() = default;
  virtual HWND MainWindow() const = 0;
  // The category selected in the tree, nullopt when none is.
  virtual std::optional<std::int64_t> FocusedCategory() const = 0;
  virtual std::int64_t DefaultCategoryId() const = 0;
  // While set, selection events of the list and the tree are ignored.
  virtual void SetWindowBusy(bool busy) = 0;
  virtual void ShowCommentsTab() = 0;
  // The store's text index is brought up to date in the background when it
  // has fallen behind; searches answer meanwhile, more slowly. Asked when
  // the Find dialog opens and when the filter box gets its first text.
  virtual void CatchUpSearchIndex() = 0;
};

class ClipSearchCommands {
 public:
  // `status` is the status bar panel of the category and its clip count.
  ClipSearchCommands(SearchHost& host, ui::CommandTable& commands, store::Database& db,
                     ui::StatusPanel& status, ClipListCommands& list, HWND parent, int boxId);

  HWND FilterBox() const { return box_; }
  int FilterBoxHeight() const;

  // "&Search Clips...": the Find dialog, with the window busy while it is open.
  void Find1Click();
  // "Find Now" of the dialog: the hits in the list; returns their number.
  std::size_t btnFindClick(const TfrmFind::Choice& choice);

  // The filter box: the focus, with its text selected.
  void FocusFilterBox();
  // Lists the clips that match the box's text now (the current category's
  // rows when it is empty).
  void ApplyFilter();
  // Empties the box and gives the current category's list back.
  void ClearFilter();

  // The filter box's notifications and the typing pause timer. True when handled.
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  static LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR id, DWORD_PTR refData);
  void SetBoxText(const std::string& text);
  // The box empty and no filter pending, the list left as it is.
  void EmptyFilterBox();
  void FilterTextChanged();
  // Down or Enter in the box: to the list, on its first row.
  void GoToList();

  SearchHost& host_;
  store::Database& db_;
  ui::StatusPanel& status_;
  ClipListCommands& list_;
  HWND box_ = nullptr;
  WinLocaleDates locale_;
  bool settingText_ = false;  // our own change of the box's text, not typing
  bool filtered_ = false;     // the list shows the filter's clips
};

}  // namespace browse::win
