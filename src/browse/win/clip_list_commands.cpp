/*
 * Keeps the clip list, the viewer and the store in step as the user selects, deletes, drags,
 * filters and sorts, and as new clips arrive. Window messages enter through HandleMessage and
 * commands through the table; both end in the same handlers, which change the store first and the
 * rows afterwards. The list holds either a category's rows, from FillClipList, or search hits,
 * from ShowFoundClips, and showingFound_ tells which. LastShownClipIndex lets a click skip a row
 * already shown, so code that changes what a row index means resets it to -1. ListEditing holds
 * back the viewer and the commands while rows are being removed.
 */
#include "browse/win/clip_list_commands.h"

#include <algorithm>

#include "browse/clip_properties.h"
#include "browse/win/frm_properties.h"
#include "rules/clip_filter.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/status_panel.h"
#include "ui/wait_cursor.h"

namespace browse::win {

// The callbacks set here capture this object, so it must live for as long as the list can call
// them.
ClipListCommands::ClipListCommands(ClipListHost& host, ui::CommandTable& commands,
                                   store::Database& db, const store::Settings& settings,
                                   ui::StatusPanel& status, ClipListView& list)
    : host_(host), commands_(commands), db_(db), settings_(settings), status_(status), list_(list) {
  list_.onSelectionChange = [this] { SelectionMoved(); };
  list_.onColumnClick = [this](int column) { lstDetailsColumnClick(column); };
  list_.onUrlClick = [this](const std::string& url) {
    if (IsLaunchableLink(url)) host_.OpenURL(url, false);
  };
  RegisterCommands();
}

void ClipListCommands::RegisterCommands() {
  // Evaluated at each call, so the answer follows the current selection rather than the one at
  // registration.
  auto selected = [this] { return list_.SelectedIndex() >= 0; };
  commands_.Add({cmdDelete, [this] { popDetDelClick(); }, selected});
  commands_.Add({cmdSelectAll, [this] { SelectAll1Click(); }});
  commands_.Add({cmdLaunchURL, [this] { mnuLaunchURLClick(); },
                 [this] { return !SelectedUrl().empty(); }});
  commands_.Add({cmdLaunchURLOnSelect, [this] { launchUrlOnSelect_ = !launchUrlOnSelect_; },
                 nullptr, [this] { return launchUrlOnSelect_; }});
  commands_.Add({cmdHotKeyItemsOnly, [this] { mnuHKsClick(); }, nullptr,
                 [this] { return hotKeyItemsOnly_; }});
  commands_.Add({cmdFilterSelected, [this] { mnuProcessRulesClick(); }, selected});
}

void ClipListCommands::FillClipList() {
  // The captured clips that wait are in the store, so they are read now.
  captured_.clear();
  KillTimer(host_.MainWindow(), kCapturedTimer);
  const std::int64_t id = host_.FocusedCategory().value_or(0);
  std::vector<std::int64_t> ids = store::ReadClipIdsOfCategory(db_, id, hotKeyItemsOnly_);
  // Clips being deleted elsewhere may still be in the store, so they are filtered out after the
  // read.
  if (!hidden_.empty()) {
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [this](std::int64_t clip) { return hidden_.count(clip) != 0; }),
              ids.end());
  }
  // The list is given only ids, with two loaders that fetch rows or names for the ids it asks for.
  // Both read through db_ and locale_ at the time of the call.
  list_.SetClipIds(std::move(ids),
                   [this](const std::vector<std::int64_t>& ids) {
                     return LoadClipRowsById(db_, ids, locale_);
                   },
                   [this](const std::vector<std::int64_t>& ids) {
                     return store::ReadClipNames(db_, ids);
                   });
  // Set before WriteStatus, which names the category by listedId_, and before lstDetailsChange and
  // onCategoryListed, which run when the list is already in its new state.
  listedId_ = id;
  showingFound_ = false;
  WriteStatus();
  lstDetailsChange();
  if (onCategoryListed) onCategoryListed();
}

void ClipListCommands::ShowFoundClips(std::vector<ClipRow> rows, const std::string& status,
                                      std::optional<std::int64_t> category) {
  // Captured clips do not join the hits.
  captured_.clear();
  KillTimer(host_.MainWindow(), kCapturedTimer);
  if (!hidden_.empty()) {
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](const ClipRow& row) { return hidden_.count(row.id) != 0; }),
               rows.end());
  }
  list_.SetRows(std::move(rows));
  showingFound_ = true;
  foundCategory_ = category;
  // The old index would now name a different clip, and a click on that row would be taken for one
  // already shown.
  LastShownClipIndex = -1;
  status_.Show(status);
  lstDetailsChange();
}

