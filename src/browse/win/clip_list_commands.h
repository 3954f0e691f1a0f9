// The clip list's commands and events: filling it for the focused category,
// sorting, deleting to Trash or for good, launching a clip's address, moving
// clips to a category by dragging them onto the tree or by the rules.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "browse/clip_list.h"
#include "browse/win/clip_list_view.h"
#include "store/database.h"
#include "store/settings.h"

namespace ui { class CommandTable; class StatusPanel; }

namespace browse::win {

// The list's commands (ids 1100-1199).
enum ClipListCommand : int {
  cmdDelete = 1100,
  cmdSelectAll,
  cmdLaunchURL,
  cmdLaunchURLOnSelect,
  cmdHotKeyItemsOnly,
  cmdFilterSelected,
  cmdItemProperties,
  cmdSearchClips,  // registered by ClipSearchCommands
  cmdEmptyTrash,   // registered by the purge commands
};

// Posted to the main window to run the click handling once pending
// messages have moved the selection.
constexpr UINT kListClickMessage = WM_APP + 3;

// Posted to the main window when the list's selection moved; the viewer
// follows once the moves of one action (a row let go, another selected)
// are done, so that it does not show nothing in between.
constexpr UINT kListSelectionMessage = WM_APP + 4;

// What the list needs of the main window around it.
class ClipListHost {
 public:
  virtual ~ClipListHost() = default;
  virtual HWND MainWindow() const = 0;
  // The category tree beside the list: its focused category, the Trash, and
  // the category under the pointer while clips are dragged (highlighted as
  // the drop target; nullopt when none takes them).
  virtual std::optional<std::int64_t> FocusedCategory() const = 0;
  virtual std::int64_t TrashId() const = 0;
  virtual std::int64_t DefaultCategoryId() const = 0;
  // "Rules Ena&bled": off, filtering moves no clip.
  virtual bool RulesEnabled() const = 0;
  // The category's name as the tree shows it ("Stashling" for the root).
  virtual std::string CategoryName(std::int64_t id) = 0;
  virtual std::optional<std::int64_t> UpdateClipDrag(POINT screen,
                                                     std::optional<std::int64_t> from) = 0;
  virtual void EndClipDrag() = 0;
  // The viewer: show the selected clip (keeping the viewer's tab), or show
  // an empty editor when the shown clip has gone.
  virtual void ShowSelectedClip() = 0;
  // The viewer shows what the list has selected now: the selected clip,
  // loaded only when it is not the one shown, or nothing.
  virtual void FollowSelection() = 0;
  virtual void ClearViewer() = 0;
  // Clips were deleted: the same text copied again makes a new clip.
  virtual void ClipsDeleted() = 0;
  // A double click that copies the clip: the Copy command.
  virtual void CopyClip() = 0;
  virtual void ShowListMenu(POINT screen) = 0;  // DetPop
  // The clip's comments changed in the store: the comments field shows them.
  virtual void ClipNotesChanged(std::int64_t clipId) = 0;
  // Registers every clip hotkey again; the values whose keys are taken.
  virtual std::vector<std::string> RegisterClipHotKeys() = 0;
  // LaunchURL; `onSelect` for "Launch URL on Select", which keeps the
  // viewer's tab when the internal browser opens it.
  virtual void OpenURL(const std::string& url, bool onSelect) = 0;
  // The embedded browser is loading a page: clicks on the list wait.
  virtual bool BrowserBusy() const = 0;
};

class ClipListCommands {
 public:
  // `status` is the status bar panel of the category and its clip count.
  ClipListCommands(ClipListHost& host, ui::CommandTable& commands, store::Database& db,
                   const store::Settings& settings, ui::StatusPanel& status, ClipListView& list);

