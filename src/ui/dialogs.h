// The one seam through which the program asks the user something: message
// boxes now, input boxes and common dialogs as they come. Windows tests set a
// responder that answers instead of the user.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace ui {

struct DialogRequest {
  std::string kind;     // "message"
  std::string caption;
  std::string text;
  UINT flags = 0;
};

// Returns the answer (IDOK, IDYES …), or nullopt to let the real dialog show.
using DialogResponder = std::function<std::optional<int>(const DialogRequest&)>;
void SetDialogResponder(DialogResponder responder);

// MessageBoxW with UTF-8 texts; returns the button pressed.
int ShowMessage(HWND owner, const std::string& text, const std::string& caption, UINT flags);

}  // namespace ui
