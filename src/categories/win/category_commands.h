// The category tree's commands and events for the main window: loading the
// tree (with the welcome clip on a new store), new, rename, delete, set as
// default, moving a category, selecting one, Refresh and Save.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "categories/category_store.h"
#include "categories/win/background_delete.h"
#include "categories/win/category_tree_view.h"
#include "categories/win/frm_move_clip.h"
#include "store/settings.h"

namespace capture::win { class Capture; }
namespace ui { class CommandTable; class StatusPanel; }

namespace categories::win {

// The tree's commands (ids 1300-1399).
enum CategoryCommand : int {
  cmdSave = 1300,
  cmdRefresh,
  cmdSetAsDefault,
  cmdNewCategory,
  cmdRenameCategory,
  cmdDeleteCategory,
  cmdTraySetDefaultCategory,
  cmdTrayMoveLastClip,
  cmdCategoryProperties,  // registered by the purge commands
};

// What the category commands need of the main window around the tree.
class CategoryHost {
 public:
  virtual ~CategoryHost() = default;
  virtual HWND MainWindow() const = 0;
  // The hidden rich-text control that carries clip content (the welcome clip).
  virtual HWND EditCache() const = 0;
  // Freezes painting of the whole window while the panes are refilled.
  virtual void FreezePainting(bool frozen) = 0;
  // The clip list beside the tree: the category it shows, showing another
  // (nullopt: none chosen yet), refilling it, and showing its first clip
  // (again, once the shown clip is forgotten).
  virtual std::optional<std::int64_t> ListedCategory() const = 0;
  virtual void ListCategory(std::optional<std::int64_t> id) = 0;
  virtual void RefillList() = 0;
  // The list shows found clips (a search's or the filter's) in place of
  // the category's rows.
  virtual bool ListShowsFoundClips() const = 0;
  // A category has a new name: what shows names shows them again.
  virtual void CategoryNamesChanged() = 0;
  virtual void ForgetShownClip() = 0;
  virtual void ShowFirstClip() = 0;
  // The clip selected in the clip list, if any.
  virtual std::optional<std::int64_t> SelectedClipId() const = 0;
  // The viewer: save an edit in progress before the category changes, and
  // clear it for the new category.
  virtual void SaveEdit() = 0;
  virtual void ClearViewer() = 0;
  // Runs the delete off the window's thread (see BackgroundDelete).
  virtual void DeleteInBackground(BackgroundDelete job) = 0;
};

class CategoryCommands {
 public:
  // `notices` is the status bar panel that shows what a slow step is doing.
  CategoryCommands(CategoryHost& host, ui::CommandTable& commands, CategoryStore& store,
                   CategoryTreeView& tree, const store::Settings& settings,
                   ui::StatusPanel& notices, capture::win::Capture& capture);

  void LoadCategoryTree();
  // Takes the tree as shown (names, order, expanded states) and writes it.
  void SaveTreeBlob();
  // Focuses the default category, which fills the list, and shows its first clip.
  void FocusDefaultCategory();

  // The tree as shown, for windows that show a copy of it.
  NodeList Tree() const { return tree_.ReadModel(); }
  // A new category under the parent: its row (with the purge options of a
  // new category), its node as the parent's last child, and the tree saved.
  // The new id; nullopt for an empty name.
  std::optional<std::int64_t> AddCategory(std::int64_t parentId, const std::string& name);

  void mnuCategoryClick();
  void mnuRenameClick();
  void mnuDeleteClick();
  void mnuDefaultClick();
  void Refresh1Click();
  void Save1Click();
  void etCategoriesItemSelectedChange(std::optional<std::int64_t> id);
  // A click on the category selected already lists its clips again when
  // found clips took their place.
  void SelectedCategoryClicked(std::int64_t id);
  void etCategoriesDragDrop(std::int64_t draggedId, std::int64_t targetId);
  // The tray's "Move Last Clip ..." (the clip selected in the list goes to
  // the category chosen) and "Set Default Category" (the category chosen
  // becomes the default, unless it is the root or Trash). One chooser at a
  // time: while it is open, both do nothing.
  void MoveClip1Click();
  void mnuDefCatClick();

  bool WindowBusy = false;
  bool DragInProgress = false;

 private:
  void RegisterCommands();
  // The states of the Categories menu's items and the tree's menu.
  CategoryMenuState MenuState() const;
  void AddWelcomeClip();
  std::optional<std::int64_t> ChooseCategory(TfrmMoveClip::Mode mode);

  CategoryHost& host_;
  ui::CommandTable& commands_;
  CategoryStore& store_;
  CategoryTreeView& tree_;
  const store::Settings& settings_;
  ui::StatusPanel& notices_;
  capture::win::Capture& capture_;
  bool chooserOpen_ = false;
};

}  // namespace categories::win
