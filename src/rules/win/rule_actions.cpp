/*
 * Holds back a rule's follow-up actions and runs them in order from the owner's message handler.
 */
#include "rules/win/rule_actions.h"

#include <optional>
#include <utility>

#include "rules/win/frm_get_comments.h"
#include "store/clip_repository.h"
#include "ui/window.h"

namespace rules::win {

RuleActions::RuleActions(HWND owner, UINT message, store::Database& db, Paste paste,
                         std::function<void(std::int64_t)> notesSaved)
    : owner_(owner), message_(message), db_(db), paste_(std::move(paste)),
      notesSaved_(std::move(notesSaved)) {}

void RuleActions::PromptForComments(std::int64_t clipId) {
  // The action captures this object, which must therefore outlive its queue. Closing the prompt
  // without OK leaves the stored notes alone.
  Queue([this, clipId] {
    const std::optional<std::string> notes = TfrmGetComments::Execute(owner_);
    if (!notes) return;
    store::SetClipNotes(db_, clipId, *notes);
    notesSaved_(clipId);
  });
}

void RuleActions::PasteIntoWindow(const std::string& title) {
  Queue([this, title] { paste_(title); });
}

void RuleActions::Queue(std::function<void()> action) {
  queue_.push_back(std::move(action));
  // One message is posted per action, but the first may drain the queue; later ones then find it
  // empty.
  PostMessageW(owner_, message_, 0, 0);
}

void RuleActions::RunQueued() {
  if (running_) return;
  running_ = true;
  while (!queue_.empty()) {
    std::function<void()> action = std::move(queue_.front());
    // Removed before it runs, so an action that throws is not repeated.
    queue_.pop_front();
    try {
      action();
    } catch (...) {
      ui::HandleCurrentException(owner_);
    }
  }
  running_ = false;
}

}  // namespace rules::win
