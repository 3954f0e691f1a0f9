// Purge and Trash for the main window: the purge pass at start, the
// Category Properties command and Empty Trash with its enabled state.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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
};

constexpr char kEmptyTrashQuestion[] =
    "Are you sure you want to permanently remove all items from the trash.";

class PurgeCommands {
 public:
  // A purge larger than this waits until the window shows and then runs in
  // batches of kPurgeBatch, one transaction each, between the window's
  // messages. Deleting clips of 2 KB takes about 80 ms per 1,000 (the
  // journal keeps every page freed), so no step holds the window longer.
  static constexpr std::size_t kInlinePurgeLimit = 1000;
  static constexpr std::size_t kPurgeBatch = 1000;

  // `purgeTimer` is a timer id of the host's window, routed to PurgeNextBatch.
  PurgeCommands(PurgeHost& host, ui::CommandTable& commands, store::Database& db,
                UINT_PTR purgeTimer);
  ~PurgeCommands();
  PurgeCommands(const PurgeCommands&) = delete;
  PurgeCommands& operator=(const PurgeCommands&) = delete;

  // The purge pass, before the tree loads. A store whose statements do not
  // prepare ends the pass without a word, as a clip that does not parse is
  // skipped without one.
  void PurgeAtStart(platform::Clock& clock, const text::DateSettings& dates);
  // One batch of a purge left for later; the list is filled again after
  // the last one.
  void PurgeNextBatch();
  bool PurgePending() const { return next_ < pending_.size(); }

  // Empty Trash is enabled at start when Trash holds a clip.
  void ReadTrashState();
  // A delete moved clips to Trash (true) or emptied the list of Trash (false).
  void SetEmptyTrashEnabled(bool enabled);
  bool EmptyTrashEnabled() const { return emptyTrashEnabled_; }

  void mnuCatPropsClick();
  void EmptyTrash1Click();

 private:
  void RegisterCommands();

  PurgeHost& host_;
  ui::CommandTable& commands_;
  store::Database& db_;
  UINT_PTR purgeTimer_;
  bool emptyTrashEnabled_ = false;
  std::vector<std::int64_t> pending_;
  std::size_t next_ = 0;
};

}  // namespace categories::win