void ClipListCommands::HideClips(const std::vector<std::int64_t>& ids) {
  // Counted, not just marked: if two deletes hide clip 7, its count is 2, the first UnhideClips
  // lowers it to 1 and the clip stays hidden until the second. The rows shown now are unchanged;
  // the next fill applies it.
  for (const std::int64_t id : ids) ++hidden_[id];
}

void ClipListCommands::UnhideClips(const std::vector<std::int64_t>& ids) {
  for (const std::int64_t id : ids) {
    const auto found = hidden_.find(id);
    // An id that is not hidden is skipped, so the count cannot fall below zero.
    if (found != hidden_.end() && --found->second == 0) hidden_.erase(found);
  }
}

void ClipListCommands::ShowCategory(std::optional<std::int64_t> id) {
  CurrentCategoryId = id;
  FillClipList();
}

void ClipListCommands::WriteStatus() {
  const auto count = static_cast<std::size_t>(list_.Count());
  status_.Show(StatusText(host_.CategoryName(listedId_), count));
}

void ClipListCommands::lstDetailsChange() {
  if (ListEditing) return;
  host_.FollowSelection();
  if (WindowBusy) return;
  commands_.Refresh();  // the toolbar's clip commands follow the selection
}

// Several moves in one action share a single posted message: the flag stays set until
// HandleMessage receives it. If posting fails the flag stays false, and the next move tries again.
void ClipListCommands::SelectionMoved() {
  if (!selectionPosted_)
    selectionPosted_ = PostMessageW(host_.MainWindow(), kListSelectionMessage, 0, 0) != 0;
  if (WindowBusy || ListEditing) return;
  commands_.Refresh();
}

std::string ClipListCommands::SelectedUrl() const {
  const int index = list_.SelectedIndex();
  return index < 0 ? std::string() : std::string(TrimBlanks(list_.Row(index).url));
}

void ClipListCommands::lstDetailsClick() {
  if (host_.BrowserBusy()) return;
  const int index = list_.SelectedIndex();
  // Index -1 shows nothing here but is still remembered below, so selecting the earlier row again
  // loads it again.
  if (index >= 0 && index != LastShownClipIndex) host_.ShowSelectedClip();
  LastShownClipIndex = index;
  // On every click, also on the row already shown.
  if (const std::string url = SelectedUrl(); launchUrlOnSelect_ && !url.empty())
    host_.OpenURL(url, true);
}

void ClipListCommands::mnuLaunchURLClick() {
  const std::string url = SelectedUrl();
  if (!url.empty()) host_.OpenURL(url, false);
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
  if (settings_.dblClick == 1) commands_.Run(cmdItemProperties);
  else if (settings_.dblClick == 2) host_.CopyClip();
}

void ClipListCommands::popDetDelClick() {
  std::vector<int> indexes = list_.SelectedIndexes();
  if (indexes.empty()) return;
  const std::int64_t current = CurrentCategoryId.value_or(0);
  const std::int64_t trash = host_.TrashId();
  // Keeps the viewer and commands from following the selection while rows and store disagree. Both
  // ways out must clear it before they call lstDetailsChange, which otherwise returns at once.
  ListEditing = true;
  try {
    // One transaction for the whole selection: a thousand clips are one
    // commit, and a failure leaves every one of them where it was.
    store::Savepoint change(db_);
    for (int index : indexes) {
      // The indexes stay valid through this loop because no row is removed until the commit has
      // succeeded.
      const std::int64_t id = list_.Row(index).id;
      DeleteClip(db_, id, FoundClipCategory(id).value_or(current), trash);
    }
    change.Commit();
  } catch (...) {
    // The savepoint has already been destroyed by unwinding, so the refill reads the store after
    // that. The flag is cleared first because FillClipList ends in lstDetailsChange.
    ListEditing = false;
    FillClipList();  // show what the store holds now
    throw;
  }
  list_.RemoveRows(indexes);
  ListEditing = false;
  host_.ClipsDeleted();
  WriteStatus();

  const int first = *std::min_element(indexes.begin(), indexes.end());
  // The row that moves up into the first deleted place is selected. Deleting rows 2 and 5 of 10
  // leaves 8, so row 2 is chosen; deleting rows 8 and 9 leaves 8, so 8 is past the end and row 0
  // is chosen. An empty list gives -1.
  const int next = first < list_.Count() ? first : (list_.Count() > 0 ? 0 : -1);
  LastShownClipIndex = -1;
  if (next >= 0) {
    list_.SelectFocusAndShow(next);
    lstDetailsClick();
  } else {
    host_.ClearViewer();
  }
  lstDetailsChange();
  LastShownClipIndex = -1;
}

