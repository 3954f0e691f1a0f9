#include "browse/win/clip_list_commands.h"

#include <algorithm>

#include "app/win/main_menu.h"
#include "browse/win/web_view.h"
#include "capture/win/capture.h"
#include "categories/category_store.h"
#include "categories/category_tree.h"
#include "categories/win/category_tree_view.h"

namespace browse::win {

ClipListCommands::ClipListCommands(app::MainServices& main, ClipListView& list,
                                   categories::CategoryStore& categories,
                                   categories::win::CategoryTreeView& tree,
                                   capture::win::Capture& capture)
    : main_(main), list_(list), categories_(categories), tree_(tree), capture_(capture) {}

void ClipListCommands::FillClipList() {
  const std::int64_t id = tree_.FocusedId().value_or(0);
  list_.SetRows(LoadClipRows(main_.Store(), id, main_.CommandChecked(app::cmdHotKeyItemsOnly),
                             locale_));
  CurrentCategoryName = ReadCategoryName(main_.Store(), id);
  WriteStatus();
  lstDetailsChange();
}

void ClipListCommands::WriteStatus() {
  main_.SetStatusText(2, StatusText(CurrentCategoryName, static_cast<std::size_t>(list_.Count())));
}

void ClipListCommands::EnableSelectionCommands(bool selected, bool image) {
  for (int id : {app::cmdToolbarEmail, app::cmdCut, app::cmdDelete, app::cmdCopy,
                 app::cmdItemProperties, app::cmdSaveAs, app::cmdSendByEmail, app::cmdPrint,
                 app::cmdPrintPreview, app::cmdPrintSelected, app::cmdFilterSelected})
    main_.EnableCommand(id, selected);
  if (selected && image) return;  // showing the picture disables what does not apply
  const bool text = selected;
  for (int id : {app::cmdMergeToNewClip, app::cmdMergeToFile, app::cmdFindInClip,
                 app::cmdReplaceInClip, app::cmdReformatClip, app::cmdSpellCheck,
                 app::cmdViewAsHTML})
    main_.EnableCommand(id, text);
}

void ClipListCommands::lstDetailsChange() {
  if (WindowBusy || ListEditing) return;
  const int index = list_.SelectedIndex();
  EnableSelectionCommands(index >= 0, index >= 0 && store::IsImageType(list_.Row(index).type));
}

void ClipListCommands::lstDetailsClick() {
  const int index = list_.SelectedIndex();
  if (index >= 0 && index != LastShownClipIndex) {
    const ClipRow& row = list_.Row(index);
    main_.EnableCommand(app::cmdLaunchURL, !TrimBlanks(row.url).empty());
    const bool image = store::IsImageType(row.type);
    for (int id : {app::cmdMergeToNewClip, app::cmdMergeToFile, app::cmdReformatClip})
      main_.EnableCommand(id, !image);
    if (onShowClip) onShowClip();
  }
  LastShownClipIndex = index;
  // On every click, also on the row already shown.
  if (index >= 0 && main_.CommandChecked(app::cmdLaunchURLOnSelect)) {
    const std::string url(TrimBlanks(list_.Row(index).url));
    if (!url.empty()) LaunchURL(main_.MainWindow(), url);
  }
}

void ClipListCommands::mnuLaunchURLClick() {
  const int index = list_.SelectedIndex();
  if (index < 0) return;
  const std::string url(TrimBlanks(list_.Row(index).url));
  if (!url.empty()) LaunchURL(main_.MainWindow(), url);
}

void ClipListCommands::SelectFirstAndShow() {
  if (list_.Count() == 0) return;
  list_.ClearSelection();
  list_.SelectFocusAndShow(0);
  lstDetailsClick();
}

void ClipListCommands::lstDetailsDblClick() {
  if (list_.SelectedIndex() < 0) return;
  // "1" opens the clip's properties, "2" copies the clip; other values do nothing.
  if (main_.Settings().dblClick == 1) main_.RunCommand(app::cmdItemProperties);
  else if (main_.Settings().dblClick == 2) main_.RunCommand(app::cmdCopy);
}

void ClipListCommands::popDetDelClick() {
  std::vector<int> indexes = list_.SelectedIndexes();
  if (indexes.empty()) return;
  const std::int64_t current = CurrentCategoryId.value_or(0);
  const std::int64_t trash = categories_.TrashId();
  const bool inTrash = trash != 0 && current == trash;
  ListEditing = true;
  try {
    for (int index : indexes)
      DeleteClip(main_.Store(), list_.Row(index).id, current, trash);
  } catch (...) {
    ListEditing = false;
    FillClipList();  // show what the store holds now
    throw;
  }
  list_.RemoveRows(indexes);
  ListEditing = false;
  capture_.ForgetLastCapturedText();
  if (!inTrash) main_.EnableCommand(app::cmdEmptyTrash, true);
  else if (list_.Count() == 0) main_.EnableCommand(app::cmdEmptyTrash, false);
  WriteStatus();

  const int first = *std::min_element(indexes.begin(), indexes.end());
  const int next = first < list_.Count() ? first : (list_.Count() > 0 ? 0 : -1);
  LastShownClipIndex = -1;
  if (next >= 0) {
    list_.SelectFocusAndShow(next);
    lstDetailsClick();
  } else if (onClearViewer) {
    onClearViewer();
  }
  lstDetailsChange();
  LastShownClipIndex = -1;
}

void ClipListCommands::SelectAll1Click() { list_.SelectAll(); }

void ClipListCommands::mnuHKsClick() {
  main_.CheckCommand(app::cmdHotKeyItemsOnly, !main_.CommandChecked(app::cmdHotKeyItemsOnly));
  app::WaitCursor wait;
  FillClipList();
}

void ClipListCommands::lstDetailsColumnClick(int column) {
  sort_.ColumnClicked(column);
  app::WaitCursor wait;
  list_.Sort(sort_, main_.Store(), locale_.StoredDateSettings());
  LastShownClipIndex = -1;
}

void ClipListCommands::ClipStored(std::int64_t categoryId, const StoredClip& clip, bool inserted) {
  const std::optional<std::int64_t> focused = tree_.FocusedId();
  if (!focused || *focused != categoryId) return;
  if (inserted) {
    list_.InsertRowAtTop(MakeClipRow(clip, locale_.StoredDateSettings(), locale_));
    list_.ClearSelection();
    WriteStatus();
  }
  LastShownClipIndex = -1;
  SelectFirstAndShow();
}

void ClipListCommands::lstDetailsStartDrag() {
  if (list_.SelectedCount() == 0) return;
  dragging_ = true;
  SetCapture(main_.MainWindow());
}

void ClipListCommands::DragMove(POINT screen) {
  if (!dragging_) return;
  const bool over = tree_.UpdateClipDrag(screen, CurrentCategoryId).has_value();
  SetCursor(LoadCursorW(nullptr, over ? IDC_ARROW : IDC_NO));
}

void ClipListCommands::lstDetailsEndDrag(POINT screen) {
  if (!dragging_) return;
  dragging_ = false;
  if (GetCapture() == main_.MainWindow()) ReleaseCapture();
  const std::optional<std::int64_t> target = tree_.UpdateClipDrag(screen, CurrentCategoryId);
  tree_.EndClipDrag();
  LastShownClipIndex = -1;
  if (!target || *target == CurrentCategoryId.value_or(0)) return;
  std::vector<int> indexes = list_.SelectedIndexes();
  ListEditing = true;
  try {
    for (int index : indexes) MoveClipToCategory(main_.Store(), list_.Row(index).id, *target);
  } catch (...) {
    ListEditing = false;
    FillClipList();
    throw;
  }
  list_.RemoveRows(indexes);
  ListEditing = false;
  if (onClearViewer) onClearViewer();
  WriteStatus();
  lstDetailsChange();
}

bool ClipListCommands::HandleNotify(const NMHDR* header, LRESULT& result) {
  if (list_.HandleNotify(header, result)) return true;
  switch (header->code) {
    case NM_CLICK:
    case NM_RCLICK:
      lstDetailsClick();
      return false;
    case NM_DBLCLK:
      lstDetailsDblClick();
      return false;
    case LVN_BEGINDRAG:
      lstDetailsStartDrag();
      return false;
    case LVN_KEYDOWN: {
      const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
      if (key->wVKey == VK_DELETE) {
        popDetDelClick();
      } else if (key->wVKey == VK_RETURN) {
        lstDetailsDblClick();
      } else if (key->wVKey == VK_UP || key->wVKey == VK_DOWN || key->wVKey == VK_HOME ||
                 key->wVKey == VK_END || key->wVKey == VK_PRIOR || key->wVKey == VK_NEXT) {
        // The selection moves after this notification: show it then.
        PostMessageW(main_.MainWindow(), kListClickMessage, 0, 0);
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace browse::win
