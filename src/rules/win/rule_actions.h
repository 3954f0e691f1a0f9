// The actions a rule asks for once its clip is stored: the comments prompt
// and the paste into a window. Both open windows or send keys, which must not
// happen inside a clipboard notification (the copy would wait, and the next
// notifications would run inside the prompt's message loop). Each action is
// queued, a message is posted to the owner, and the owner's handling of that
// message runs the queue in order: a paste waits for the prompt before it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "store/database.h"

namespace rules::win {

class RuleActions {
 public:
  using Paste = std::function<void(const std::string& title)>;
  // `notesSaved` is told the clip whose comments the prompt stored.
  RuleActions(HWND owner, UINT message, store::Database& db, Paste paste,
              std::function<void(std::int64_t clipId)> notesSaved);

  void PromptForComments(std::int64_t clipId);
  void PasteIntoWindow(const std::string& title);
  // For the posted message. A call from inside a running action (the
  // prompt's message loop) leaves the rest to the running one.
  void RunQueued();

 private:
  void Queue(std::function<void()> action);

  HWND owner_;
  UINT message_;
  store::Database& db_;
  Paste paste_;
  std::function<void(std::int64_t)> notesSaved_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
};

}  // namespace rules::win
