#include "categories/win/category_commands.h"

#include "app/win/main_menu.h"
#include "browse/win/clip_list_commands.h"
#include "capture/win/capture.h"
#include "categories/win/frm_category_name.h"
#include "ui/dialogs.h"
#include "ui/rich_edit.h"

namespace categories::win {

CategoryCommands::CategoryCommands(app::MainServices& main, CategoryStore& store,
                                   CategoryTreeView& tree, browse::win::ClipListCommands& list,
                                   capture::win::Capture& capture)
    : main_(main), store_(store), tree_(tree), list_(list), capture_(capture) {}

void CategoryCommands::LoadCategoryTree() {
  store_.Load();
  tree_.Load(store_.Tree());
  list_.CurrentCategoryId.reset();
  list_.FillClipList();
  if (main_.Settings().autoExpand) tree_.SetAutoExpand(true);
  list_.LastShownClipIndex = -1;
  list_.SelectFirstAndShow();
  if (store_.Rebuilt()) {
    AddWelcomeClip();
    store_.ClearRebuilt();
  }
  if (store_.DefaultId() == 0)
    ui::ShowMessage(main_.MainWindow(), kNoDefaultCategoryMessage, "Stashling", MB_OK | MB_ICONINFORMATION);
}

void CategoryCommands::AddWelcomeClip() {
  HWND cache = main_.EditCache();
  const std::string rtf = WelcomeDocumentRtf();
  ui::SetTextMode(cache, true);
  ui::LoadRtf(cache, ui::RichBytes(rtf.begin(), rtf.end()));
  capture::win::ClipFacts facts;
  facts.name = kWelcomeClipName;
  facts.size = ui::CharacterCount(cache);
  facts.window = "Stashling";
  facts.kind = capture::ClipKind::Text;
  facts.categoryId = store_.DefaultId();
  capture_.StoreClip(facts);
}

void CategoryCommands::SaveTreeBlob() {
  if (!tree_.Handle()) return;
  store_.ReplaceTree(tree_.ReadModel());
  store_.SaveTreeBlob();
}

void CategoryCommands::FocusDefaultCategory() {
  if (store_.DefaultId() == 0) return;
  tree_.SelectById(store_.DefaultId());
  list_.SelectFirstAndShow();
}

void CategoryCommands::mnuCategoryClick() {
  const std::string name = TfrmCategoryName::Execute(main_.MainWindow(), "");
  if (name.empty()) return;
  if (!tree_.FocusedId()) tree_.SelectById(0);
  const std::int64_t parent = tree_.FocusedId().value_or(0);
  store_.ReplaceTree(tree_.ReadModel());
  const std::optional<std::int64_t> id = store_.NewCategory(parent, name);
  if (!id) return;
  tree_.AddChild(parent, MakeNode(name, *id, parent, NodeIcon::Normal));
  SaveTreeBlob();
}

void CategoryCommands::mnuRenameClick() {
  const std::optional<std::int64_t> id = tree_.FocusedId();
  if (!id || *id == 0 || *id == store_.TrashId()) return;
  NodeList model = tree_.ReadModel();
  const TreeNode* node = FindNode(model, *id);
  if (!node) return;
  const std::string name = TfrmCategoryName::Execute(main_.MainWindow(), node->name);
  if (name.empty()) return;
  store_.ReplaceTree(std::move(model));
  store_.Rename(*id, name);
  tree_.Rename(*id, name);
  SaveTreeBlob();
}

void CategoryCommands::mnuDeleteClick() {
  const std::optional<std::int64_t> id = tree_.FocusedId();
  if (!id) return;
  store_.ReplaceTree(tree_.ReadModel());
  const DeleteCheck check = store_.CheckDelete(*id);
  if (check != DeleteCheck::Allowed) {
    if (const char* message = DeleteRefusalMessage(check))
      ui::ShowMessage(main_.MainWindow(), message, "Stashling", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The whole subtree goes: its categories, their clips and payloads.
  if (store_.CountClipsInSubtree(*id) > 0 &&
      ui::ShowMessage(main_.MainWindow(), kDeleteWarningMessage, "Stashling",
                      MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  store_.Delete(*id);
  tree_.RemoveNode(*id);
  list_.LastShownClipIndex = -1;
  list_.FillClipList();
  SaveTreeBlob();
}

void CategoryCommands::mnuDefaultClick() {
  const std::optional<std::int64_t> id = tree_.FocusedId();
  if (!id) return;
  store_.ReplaceTree(tree_.ReadModel());
  const std::int64_t oldDefault = store_.DefaultId();
  switch (store_.SetDefault(id)) {
    case SetDefaultOutcome::RootOrTrash:
      ui::ShowMessage(main_.MainWindow(), kCannotBeDefaultMessage, "Stashling", MB_OK | MB_ICONINFORMATION);
      return;
    case SetDefaultOutcome::NothingFocused:
      return;
    case SetDefaultOutcome::Done:
      if (oldDefault != 0) tree_.SetIcon(oldDefault, NodeIcon::Normal);
      tree_.SetIcon(*id, NodeIcon::Default);
      Categories1Click();
      return;
  }
}

void CategoryCommands::Refresh1Click() {
  app::WaitCursor wait;
  main_.FreezePainting(true);
  try {
    SaveTreeBlob();
    LoadCategoryTree();
    FocusDefaultCategory();
  } catch (...) {
    main_.FreezePainting(false);
    throw;
  }
  main_.FreezePainting(false);
}

void CategoryCommands::Save1Click() {
  SaveTreeBlob();
  list_.SelectFirstAndShow();
}

void CategoryCommands::Categories1Click() {
  const CategoryMenuState state = CategoryMenuStates(tree_.ReadModel(), tree_.FocusedId(),
                                                     store_.DefaultId(), store_.TrashId());
  main_.EnableCommand(app::cmdSetAsDefault, state.setAsDefault.enabled);
  main_.CheckCommand(app::cmdSetAsDefault, state.setAsDefault.checked);
  main_.EnableCommand(app::cmdRenameCategory, state.rename);
  main_.EnableCommand(app::cmdDeleteCategory, state.del);
  if (state.properties) main_.EnableCommand(app::cmdCategoryProperties, *state.properties);
}

void CategoryCommands::etCategoriesItemSelectedChange(std::optional<std::int64_t> id) {
  Categories1Click();
  if (onSaveEdit) onSaveEdit();
  if (WindowBusy || DragInProgress) return;
  list_.LastShownClipIndex = -1;
  app::WaitCursor wait;
  if (onClearViewer) onClearViewer();
  if (!id || id == list_.CurrentCategoryId) return;
  const std::string saved = main_.StatusText(1);
  main_.SetStatusText(1, "Loading category, please wait ... ");
  main_.FreezePainting(true);
  try {
    list_.CurrentCategoryId = id;
    list_.FillClipList();
    if (*id != 0 && *id != store_.TrashId())
      tree_.SetIcon(*id, *id == store_.DefaultId() ? NodeIcon::Default : NodeIcon::Normal);
  } catch (...) {
    main_.FreezePainting(false);
    main_.SetStatusText(1, saved);
    throw;
  }
  main_.FreezePainting(false);
  main_.SetStatusText(1, saved);
}

void CategoryCommands::etCategoriesDragDrop(std::int64_t draggedId, std::int64_t targetId) {
  const std::string saved = main_.StatusText(1);
  main_.SetStatusText(1, "Moving Category ....");
  app::WaitCursor wait;
  store_.ReplaceTree(tree_.ReadModel());
  if (store_.Move(draggedId, targetId)) {
    tree_.MoveNode(draggedId, targetId);
    SaveTreeBlob();
  }
  main_.SetStatusText(1, saved);
}

}  // namespace categories::win