std::optional<std::int64_t> ClipListCommands::FoundClipCategory(std::int64_t clipId) {
  // Found clips may come from any category: each is deleted as its own
  // category's list would delete it, so a clip goes for good only from Trash.
  if (!showingFound_) return std::nullopt;
  // A search limited to one category answers for all its hits without a store read for each clip.
  // Otherwise the clip's own record decides, and a clip not found there makes the caller use the
  // current category.
  if (foundCategory_) return foundCategory_;
  if (const std::optional<store::ClipDetails> clip = store::ReadClipDetails(db_, clipId))
    return clip->categoryId;
  return std::nullopt;
}

void ClipListCommands::SelectAll1Click() { list_.SelectAll(); }

void ClipListCommands::mnuHKsClick() {
  // Must change before the fill, which passes it to the store query.
  hotKeyItemsOnly_ = !hotKeyItemsOnly_;
  ui::WaitCursor wait;
  FillClipList();
}

void ClipListCommands::mnuPropClick() {
  const int index = list_.SelectedIndex();
  if (index < 0) return;
  // The clip is kept by id and looked up again after the dialog, so the result does not depend on
  // its row staying in place.
  const std::int64_t id = list_.Row(index).id;
  const bool saved = TfrmProperties::Execute(host_.MainWindow(), db_, id);
  // The row shows what the store took, never what was typed.
  if (saved) {
    // Must come before the hotkey check below, which compares the refused keys with the refreshed
    // row.
    ClipChanged(id);
    host_.ClipNotesChanged(id);
  }
  const std::vector<std::string> refused = host_.RegisterClipHotKeys();
  if (!saved) return;
  const int row = list_.IndexOfClip(id);
  const std::string chars = row < 0 ? std::string() : list_.Row(row).hotkeyChars;
  if (std::find(refused.begin(), refused.end(), chars) != refused.end())
    ui::ShowMessage(host_.MainWindow(), HotkeyTakenMessage(chars), "Stashling",
                    MB_OK | MB_ICONWARNING);
}

void ClipListCommands::mnuProcessRulesClick() {
  std::vector<rules::StoredClip> clips;
  for (int index : list_.SelectedIndexes()) {
    const ClipRow row = list_.Row(index);
    clips.push_back({row.id, row.name, row.window, row.url, row.type});
  }
  if (clips.empty()) return;
  ui::WaitCursor wait;
  // A store error moves nothing and leaves the list as it is.
  const std::vector<rules::ClipMove> moves = rules::FilterStoredClips(
      db_, clips, {listedId_, host_.DefaultCategoryId(), host_.RulesEnabled()});
  if (moves.empty()) return;
  host_.ClearViewer();
  LastShownClipIndex = -1;
  FillClipList();
}

void ClipListCommands::lstDetailsColumnClick(int column) {
  sort_.ColumnClicked(column);
  ui::WaitCursor wait;
  list_.Sort(sort_, db_, locale_.StoredDateSettings());
  LastShownClipIndex = -1;
}

void ClipListCommands::ClipStored(std::int64_t categoryId, const store::ClipRecord& clip, bool inserted) {
  // The captured clips before it go below it.
  if (!captured_.empty()) ShowCapturedClips();
  const std::optional<std::int64_t> focused = host_.FocusedCategory();
  if (showingFound_ || !focused || *focused != categoryId) return;
  if (inserted) {
    list_.InsertRowAtTop(MakeClipRow(clip, locale_.StoredDateSettings(), locale_));
    list_.ClearSelection();
    WriteStatus();
  }
  // Without this, a click on row 0 would be skipped when row 0 was the last one shown, although
  // another clip may stand there now.
  LastShownClipIndex = -1;
  SelectFirstAndShow();
}

void ClipListCommands::ClipCaptured(std::int64_t categoryId, const store::ClipRecord& clip,
                                    bool inserted) {
  captured_.push_back({categoryId, clip, inserted});
  if (captured_.size() > 1) return;  // the timer is set
  // Unsigned subtraction stays right when the tick count wraps to zero. If the last showing was
  // 100 ms ago, the timer is set for the remaining 150 ms; at 250 ms or more the clip is shown at
  // once.
  const DWORD since = GetTickCount() - capturedShownAt_;
  if (since >= kStoredShowIntervalMs) {
    ShowCapturedClips();
    return;
  }
  SetTimer(host_.MainWindow(), kCapturedTimer, kStoredShowIntervalMs - since, nullptr);
}

