#include "categories/win/category_commands.h"

#include <utility>

#include "capture/win/capture.h"
#include "categories/win/frm_category_name.h"
#include "categories/win/frm_move_clip.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/rich_edit.h"
#include "ui/status_panel.h"
#include "ui/window.h"
#include "ui/wait_cursor.h"

namespace categories::win {

CategoryCommands::CategoryCommands(CategoryHost& host, ui::CommandTable& commands,
                                   CategoryStore& store, CategoryTreeView& tree,
                                   const store::Settings& settings, ui::StatusPanel& notices,
                                   capture::win::Capture& capture)
    : host_(host),
      commands_(commands),
      store_(store),
      tree_(tree),
      settings_(settings),
      notices_(notices),
      capture_(capture) {
  tree_.onSelectionChanged = [this](std::optional<std::int64_t> id) {
    etCategoriesItemSelectedChange(id);
  };
  tree_.onRenameRequest = [this](std::int64_t) { mnuRenameClick(); };
  tree_.onSelectedClicked = [this](std::int64_t id) { SelectedCategoryClicked(id); };
  tree_.onCategoryDrop = [this](std::int64_t dragged, std::int64_t target) {
    etCategoriesDragDrop(dragged, target);
  };
  tree_.onDragStateChanged = [this](bool dragging) { DragInProgress = dragging; };
  RegisterCommands();
}

void CategoryCommands::RegisterCommands() {
  commands_.Add({cmdSave, [this] { Save1Click(); }});
  commands_.Add({cmdRefresh, [this] { Refresh1Click(); }});
  commands_.Add({cmdNewCategory, [this] { mnuCategoryClick(); }});
  // The second and third functions are queries, enabled and checked; each one works out the menu
  // state anew, so it follows the present focus and tree.
  commands_.Add({cmdSetAsDefault, [this] { mnuDefaultClick(); },
                 [this] { return MenuState().setAsDefault.enabled; },
                 [this] { return MenuState().setAsDefault.checked; }});
  commands_.Add({cmdRenameCategory, [this] { mnuRenameClick(); },
                 [this] { return MenuState().rename; }});
  commands_.Add({cmdDeleteCategory, [this] { mnuDeleteClick(); },
                 [this] { return MenuState().del; }});
  commands_.Add({cmdTrayMoveLastClip, [this] { MoveClip1Click(); }});
  commands_.Add({cmdTraySetDefaultCategory, [this] { mnuDefCatClick(); }});
}

// Returns nullopt when a chooser is already open, which callers treat like a cancelled one. The
// store's tree is refreshed from the view first because the dialog is given that tree.
std::optional<std::int64_t> CategoryCommands::ChooseCategory(TfrmMoveClip::Mode mode) {
  if (chooserOpen_) return std::nullopt;
  ui::FlagScope open(chooserOpen_);
  store_.ReplaceTree(tree_.ReadModel());
  return TfrmMoveClip::Execute(host_.MainWindow(), mode, store_.Tree());
}

void CategoryCommands::MoveClip1Click() {
  // With no clip selected there is nothing to move, and no chooser opens.
  const std::optional<std::int64_t> clipId = host_.SelectedClipId();
  if (!clipId) return;
  const std::optional<std::int64_t> id = ChooseCategory(TfrmMoveClip::Mode::MoveClip);
  if (!id) return;
  store_.MoveClip(*clipId, *id);
  // A clip moved into the category already listed needs no refill; a move to another one does.
  if (host_.ListedCategory() != id) host_.RefillList();
}

void CategoryCommands::mnuDefCatClick() {
  const std::optional<std::int64_t> id = ChooseCategory(TfrmMoveClip::Mode::DefaultCategory);
  if (!id) return;
  // Read before SetDefault, which replaces it; the old id is needed to take the default icon off
  // its node.
  const std::int64_t oldDefault = store_.DefaultId();
  // The root and Trash change nothing, and say nothing.
  if (store_.SetDefault(id) != SetDefaultOutcome::Done) return;
  // 0 means there was no default, but it is also the root's id, so without the test the root would
  // lose its icon. The old icon is reset before the new one is set: if category 7 is default and
  // is chosen again, it goes to Normal and then back to Default.
  if (oldDefault != 0) tree_.SetIcon(oldDefault, NodeIcon::Normal);
  tree_.SetIcon(*id, NodeIcon::Default);
  SaveTreeBlob();
}

CategoryMenuState CategoryCommands::MenuState() const {
  return CategoryMenuStates(tree_.ReadModel(), tree_.FocusedId(), store_.DefaultId(),
                            store_.TrashId());
}

void CategoryCommands::LoadCategoryTree() {
  store_.Load();
  tree_.Load(store_.Tree());
  host_.ListCategory(std::nullopt);
  if (settings_.autoExpand) tree_.SetAutoExpand(true);
  host_.ForgetShownClip();
  host_.ShowFirstClip();
  // Runs after the store has loaded, because the welcome clip is filed under DefaultId. The
  // rebuilt mark is cleared last, so an exception while adding the clip leaves it set.
  if (store_.Rebuilt()) {
    AddWelcomeClip();
    store_.ClearRebuilt();
  }
  if (store_.DefaultId() == 0)
    ui::ShowMessage(host_.MainWindow(), kNoDefaultCategoryMessage, "Stashling", MB_OK | MB_ICONINFORMATION);
}

void CategoryCommands::AddWelcomeClip() {
  HWND cache = host_.EditCache();
  const std::string rtf = WelcomeDocumentRtf();
  ui::SetTextMode(cache, true);
  ui::LoadRtf(cache, ui::RichBytes(rtf.begin(), rtf.end()));
  capture::win::ClipFacts facts;
  facts.name = kWelcomeClipName;
  facts.size = ui::CharacterCount(cache);
  facts.window = "Stashling";
  facts.kind = capture::ClipKind::Text;
  facts.categoryId = store_.DefaultId();
  facts.payload = ui::SaveRtf(cache);
  capture_.StoreClipNow(std::move(facts));
}

void CategoryCommands::SaveTreeBlob() {
  // Without a window the view has no tree to read, and the store's copy must not be replaced from
  // it.
  if (!tree_.Handle()) return;
  store_.ReplaceTree(tree_.ReadModel());
  store_.SaveTreeBlob();
}

void CategoryCommands::FocusDefaultCategory() {
  // 0 stands for no default here; passing it on would select the root instead.
  if (store_.DefaultId() == 0) return;
  tree_.SelectById(store_.DefaultId());
  host_.ShowFirstClip();
}

void CategoryCommands::mnuCategoryClick() {
  const std::string name = TfrmCategoryName::Execute(host_.MainWindow(), "");
  if (name.empty()) return;
  if (!tree_.FocusedId()) tree_.SelectById(0);
  const std::optional<std::int64_t> id = AddCategory(tree_.FocusedId().value_or(0), name);
  if (!id) return;
  // The new node shows, selected, even under a collapsed parent; F2 renames it.
  tree_.Reveal(*id);
  SetFocus(tree_.Handle());
}

std::optional<std::int64_t> CategoryCommands::AddCategory(std::int64_t parentId,
                                                          const std::string& name) {
  store_.ReplaceTree(tree_.ReadModel());
  const std::optional<std::int64_t> id = store_.NewCategory(parentId, name);
  // When the store gives no id, the view is left untouched. The node can only be added afterwards,
  // since it carries the store's id.
  if (!id) return std::nullopt;
  tree_.AddChild(parentId, MakeNode(name, *id, parentId, NodeIcon::Normal));
  SaveTreeBlob();
  return id;
}

void CategoryCommands::mnuRenameClick() {
  const std::optional<std::int64_t> id = tree_.FocusedId();
  // The tree view's rename request arrives here without the menu's enabled query, so the root and
  // Trash are turned away here too.
  if (!id || *id == 0 || *id == store_.TrashId()) return;
  NodeList model = tree_.ReadModel();
  const TreeNode* node = FindNode(model, *id);
  if (!node) return;
  const std::string name = TfrmCategoryName::Execute(host_.MainWindow(), node->name);
  if (name.empty()) return;
  // node points into model, so it must not be used once the model has been moved away.
  store_.ReplaceTree(std::move(model));
  store_.Rename(*id, name);
  tree_.Rename(*id, name);
  SaveTreeBlob();
  host_.CategoryNamesChanged();
}

void CategoryCommands::mnuDeleteClick() {
  const std::optional<std::int64_t> id = tree_.FocusedId();
  if (!id) return;
  store_.ReplaceTree(tree_.ReadModel());
  const DeleteCheck check = store_.CheckDelete(*id);
  if (check != DeleteCheck::Allowed) {
    if (const char* message = DeleteRefusalMessage(check))
      ui::ShowMessage(host_.MainWindow(), message, "Stashling", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The whole subtree goes: its categories, their clips and payloads.
  const TreeNode& node = *FindNode(store_.Tree(), *id);
  const std::int64_t clips = store_.CountClipsInSubtree(*id);
  if (clips > 0 &&
      ui::ShowMessage(host_.MainWindow(),
                      DeleteWarningText(node.name, clips, !node.children.empty()), "Stashling",
                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return;
  // The nodes go now, the rows on the store writer: a subtree of many
  // clips would hold the window while they and their index rows go.
  std::optional<CategoryStore::DetachedCategories> detached = store_.Detach(*id);
  if (!detached) return;
  BackgroundDelete job;
  job.going = detached->clips;
  job.work = [rows = std::move(*detached)](store::Database& db) {
    CategoryStore::DeleteRows(db, rows);
  };
  job.done = [this](bool ok) {
    if (ok) host_.RefillList();
  };
  host_.DeleteInBackground(std::move(job));
  tree_.RemoveNode(*id);
  host_.ForgetShownClip();
  host_.RefillList();
  SaveTreeBlob();
}

void CategoryCommands::mnuDefaultClick() {
  const std::optional<std::int64_t> id = tree_.FocusedId();
  if (!id) return;
  store_.ReplaceTree(tree_.ReadModel());
  const std::int64_t oldDefault = store_.DefaultId();
  // Unlike the tray command, which stays silent, this one tells the user why the root or Trash was
  // refused.
  switch (store_.SetDefault(id)) {
    case SetDefaultOutcome::RootOrTrash:
      ui::ShowMessage(host_.MainWindow(), kCannotBeDefaultMessage, "Stashling", MB_OK | MB_ICONINFORMATION);
      return;
    case SetDefaultOutcome::NothingFocused:
      return;
    case SetDefaultOutcome::Done:
      if (oldDefault != 0) tree_.SetIcon(oldDefault, NodeIcon::Normal);
      tree_.SetIcon(*id, NodeIcon::Default);
      return;
  }
}

void CategoryCommands::Refresh1Click() {
  ui::WaitCursor wait;
  host_.FreezePainting(true);
  try {
    // Loading replaces the view's contents, so changes held only in the view are saved first.
    SaveTreeBlob();
    LoadCategoryTree();
    FocusDefaultCategory();
  } catch (...) {
    // Painting is switched on again before the exception travels on; otherwise a failed load would
    // leave the window frozen.
    host_.FreezePainting(false);
    throw;
  }
  host_.FreezePainting(false);
}

void CategoryCommands::Save1Click() {
  SaveTreeBlob();
  host_.ShowFirstClip();
}

void CategoryCommands::etCategoriesItemSelectedChange(std::optional<std::int64_t> id) {
  // Comes before the early returns and before the shown clip is forgotten, while the edit can
  // still be matched to its clip.
  host_.SaveEdit();
  if (WindowBusy || DragInProgress) return;
  host_.ForgetShownClip();
  ui::WaitCursor wait;
  host_.ClearViewer();
  // By now the viewer has been cleared, even when no node is selected or the category is already
  // listed.
  if (!id || id == host_.ListedCategory()) return;
  ui::StatusPanel::Notice notice(notices_, "Loading category, please wait ... ");
  host_.FreezePainting(true);
  try {
    host_.ListCategory(id);
    // Sets the icon again from the current default: with default 4, selecting 4 shows Default and
    // selecting 9 shows Normal. The root and Trash keep their own icons.
    if (*id != 0 && *id != store_.TrashId())
      tree_.SetIcon(*id, *id == store_.DefaultId() ? NodeIcon::Default : NodeIcon::Normal);
  } catch (...) {
    host_.FreezePainting(false);
    throw;
  }
  host_.FreezePainting(false);
}

void CategoryCommands::SelectedCategoryClicked(std::int64_t id) {
  if (!host_.ListShowsFoundClips()) return;
  host_.SaveEdit();
  if (WindowBusy || DragInProgress) return;
  host_.ForgetShownClip();
  ui::WaitCursor wait;
  host_.ListCategory(id);
}

void CategoryCommands::etCategoriesDragDrop(std::int64_t draggedId, std::int64_t targetId) {
  ui::StatusPanel::Notice notice(notices_, "Moving Category ....");
  ui::WaitCursor wait;
  store_.ReplaceTree(tree_.ReadModel());
  // The store decides first; if it refuses the move, the view keeps the node where it was and
  // nothing is saved.
  if (store_.Move(draggedId, targetId)) {
    tree_.MoveNode(draggedId, targetId);
    SaveTreeBlob();
  }
}

}  // namespace categories::win
