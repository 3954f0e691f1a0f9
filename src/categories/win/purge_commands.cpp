#include "categories/win/purge_commands.h"

#include "browse/win/clip_list_commands.h"
#include "categories/purge.h"
#include "categories/win/category_commands.h"
#include "categories/win/frm_cat_props.h"
#include "store/clip_repository.h"
#include "store/options.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"

namespace categories::win {

PurgeCommands::PurgeCommands(PurgeHost& host, ui::CommandTable& commands, store::Database& db)
    : host_(host), commands_(commands), db_(db) {
  RegisterCommands();
}

void PurgeCommands::RegisterCommands() {
  // The root has no row, so no options to edit.
  commands_.Add({cmdCategoryProperties, [this] { mnuCatPropsClick(); },
                 [this] { return host_.FocusedCategory().value_or(0) != 0; }});
  commands_.Add({browse::win::cmdEmptyTrash, [this] { EmptyTrash1Click(); },
                 [this] { return EmptyTrashEnabled(); }});
}

void PurgeCommands::PurgeAtStart(platform::Clock& clock, const text::DateSettings& dates) {
  std::vector<std::int64_t> purged;
  try {
    purged = PlanPurge(db_, clock, dates);
  } catch (const store::StoreError&) {
    return;  // the pass ends without a message; the clips stay for the next start
  }
  if (purged.empty()) return;
  BackgroundDelete job;
  job.going = purged;
  job.work = [purged = std::move(purged)](store::Database& db) {
    store::DeleteClipsForGood(db, purged);
  };
  job.done = [this](bool) {
    ReadTrashState();
    host_.ClearViewer();
    host_.ForgetShownClip();
    host_.RefillList();
    host_.ShowFirstClip();
  };
  job.showFailure = false;  // as at start: the pass ends without a message
  host_.DeleteInBackground(std::move(job));
}

void PurgeCommands::ReadTrashState() {
  storeLoaded_ = true;
  commands_.Refresh();
}

bool PurgeCommands::EmptyTrashEnabled() const {
  if (!storeLoaded_) return false;
  const std::int64_t trash = host_.TrashId();
  if (trash == 0) return false;
  try {
    // Asked of the store each time: clips leave Trash by delete, drag, the
    // move dialog or their properties, and no flag follows all of them.
    if (trashGoing_ == 0) return store::NewestClipOfCategory(db_, trash).has_value();
    return static_cast<std::size_t>(store::CountClipsInCategory(db_, trash)) > trashGoing_;
  } catch (const store::StoreError&) {
    // A menu opening is no place for the store's error box; the command
    // that next touches the store reports it.
    return false;
  }
}

void PurgeCommands::mnuCatPropsClick() {
  // The id is taken before the dialog opens, so the rule is written to the category whose rule was
  // shown.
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
  // What Trash holds now, as the user saw it when saying Yes: a clip moved
  // there while the delete runs is not taken with it.
  std::vector<std::int64_t> clips = store::ReadClipIdsOfCategory(db_, trash, false);
  if (clips.empty()) return;
  trashGoing_ = clips.size();
  BackgroundDelete job;
  job.going = clips;
  job.work = [clips = std::move(clips)](store::Database& db) {
    store::DeleteClipsForGood(db, clips);
  };
  job.done = [this, trash](bool) {
    trashGoing_ = 0;  // gone, or back in Trash after a failure
    if (host_.FocusedCategory() == trash) host_.RefillList();
    commands_.Refresh();
  };
  host_.DeleteInBackground(std::move(job));
  // At once: Trash is shown empty while its clips go.
  if (host_.FocusedCategory() == trash) {
    host_.ClearViewer();
    host_.RefillList();
  }
}

}  // namespace categories::win
