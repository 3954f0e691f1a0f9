#include "categories/win/purge_commands.h"

#include <algorithm>

#include "browse/win/clip_list_commands.h"
#include "categories/purge.h"
#include "categories/win/category_commands.h"
#include "categories/win/frm_cat_props.h"
#include "store/clip_repository.h"
#include "store/options.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/wait_cursor.h"

namespace categories::win {

PurgeCommands::PurgeCommands(PurgeHost& host, ui::CommandTable& commands, store::Database& db,
                             UINT_PTR purgeTimer)
    : host_(host), commands_(commands), db_(db), purgeTimer_(purgeTimer) {
  RegisterCommands();
}

PurgeCommands::~PurgeCommands() {
  if (PurgePending()) KillTimer(host_.MainWindow(), purgeTimer_);
}

void PurgeCommands::RegisterCommands() {
  // The root has no row, so no options to edit.
  commands_.Add({cmdCategoryProperties, [this] { mnuCatPropsClick(); },
                 [this] { return host_.FocusedCategory().value_or(0) != 0; }});
  commands_.Add({browse::win::cmdEmptyTrash, [this] { EmptyTrash1Click(); },
                 [this] { return emptyTrashEnabled_; }});
}

void PurgeCommands::PurgeAtStart(platform::Clock& clock, const text::DateSettings& dates) {
  try {
    std::vector<std::int64_t> purged = PlanPurge(db_, clock, dates);
    if (purged.size() <= kInlinePurgeLimit) {
      store::DeleteClipsForGood(db_, purged);
      return;
    }
    // Timer messages come after painting and input, so the window shows
    // first and stays responsive between batches.
    pending_ = std::move(purged);
    next_ = 0;
    SetTimer(host_.MainWindow(), purgeTimer_, 1, nullptr);
  } catch (const store::StoreError&) {
    // The pass ends without a message; the clips stay for the next start.
  }
}

void PurgeCommands::PurgeNextBatch() {
  if (!PurgePending()) return;
  const std::size_t end = std::min(pending_.size(), next_ + kPurgeBatch);
  try {
    store::DeleteClipsForGood(
        db_, std::vector<std::int64_t>(pending_.begin() + next_, pending_.begin() + end));
    next_ = end;
  } catch (const store::StoreError&) {
    next_ = pending_.size();  // as at start: the pass ends without a message
  }
  if (PurgePending()) return;
  KillTimer(host_.MainWindow(), purgeTimer_);
  pending_.clear();
  next_ = 0;
  ReadTrashState();
  host_.ClearViewer();
  host_.ForgetShownClip();
  host_.RefillList();
  host_.ShowFirstClip();
}

void PurgeCommands::ReadTrashState() {
  const std::int64_t trash = host_.TrashId();
  SetEmptyTrashEnabled(trash != 0 && store::CountClipsInCategory(db_, trash) > 0);
}

void PurgeCommands::SetEmptyTrashEnabled(bool enabled) {
  emptyTrashEnabled_ = enabled;
  commands_.Refresh();
}

void PurgeCommands::mnuCatPropsClick() {
  const std::optional<std::int64_t> id = host_.FocusedCategory();
  if (!id) return;
  const std::string stored = store::FormatPurgeOpts(store::ReadPurgeOpts(db_, *id));
  if (const std::optional<std::string> chosen = TfrmCatProps::Execute(host_.MainWindow(), stored))
    store::WritePurgeOpts(db_, *id, store::ParsePurgeOpts(*chosen));
}

void PurgeCommands::EmptyTrash1Click() {
  if (ui::ShowMessage(host_.MainWindow(), kEmptyTrashQuestion, "Confirm",
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  const std::int64_t trash = host_.TrashId();
  if (trash == 0) return;  // no Trash row: nothing is Trash
  {
    ui::WaitCursor wait;
    store::DeleteClipsOfCategory(db_, trash);
  }
  if (host_.FocusedCategory() == trash) {
    host_.ClearViewer();
    host_.RefillList();
  }
  SetEmptyTrashEnabled(false);
}

}  // namespace categories::win
