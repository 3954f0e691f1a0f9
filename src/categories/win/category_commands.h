// The category tree's commands and events for the main window: loading the
// tree (with the welcome clip on a new store), new, rename, delete, set as
// default, moving a category, selecting one, Refresh and Save.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "app/win/main_services.h"
#include "categories/category_store.h"
#include "categories/win/category_tree_view.h"

namespace browse::win { class ClipListCommands; }
namespace capture::win { class Capture; }

namespace categories::win {

class CategoryCommands {
 public:
  CategoryCommands(app::MainServices& main, CategoryStore& store, CategoryTreeView& tree,
                   browse::win::ClipListCommands& list, capture::win::Capture& capture);

  void LoadCategoryTree();
  // Takes the tree as shown (names, order, expanded states) and writes it.
  void SaveTreeBlob();
  // Focuses the default category, which fills the list, and shows its first clip.
  void FocusDefaultCategory();

  void mnuCategoryClick();
  void mnuRenameClick();
  void mnuDeleteClick();
  void mnuDefaultClick();
  void Refresh1Click();
  void Save1Click();
  // The enabling table of the Categories menu and the tree's menu.
  void Categories1Click();
  void etCategoriesItemSelectedChange(std::optional<std::int64_t> id);
  void etCategoriesDragDrop(std::int64_t draggedId, std::int64_t targetId);

  // The viewer: save an edit in progress before the category changes, and
  // clear it for the new category.
  std::function<void()> onSaveEdit;
  std::function<void()> onClearViewer;

  bool WindowBusy = false;
  bool DragInProgress = false;

 private:
  void AddWelcomeClip();

  app::MainServices& main_;
  CategoryStore& store_;
  CategoryTreeView& tree_;
  browse::win::ClipListCommands& list_;
  capture::win::Capture& capture_;
};

}  // namespace categories::win