  // The rows of the tree's focused category (the root when none is focused).
  void FillClipList();
  // Clips found by a search or a filter in place of the category's rows,
  // with their status text, until the next FillClipList. `category` is the
  // one category they all belong to, when the search was limited to one.
  void ShowFoundClips(std::vector<ClipRow> rows, const std::string& status,
                      std::optional<std::int64_t> category);
  bool ShowingFoundClips() const { return showingFound_; }
  // Clips a delete on the store writer is taking away: left out of every
  // list from now on, so that nobody selects, edits or moves a clip that is
  // going, until Unhide (the delete is done, or failed).
  void HideClips(const std::vector<std::int64_t>& ids);
  void UnhideClips(const std::vector<std::int64_t>& ids);
  ClipListView& List() const { return list_; }
  // Run by FillClipList: the list shows a category's rows again.
  std::function<void()> onCategoryListed;
  // The list shows the category from now on (nullopt: none chosen yet).
  void ShowCategory(std::optional<std::int64_t> id);
  // The next click shows its row again, even the row shown now.
  void ForgetShownClip() { LastShownClipIndex = -1; }
  // The status text from the shown category's name and the row count, both
  // as they are now.
  void WriteStatus();
  // The list or its selection changed: the viewer and the commands follow.
  void lstDetailsChange();
  void lstDetailsClick();
  void lstDetailsDblClick();
  void popDetDelClick();
  void SelectAll1Click();
  void mnuLaunchURLClick();
  void mnuHKsClick();
  // The selected clip's properties; the clip hotkeys are registered again
  // however the dialog closes.
  void mnuPropClick();
  // Moves each selected clip that a rule files into another category, then
  // fills the list again.
  void mnuProcessRulesClick();
  void lstDetailsColumnClick(int column);
  // Shows the first row, when there is one.
  void SelectFirstAndShow();

  // The clip changed in the store: its row, when listed, shows it again.
  void ClipChanged(std::int64_t clipId);

  // A clip was stored; a new one goes on top when its category is shown.
  void ClipStored(std::int64_t categoryId, const store::ClipRecord& clip, bool inserted);
  // A clip the writer stored from a copy: as ClipStored, at once when none
  // was shown so for kStoredShowIntervalMs; else it waits for that time,
  // and all that came meanwhile are listed together and the newest is shown
  // once. In a burst the window's thread is then reading the clipboard, not
  // loading the viewer for every clip.
  void ClipCaptured(std::int64_t categoryId, const store::ClipRecord& clip, bool inserted);
  static constexpr DWORD kStoredShowIntervalMs = 250;

  // Dragging selected clips onto a category of the tree.
  void lstDetailsStartDrag();
  void DragMove(POINT screen);
  void lstDetailsEndDrag(POINT screen);
  bool Dragging() const { return dragging_; }

  // The main window's messages that are the list's: its WM_NOTIFY, the
  // posted click, and the mouse while clips are dragged. True when handled
  // (result set).
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  std::optional<std::int64_t> CurrentCategoryId;
  int LastShownClipIndex = -1;
  bool WindowBusy = false;

 private:
  void RegisterCommands();
  bool HandleNotify(const NMHDR* header, LRESULT& result);
  // The control's selection moved (by the user or by a call).
  void SelectionMoved();
  bool selectionPosted_ = false;  // kListSelectionMessage is on its way
  // The category a listed clip is deleted from while found clips are shown.
  std::optional<std::int64_t> FoundClipCategory(std::int64_t clipId);
  // The selected row's address, blanks trimmed; empty without one.
  std::string SelectedUrl() const;
  // The captured clips that waited: listed, and the first row shown.
  void ShowCapturedClips();

  struct CapturedClip {
    std::int64_t categoryId;
    store::ClipRecord clip;
    bool inserted;
  };
  std::vector<CapturedClip> captured_;  // oldest first
  DWORD capturedShownAt_ = 0;           // GetTickCount of the last showing
  static constexpr UINT_PTR kCapturedTimer = 0x1510;

  ClipListHost& host_;
  ui::CommandTable& commands_;
  store::Database& db_;
  const store::Settings& settings_;
  ui::StatusPanel& status_;
  ClipListView& list_;
  WinLocaleDates locale_;
  SortState sort_;
  std::int64_t listedId_ = 0;  // the category whose rows the list holds
  bool hotKeyItemsOnly_ = false;
  bool launchUrlOnSelect_ = false;
  bool ListEditing = false;
  bool dragging_ = false;
  bool showingFound_ = false;
  std::optional<std::int64_t> foundCategory_;
  // How many deletes hide each clip (see HideClips).
  std::unordered_map<std::int64_t, int> hidden_;
};

}  // namespace browse::win
