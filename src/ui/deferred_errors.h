// Errors that must not open a box where they happen. A clipboard notification
// has to return at once: a box opened inside it would hold the copy up and run
// the next notifications inside its own message loop. Report keeps the error
// and posts a message to the owner window; the owner's handler of that message
// calls ShowPending, which shows it with the general error handler's box.
//
// A run of errors (a store that fails on every copy) does not stack boxes: one
// box is open at a time. While it is open, an error with the same text is
// dropped, as the box on screen already says it, and one other error waits
// for the box to close; further errors while one waits are dropped too.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace ui {

class DeferredErrors {
 public:
  DeferredErrors(HWND owner, UINT message) : owner_(owner), message_(message) {}

  void Report(std::exception_ptr error);
  // For the posted message: shows the waiting error, and the one that comes
  // while its box is open, one box after the other.
  void ShowPending();

 private:
  HWND owner_;
  UINT message_;
  std::exception_ptr pending_;
  bool showing_ = false;
  std::string shownText_;
};

}  // namespace ui
