// "Stashling Comments": asks for the comments of a clip that a rule wants
// commented, on top of every window.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace rules::win {

class TfrmGetComments {
 public:
  static constexpr int kMemoId = 1001;
  static constexpr int kLabelId = 1002;

  // Shows the dialog modally, centred on the screen and brought to the
  // foreground. The memo's lines, each ended by CR LF, when the user presses
  // OK; nullopt when the dialog is closed another way.
  //
  // A dialog responder (ui/dialogs.h) is asked first with a "comments"
  // request; on IDOK its answer is taken as the memo's text.
  static std::optional<std::string> Execute(HWND owner);
};

}  // namespace rules::win