void ClipListCommands::ShowCapturedClips() {
  KillTimer(host_.MainWindow(), kCapturedTimer);
  std::vector<CapturedClip> captured;
  // Emptied even when nothing is shown below, so that the next capture is again the first of its
  // batch and sets its own timer.
  captured.swap(captured_);
  capturedShownAt_ = GetTickCount();
  const std::optional<std::int64_t> focused = host_.FocusedCategory();
  if (showingFound_ || !focused) return;
  bool shown = false;
  std::vector<ClipRow> rows;
  for (const CapturedClip& stored : captured) {
    if (stored.categoryId != *focused) continue;
    // A clip that was not inserted adds no row but still causes the first row to be shown again.
    shown = true;
    if (stored.inserted)
      rows.push_back(MakeClipRow(stored.clip, locale_.StoredDateSettings(), locale_));
  }
  if (!shown) return;
  if (!rows.empty()) {
    list_.InsertRowsAtTop(std::move(rows));
    list_.ClearSelection();
    WriteStatus();
  }
  LastShownClipIndex = -1;
  SelectFirstAndShow();
}

void ClipListCommands::ClipChanged(std::int64_t clipId) {
  const int index = list_.IndexOfClip(clipId);
  if (index < 0) return;
  // If the store no longer has the clip, the row is left as it is.
  if (const std::optional<store::ClipRecord> clip = store::ReadClip(db_, clipId))
    list_.UpdateRow(index, MakeClipRow(*clip, locale_.StoredDateSettings(), locale_));
}

void ClipListCommands::lstDetailsStartDrag() {
  if (list_.SelectedCount() == 0) return;
  dragging_ = true;
  // Capture sends the mouse messages to the main window even when the pointer leaves it, so
  // HandleMessage sees every move and the release.
  SetCapture(host_.MainWindow());
}

void ClipListCommands::DragMove(POINT screen) {
  if (!dragging_) return;
  const bool over = host_.UpdateClipDrag(screen, CurrentCategoryId).has_value();
  SetCursor(LoadCursorW(nullptr, over ? IDC_ARROW : IDC_NO));
}

void ClipListCommands::lstDetailsEndDrag(POINT screen) {
  if (!dragging_) return;
  dragging_ = false;
  if (GetCapture() == host_.MainWindow()) ReleaseCapture();
  // The target is read at the release point before EndClipDrag ends the drag in the host.
  const std::optional<std::int64_t> target = host_.UpdateClipDrag(screen, CurrentCategoryId);
  host_.EndClipDrag();
  LastShownClipIndex = -1;
  // Dropping outside a category, or on the one the clips came from, moves nothing. The root counts
  // as 0 when no category is set.
  if (!target || *target == CurrentCategoryId.value_or(0)) return;
  std::vector<int> indexes = list_.SelectedIndexes();
  ListEditing = true;
  try {
    for (int index : indexes) store::MoveClipToCategory(db_, list_.Row(index).id, *target);
  } catch (...) {
    ListEditing = false;
    FillClipList();
    throw;
  }
  list_.RemoveRows(indexes);
  ListEditing = false;
  host_.ClearViewer();
  WriteStatus();
  lstDetailsChange();
}

bool ClipListCommands::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case kListClickMessage:
      lstDetailsClick();
      result = 0;
      return true;
    case kListSelectionMessage:
      // Cleared before the viewer follows, so a selection move made during that call can post a
      // new message.
      selectionPosted_ = false;
      if (!ListEditing) host_.FollowSelection();
      result = 0;
      return true;
    case WM_TIMER:
      if (wParam != kCapturedTimer) return false;
      ShowCapturedClips();
      result = 0;
      return true;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      if (!dragging_) return false;
      // With the mouse captured, client coordinates can be negative, and the cast keeps the sign:
      // a low word of 0xFFF6 becomes -10, where LOWORD alone would give 65526.
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ClientToScreen(host_.MainWindow(), &pt);
      if (msg == WM_MOUSEMOVE) DragMove(pt);
      else lstDetailsEndDrag(pt);
      result = 0;
      return true;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Notifications from other controls are reported as not handled, so the main window can pass
      // them on.
      return header->hwndFrom == list_.Handle() && HandleNotify(header, result);
    }
    default:
      return false;
  }
}

bool ClipListCommands::HandleNotify(const NMHDR* header, LRESULT& result) {
  // The view answers its own notifications first; only those it leaves are treated as user
  // actions. The cases below act and still return false, so result is not set for them.
  if (list_.HandleNotify(header, result)) return true;
  switch (header->code) {
    case NM_CLICK:
      lstDetailsClick();
      return false;
    case NM_RCLICK: {
      // Handled as a click first, so the viewer shows the selected clip before the menu opens.
      lstDetailsClick();
      POINT pt;
      GetCursorPos(&pt);
      host_.ShowListMenu(pt);
      return false;
    }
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
        PostMessageW(host_.MainWindow(), kListClickMessage, 0, 0);
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace browse::win
