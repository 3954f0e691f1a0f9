#include "ui/deferred_errors.h"

#include <utility>

#include "ui/window.h"

namespace ui {

void DeferredErrors::Report(std::exception_ptr error) {
  if (pending_) return;
  if (showing_ && ErrorText(error) == shownText_) return;
  pending_ = std::move(error);
  PostMessageW(owner_, message_, 0, 0);
}

void DeferredErrors::ShowPending() {
  // Called again from the open box's own loop: the loop below shows the
  // waiting error once that box has closed.
  if (showing_) return;
  FlagScope showing(showing_);
  while (pending_) {
    shownText_ = ErrorText(std::exchange(pending_, nullptr));
    ShowError(owner_, shownText_);
  }
  shownText_.clear();
}

}  // namespace ui
