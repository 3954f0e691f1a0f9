// The clip list's commands and events: filling it for the focused category,
// enabling clip commands by selection, sorting, deleting to Trash or for
// good, moving clips to a category by dragging them onto the tree.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/win/main_services.h"
#include "browse/clip_list.h"
#include "browse/win/clip_list_view.h"

namespace categories { class CategoryStore; }
namespace categories::win { class CategoryTreeView; }
namespace capture::win { class Capture; }

namespace browse::win {

// Posted to the main window to run the click handling once pending
// messages have moved the selection.
constexpr UINT kListClickMessage = WM_APP + 3;

class ClipListCommands {
 public:
  ClipListCommands(app::MainServices& main, ClipListView& list,
                   categories::CategoryStore& categories,
                   categories::win::CategoryTreeView& tree, capture::win::Capture& capture);

  // The rows of the tree's focused category (the root when none is focused).
  void FillClipList();
  void WriteStatus();
  void lstDetailsChange();
  void lstDetailsClick();
  void lstDetailsDblClick();
  void popDetDelClick();
  void SelectAll1Click();
  void mnuLaunchURLClick();
  void mnuHKsClick();
  void lstDetailsColumnClick(int column);
  // Shows the first row, when there is one.
  void SelectFirstAndShow();

  // A clip was stored; a new one goes on top when its category is shown.
  void ClipStored(std::int64_t categoryId, const StoredClip& clip, bool inserted);

  // Dragging selected clips onto a category of the tree.
  void lstDetailsStartDrag();
  void DragMove(POINT screen);
  void lstDetailsEndDrag(POINT screen);
  bool Dragging() const { return dragging_; }

  // Handles the list's WM_NOTIFY; true when answered (result set).
  bool HandleNotify(const NMHDR* header, LRESULT& result);

  // The viewer: show the selected clip (keeping the viewer's tab), or show
  // an empty editor when the shown clip has gone.
  std::function<void()> onShowClip;
  std::function<void()> onClearViewer;

  std::optional<std::int64_t> CurrentCategoryId;
  std::string CurrentCategoryName;
  int LastShownClipIndex = -1;
  bool WindowBusy = false;

 private:
  void EnableSelectionCommands(bool selected, bool image);

  app::MainServices& main_;
  ClipListView& list_;
  categories::CategoryStore& categories_;
  categories::win::CategoryTreeView& tree_;
  capture::win::Capture& capture_;
  WinLocaleDates locale_;
  SortState sort_;
  bool ListEditing = false;
  bool dragging_ = false;
};

}  // namespace browse::win
