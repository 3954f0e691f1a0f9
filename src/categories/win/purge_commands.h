// Purge and Trash for the main window: the purge pass at start, the
// Category Properties command and Empty Trash with its enabled state.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "categories/win/background_delete.h"
#include "platform/clock.h"
#include "store/database.h"
#include "text/clip_date.h"

namespace ui { class CommandTable; }

namespace categories::win {

// What purge and Trash need of the main window.
class PurgeHost {
 public:
  virtual ~PurgeHost() = default;
  virtual HWND MainWindow() const = 0;
  // The tree's focused category (CurrentCategoryId); nullopt when none.
  virtual std::optional<std::int64_t> FocusedCategory() const = 0;
  virtual std::int64_t TrashId() const = 0;
  // The clip list of the focused category, filled again; the viewer cleared
  // and the list's first clip shown.
  virtual void RefillList() = 0;
  virtual void ClearViewer() = 0;
  virtual void ForgetShownClip() = 0;
  virtual void ShowFirstClip() = 0;
  // Runs the delete off the window's thread (see BackgroundDelete).
  virtual void DeleteInBackground(BackgroundDelete job) = 0;
};

constexpr char kEmptyTrashQuestion[] =
    "Are you sure you want to permanently remove all items from the trash.";

// The purge at start and Empty Trash delete on the store writer's thread,
// each as one change: the window goes on meanwhile, its lists without the
// clips that are going, and refills them when the delete is done.
class PurgeCommands {
 public:
  PurgeCommands(PurgeHost& host, ui::CommandTable& commands, store::Database& db);
  PurgeCommands(const PurgeCommands&) = delete;
  PurgeCommands& operator=(const PurgeCommands&) = delete;

  // The purge pass, before the tree loads: the clips it takes are planned
  // now and deleted in the background, and the list is filled again after.
  // A store whose statements do not prepare ends the pass without a word,
  // as a clip that does not parse is skipped without one.
  void PurgeAtStart(platform::Clock& clock, const text::DateSettings& dates);

  // The store is loaded: from now on Empty Trash is enabled while Trash
  // holds a clip, as the store says whenever the state is shown.
  void ReadTrashState();
  bool EmptyTrashEnabled() const;

  void mnuCatPropsClick();
  void EmptyTrash1Click();

 private:
  void RegisterCommands();

  PurgeHost& host_;
  ui::CommandTable& commands_;
  store::Database& db_;
  bool storeLoaded_ = false;
  // While Empty Trash's delete runs, its clips are still in the store but
  // going: only a clip beyond them counts.
  std::size_t trashGoing_ = 0;
};

}  // namespace categories::win
